#include "JisText.h"

#include "Codes.h"
#include "JisEncode.h"
#include "JisPairs.h"

QString WidenKana(const QString &text)
{
    QByteArray out = ToZenkakuKana(Codes::toSjis(text));
    const qsizetype nul = out.indexOf('\0');
    if (nul >= 0)
        out.truncate(nul);
    return Codes::fromSjis(out);
}

QByteArray SjisToJisText(const QString &text)
{
    const QByteArray sjis = ToZenkakuKana(Codes::toSjis(text));
    QByteArray out;
    bool inJis = false;
    const auto *p = reinterpret_cast<const unsigned char *>(sjis.constData());
    for (qsizetype i = 0; i < sjis.size(); ++i) {
        if (p[i] < 0x80) {
            if (inJis) {
                out.append("\x1b(B", 3);
                inJis = false;
            }
            out.append(char(p[i]));
            continue;
        }
        if (!inJis) {
            out.append("\x1b$B", 3);
            inJis = true;
        }
        int lead = p[i];
        int trail = i + 1 < sjis.size() ? p[++i] : 0;
        if (lead >= 0xFA) {
            // IBM extensions go where the body's conversion puts them: their NEC-selected places.
            const unsigned code = IbmToNecSelected(unsigned(lead) << 8 | unsigned(trail));
            lead = int(code >> 8);
            trail = int(code & 0xFF);
        }
        if (!SjisToJis(lead, trail)) {
            lead = GetaJis[0];
            trail = GetaJis[1];
        }
        out.append(char(lead)).append(char(trail));
    }
    if (inJis)
        out.append("\x1b(B", 3);
    return out;
}
