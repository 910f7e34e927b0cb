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
    QString out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.constData());
    const qsizetype n = bytes.size();
    for (qsizetype i = 0; i < n; i += 3) {
        if (n - i >= 3)
            out += Base64EncodeGroup(3, p[i], p[i + 1], p[i + 2]);
        else if (n - i == 2)
            out += Base64EncodeGroup(2, p[i], p[i + 1], 0);
        else
            out += Base64EncodeGroup(1, p[i], 0, 0);
    }
    return out;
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
