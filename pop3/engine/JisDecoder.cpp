#include "JisDecoder.h"

#include "Codes.h"
#include "JisPairs.h"

void DecodeJis(QByteArray &text)
{
    constexpr char Esc = 0x1B;
    static const QByteArray EndKana("\x1b(B");
    const qsizetype n = text.size();
    QByteArray out;
    out.reserve(n);
    bool twoByte = false;
    // An ESC ( I kana run is left for the converter to read, so it must reach the
    // converter closed: the sequence that ends it here ends it there too.
    bool kana = false;
    for (qsizetype i = 0; i < n;) {
        const char c = text[i];
        if (c == Esc) {
            if (i + 1 >= n)
                return;
            const char d = text[i + 1];
            if (d != '$' && d != '(' && d != '&') {
                out.append(c).append(d);
                i += 2;
                continue;
            }
            if (i + 2 >= n)
                return;
            const char e = text[i + 2];
            if (d == '$' && (e == '@' || e == 'B')) {
                if (kana)
                    out.append(EndKana);
                kana = false;
                twoByte = true;
            } else if (d == '(' && (e == 'B' || e == 'J' || e == 'H')) {
                if (kana)
                    out.append(EndKana);
                kana = false;
                twoByte = false;
            } else if (d == '(' && e == 'I') {
                out.append(text.sliced(i, 3));
                kana = true;
                twoByte = false;
            } else if (d == '&' && e == '@') {
                // announces JIS X 0208-1990: nothing to show
            } else {
                out.append(text.sliced(i, 3));
            }
            i += 3;
            continue;
        }
        if (c == '\r' || c == '\n') {
            // A line end ends any run: the next line starts in ASCII.
            if (kana)
                out.append(EndKana);
            kana = false;
            twoByte = false;
            out.append(c);
            ++i;
            continue;
        }
        if (!twoByte) {
            out.append(c);
            ++i;
            continue;
        }
        if (i + 1 >= n)
            return;
        const char second = text[i + 1];
        if (second == '\r' || second == '\n') {
            out.append(GetaSjis, 2);  // half a pair before the line end
            ++i;
            continue;
        }
        int lead = static_cast<unsigned char>(c), trail = static_cast<unsigned char>(second);
        if (JisToSjis(lead, trail) && Codes::isSjisCharacter(uchar(lead), uchar(trail)))
            out.append(char(lead)).append(char(trail));
        else
            out.append(GetaSjis, 2);
        i += 2;
    }
    if (kana)
        out.append(EndKana);
    text = out;
}
