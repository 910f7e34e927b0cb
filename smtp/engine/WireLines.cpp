/*
 * Measures the longest line of typed text and of wire bytes, and rewrites text and bytes into
 * lines ending in CR LF. The functions share no state, and CrLfLines comes before the base64 step
 * when line ends have to survive the encoding.
 */
#include "WireLines.h"

#include "MimeWords.h"

qsizetype LongestWireLine(QByteArrayView wire)
{
    qsizetype longest = 0;
    for (qsizetype start = 0; start < wire.size();) {
        qsizetype end = wire.indexOf('\n', start);
        if (end < 0)
            end = wire.size();
        qsizetype length = end - start;
        // Only a CR directly before the LF belongs to the line end; a final line without LF counts
        // in full.
        if (end < wire.size() && length > 0 && wire[end - 1] == '\r')
            --length;
        longest = std::max(longest, length);
        start = end + 1;
    }
    return longest;
}

qsizetype LongestLine(QStringView text)
{
    qsizetype longest = 0, length = 0;
    for (QChar c : text) {
        if (c == u'\r' || c == u'\n') {
            length = 0;
            continue;
        }
        longest = std::max(longest, ++length);
    }
    return longest;
}

QString CrLfLines(const QString &text)
{
    // CR LF shrinks to LF first: otherwise its CR would become a second LF and gain an empty line.
    QString crlf = text;
    return crlf.replace(u"\r\n"_qs, u"\n"_qs).replace(u'\r', u'\n').replace(u"\n"_qs, u"\r\n"_qs);
}

QString Base64BodyLines(const QByteArray &bytes)
{
    const QString encoded = Base64Encode(bytes);
    QString out;
    // Two characters for every 76 is one in 38: 100 characters need 4 more, and 100 + 2 + 2 = 104
    // holds them.
    out.reserve(encoded.size() + encoded.size() / 38 + 2);
    for (qsizetype i = 0; i < encoded.size(); i += 76)
        out += encoded.mid(i, 76) + u"\r\n"_qs;
    return out;
}
