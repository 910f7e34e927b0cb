#include "Utf8Mail.h"

#include "Codes.h"
#include "JisEncode.h"
#include "MimeWords.h"
#include "WireLines.h"

#include <QHash>

namespace {

// One character (a code point, possibly two UTF-16 units) in ISO-2022-JP as the
// body's conversion writes it: through CP932, IBM extensions moved to their
// NEC-selected places, user-defined characters refused.
bool jisCarries(const QString &character)
{
    static const QByteArray geta = Codes::toSjis(u"〓");
    const QByteArray sjis = Codes::toSjis(character);
    if (sjis == geta && character != u"〓"_qs)
        return false;  // not in CP932 at all (a character that maps to another, as 〜 does, is carried)
    if (sjis.size() != 2)
        return true;
    const unsigned lead = uchar(sjis[0]), trail = uchar(sjis[1]);
    if (lead >= 0xF0 && lead <= 0xF9)
        return false;  // user-defined area
    if (lead >= 0xFA)
        return IbmToNecSelected(lead << 8 | trail) != 0;
    return true;
}

} // namespace

QString CharactersJisCannotCarry(const QString &text)
{
    // The answer for each code point is asked of the converter once; a body of
    // a megabyte holds only some thousand different characters.
    QHash<char32_t, bool> known;
    QString found;
    const QChar *p = text.constData();
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n;) {
        if (p[i].unicode() < 0x80) {
            ++i;
            continue;
        }
        const qsizetype width = p[i].isHighSurrogate() && i + 1 < n && p[i + 1].isLowSurrogate() ? 2 : 1;
        const QStringView character(p + i, width);
        i += width;
        const char32_t code = width == 2 ? QChar::surrogateToUcs4(character[0], character[1]) : character[0].unicode();
        auto it = known.constFind(code);
        if (it == known.constEnd())
            it = known.insert(code, jisCarries(character.toString()));
        if (!*it && !found.contains(character))
            found += character;
    }
    return found;
}

QString Utf8Base64Body(const QString &text)
{
    return Base64BodyLines(CrLfLines(text).toUtf8());
}

QString EncodeMimeHeaderUtf8(const QString &text)
{
    if (text.isEmpty())
        return QString();
    return u"=?UTF-8?B?"_qs + Base64Encode(text.toUtf8()) + u"?="_qs;
}
