#include "JisEncode.h"

#include "Codes.h"
#include "JisPairs.h"

#include <QHash>
#include <QString>

namespace {

// Full-width forms of the half-width katakana 0xA1 to 0xDF, in code order.
const char16_t FullWidthKana[] = u"。「」、・ヲァィゥェォャュョッーアイウエオカキクケコサシスセソタチツテト"
                                 u"ナニヌネノハヒフヘホマミムメモヤユヨラリルレロワン゛゜";
static_assert(sizeof FullWidthKana / sizeof FullWidthKana[0] == 0xDF - 0xA1 + 2, "one per half-width kana");

constexpr unsigned char VoicedMark = 0xDE;     // ﾞ
constexpr unsigned char SemiVoicedMark = 0xDF; // ﾟ

// Kana whose voiced form follows them in Unicode (ガ after カ), and those whose
// semi-voiced form follows two further on (パ after ハ).
const QString Voiceable = QStringLiteral("カキクケコサシスセソタチツテトハヒフヘホ");
const QString SemiVoiceable = QStringLiteral("ハヒフヘホ");

// The full-width character for a half-width kana, combined with a following mark.
char16_t widen(unsigned char kana, unsigned char next, bool *combined)
{
    const char16_t base = FullWidthKana[kana - 0xA1];
    *combined = true;
    if (next == VoicedMark && base == u'ウ')
        return u'ヴ';
    if (next == VoicedMark && Voiceable.contains(QChar(base)))
        return char16_t(base + 1);
    if (next == SemiVoicedMark && SemiVoiceable.contains(QChar(base)))
        return char16_t(base + 2);
    *combined = false;
    return base;
}

QByteArray sjisOf(char16_t c)
{
    return Codes::toSjis(QStringView(&c, 1));
}

// Shift_JIS codes of the full-width forms, built once: plain, voiced, semi-voiced
// (0 where there is no composed form).
struct KanaCodes {
    unsigned plain[63] = {};
    unsigned voiced[63] = {};
    unsigned semiVoiced[63] = {};
};

const KanaCodes &kanaCodes()
{
    static const KanaCodes codes = [] {
        KanaCodes k;
        const auto code = [](char16_t c) {
            const QByteArray b = sjisOf(c);
            return b.size() == 2 ? unsigned(uchar(b[0])) << 8 | uchar(b[1]) : 0u;
        };
        for (int i = 0; i < 63; ++i) {
            bool combined = false;
            k.plain[i] = code(widen(uchar(0xA1 + i), 0, &combined));
            const char16_t v = widen(uchar(0xA1 + i), VoicedMark, &combined);
            k.voiced[i] = combined ? code(v) : 0;
            const char16_t sv = widen(uchar(0xA1 + i), SemiVoicedMark, &combined);
            k.semiVoiced[i] = combined ? code(sv) : 0;
        }
        return k;
    }();
    return codes;
}

// The full-width code for the half-width kana at p[i]; advances i past a combined mark.
unsigned widenedCode(const unsigned char *p, qsizetype n, qsizetype &i)
{
    const KanaCodes &k = kanaCodes();
    const int index = p[i] - 0xA1;
    if (i + 1 < n && p[i + 1] == VoicedMark && k.voiced[index]) {
        ++i;
        return k.voiced[index];
    }
    if (i + 1 < n && p[i + 1] == SemiVoicedMark && k.semiVoiced[index]) {
        ++i;
        return k.semiVoiced[index];
    }
    return k.plain[index];
}

} // namespace

QByteArray ToZenkakuKana(QByteArrayView sjis)
{
    QByteArray out;
    out.reserve(sjis.size() + sjis.size() / 2);
    const auto *p = reinterpret_cast<const unsigned char *>(sjis.data());
    const qsizetype n = sjis.size();
    for (qsizetype i = 0; i < n; ++i) {
        const unsigned char c = p[i];
        if (IsSjisLead(c) && i + 1 < n) {
            out.append(char(c));
            out.append(char(p[++i]));
        } else if (IsHalfWidthKana(c)) {
            const unsigned code = widenedCode(p, n, i);
            out.append(char(code >> 8));
            out.append(char(code & 0xFF));
        } else {
            out.append(char(c));
        }
    }
    return out;
}

unsigned IbmToNecSelected(unsigned code)
{
    // Built once: the same character in the rows that ISO-2022-JP can carry.
    static const QHash<unsigned, unsigned> map = [] {
        QHash<QString, unsigned> byCharacter;
        for (unsigned lead : {0x81u, 0x82u, 0x83u, 0x84u, 0x87u, 0xEDu, 0xEEu}) {
            for (unsigned trail = 0x40; trail <= 0xFC; ++trail) {
                if (trail == 0x7F)
                    continue;
                const char bytes[2] = {char(lead), char(trail)};
                const QString c = Codes::fromSjis(QByteArrayView(bytes, 2));
                if (c.size() == 1 && c != u"\u3013" && !byCharacter.contains(c))
                    byCharacter.insert(c, lead << 8 | trail);
            }
        }
        QHash<unsigned, unsigned> m;
        for (unsigned lead = 0xFA; lead <= 0xFC; ++lead) {
            for (unsigned trail = 0x40; trail <= 0xFC; ++trail) {
                const char bytes[2] = {char(lead), char(trail)};
                const QString c = Codes::fromSjis(QByteArrayView(bytes, 2));
                if (c.size() == 1 && byCharacter.contains(c))
                    m.insert(lead << 8 | trail, byCharacter.value(c));
            }
        }
        return m;
    }();
    return map.value(code, 0);
}

QByteArray SjisToIso2022Jp(QByteArrayView sjis)
{
    const auto *p = reinterpret_cast<const unsigned char *>(sjis.data());
    const qsizetype n = sjis.size();
    // At most five bytes for each byte: an escape sequence and a widened kana, or an escape back and ASCII.
    QByteArray out(n * 5 + 3, Qt::Uninitialized);
    char *o = out.data();
    bool inJis = false;
    const auto put = [&](unsigned lead, unsigned trail) {
        if (!inJis) {
            *o++ = 0x1B; *o++ = '$'; *o++ = 'B';
            inJis = true;
        }
        *o++ = char(lead);
        *o++ = char(trail);
    };
    for (qsizetype i = 0; i < n; ++i) {
        const unsigned char c = p[i];
        if (c < 0x80) {
            if (inJis) {
                *o++ = 0x1B; *o++ = '('; *o++ = 'B';
                inJis = false;
            }
            if (c != 0)
                *o++ = char(c);
            continue;
        }
        unsigned code;
        if (IsHalfWidthKana(c))
            code = widenedCode(p, n, i);
        else if (IsSjisLead(c) && i + 1 < n && IsSjisTrail(p[i + 1]))
            code = unsigned(c) << 8 | p[++i];
        else
            code = 0;  // a byte that is no character of Shift_JIS
        if (code >= 0xFA00)
            code = IbmToNecSelected(code);
        int lead = int(code >> 8), trail = int(code & 0xFF);
        if (code == 0 || !SjisToJis(lead, trail)) {
            lead = GetaJis[0];  // user-defined characters and the rest
            trail = GetaJis[1];
        }
        put(unsigned(lead), unsigned(trail));
    }
    if (inJis) {
        *o++ = 0x1B; *o++ = '('; *o++ = 'B';
    }
    out.truncate(o - out.constData());
    return out;
}
