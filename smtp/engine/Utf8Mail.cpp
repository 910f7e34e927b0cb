#include "Utf8Mail.h"

#include "Codes.h"
#include "JisEncode.h"
#include "MimeWords.h"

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
    QHash<char32_t, bool> known;
    QString found;
    for (qsizetype i = 0; i < text.size();) {
        const qsizetype width = text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate() ? 2 : 1;
        const QString character = text.mid(i, width);
        i += width;
        if (character[0].unicode() < 0x80)
            continue;
        const char32_t code = character.toUcs4().value(0);
        auto it = known.find(code);
        if (it == known.end())
            it = known.insert(code, jisCarries(character));
        if (!*it && !found.contains(character))
            found += character;
    }
    return found;
}

QString Utf8Base64Body(const QString &text)
{
    QString crlf = text;
    crlf.replace(u"\r\n"_qs, u"\n"_qs).replace(u'\r', u'\n').replace(u"\n"_qs, u"\r\n"_qs);
    const QString encoded = Base64Encode(crlf.toUtf8());
    QString out;
    out.reserve(encoded.size() + encoded.size() / 38 + 2);
    for (qsizetype i = 0; i < encoded.size(); i += 76)
        out += encoded.mid(i, 76) + u"\r\n"_qs;
    return out;
}

QString EncodeMimeHeaderUtf8(const QString &text)
{
    if (text.isEmpty())
        return QString();
    return u"=?UTF-8?B?"_qs + Base64Encode(text.toUtf8()) + u"?="_qs;
}
