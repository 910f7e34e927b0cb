#include "JisDecoder.h"

#include "JisPairs.h"

void DecodeJis(QByteArray &text)
{
    constexpr char Esc = 0x1B;
    const qsizetype n = text.size();
    QByteArray out;
    out.reserve(n);
    bool twoByte = false;
    for (qsizetype i = 0; i < n;) {
        const char c = text[i];
        if (c == Esc) {
            if (i + 1 >= n)
                return;
            const char d = text[i + 1];
            if (d != '$' && d != '(') {
                out.append(c).append(d);
                i += 2;
                continue;
            }
            if (i + 2 >= n)
                return;
            const char e = text[i + 2];
            if (d == '$' && (e == '@' || e == 'B'))
                twoByte = true;
            else if (d == '(' && (e == 'B' || e == 'J' || e == 'H'))
                twoByte = false;
            else
                out.append(text.sliced(i, 3));
            i += 3;
            continue;
        }
        if (!twoByte) {
            out.append(c);
            ++i;
            continue;
        }
        if (c == '\r' || c == '\n') {
            twoByte = false;  // a line end ends the run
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
        if (JisToSjis(lead, trail))
            out.append(char(lead)).append(char(trail));
        else
            out.append(GetaSjis, 2);
        i += 2;
    }
    text = out;
}
