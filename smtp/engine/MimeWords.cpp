/*
 * Turns a text into a single base64 encoded-word for a mail header. The text passes through
 * SjisToJisText, and the bytes from that through Base64Encode. Base64EncodeGroup and Base64Char
 * form the same characters as separate strings, a group or a character at a time.
 */
#include "MimeWords.h"

#include "JisText.h"

QString EncodeMimeHeader(const QString &text)
{
    const QByteArray jis = SjisToJisText(text);
    if (jis.isEmpty())
        return QString();
    return (QStringLiteral("=?ISO-2022-JP?B?") + Base64Encode(jis) + QStringLiteral("?=")).trimmed();
}

QString Base64Encode(const QByteArray &bytes)
{
    // Straight into the result: a text per group and per character made every
    // long subject cost a string for each of its bytes.
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    // Each started group of three bytes takes four characters: 4 bytes give (4 + 2) / 3 * 4 = 8,
    // no bytes give 0.
    QByteArray out((bytes.size() + 2) / 3 * 4, Qt::Uninitialized);
    char *o = out.data();
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.constData());
    const qsizetype n = bytes.size();
    for (qsizetype i = 0; i < n; i += 3) {
        const int count = int(std::min<qsizetype>(3, n - i));
        // Bytes past the end count as 0 and are not read: a lone 0x41 gives "QQ==".
        const unsigned b1 = p[i], b2 = count > 1 ? p[i + 1] : 0, b3 = count > 2 ? p[i + 2] : 0;
        *o++ = alphabet[b1 >> 2];
        *o++ = alphabet[((b1 & 0x03) << 4) | (b2 >> 4)];
        *o++ = count > 1 ? alphabet[((b2 & 0x0F) << 2) | (b3 >> 6)] : '=';
        *o++ = count > 2 ? alphabet[b3 & 0x3F] : '=';
    }
    return QString::fromLatin1(out);
}

QString Base64EncodeGroup(int count, unsigned char b1, unsigned char b2, unsigned char b3)
{
    const QString c1 = Base64Char(b1 >> 2);
    const QString c2 = Base64Char(((b1 & 0x03) << 4) | (b2 >> 4));
    const QString c3 = Base64Char(((b2 & 0x0F) << 2) | (b3 >> 6));
    const QString c4 = Base64Char(b3 & 0x3F);
    switch (count) {
    case 1: return c1 + c2 + QStringLiteral("==");
    case 2: return c1 + c2 + c3 + u'=';
    default: return c1 + c2 + c3 + c4;
    }
}

QString Base64Char(unsigned char value)
{
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    if (value > 63)
        return QString();
    return QString(QLatin1Char(alphabet[value]));
}
