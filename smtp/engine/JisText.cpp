#include "JisText.h"

#include "Codes.h"
#include "JisEncode.h"
#include "JisPairs.h"

QString WidenKana(const QString &text)
{
    // Only the runs of half-width katakana pass the converter, so characters
    // that Shift_JIS cannot hold stay as typed for a mail sent in UTF-8. The
    // runs go through it together, one to a line: a line end stops a voiced
    // mark from joining the run before it, as the end of a run does.
    const qsizetype nul = text.indexOf(QChar(0));
    const QStringView whole = nul < 0 ? QStringView(text) : QStringView(text).left(nul);
    const auto halfWidth = [](QChar c) { return c.unicode() >= 0xFF61 && c.unicode() <= 0xFF9F; };
    QString runs;
    for (qsizetype i = 0; i < whole.size(); ++i)
        if (halfWidth(whole[i])) {
            if (i == 0 || !halfWidth(whole[i - 1]))
                runs += u'\n';
            runs += whole[i];
        }
    if (runs.isEmpty())
        return whole.toString();
    const QString widened = Codes::fromSjis(ToZenkakuKana(Codes::toSjis(runs)));
    QString out;
    out.reserve(whole.size());
    qsizetype from = 1;  // past the line end before the first run
    for (qsizetype i = 0; i < whole.size();) {
        // What lies between two runs goes across in one piece.
        const qsizetype start = i;
        while (i < whole.size() && !halfWidth(whole[i]))
            ++i;
        out += whole.sliced(start, i - start);
        if (i == whole.size())
            break;
        while (i < whole.size() && halfWidth(whole[i]))
            ++i;
        qsizetype to = widened.indexOf(u'\n', from);
        if (to < 0)
            to = widened.size();
        out += QStringView(widened).sliced(from, to - from);
        from = to + 1;
    }
    return out;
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
