// Lines of a sent mail as they go on the wire (RFC 5321 4.5.3.1.6): at most
// 998 octets each, CR LF not counted; and the base64 body (RFC 2045 6.8) that
// a body whose lines would pass that goes out in.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

inline constexpr qsizetype MaxWireLineOctets = 998;

// In 7-bit ISO-2022-JP a character takes at most this many octets: an escape
// sequence and a pair.
inline constexpr qsizetype MaxJisOctetsPerCharacter = 5;

// Characters (UTF-16 units) of the longest line of the text; a line ends at CR or LF.
qsizetype LongestLine(QStringView text);

// Octets of the longest line of bytes as they are written after DATA (dot-stuffed,
// lines ending in CR LF), its line end not counted.
qsizetype LongestWireLine(QByteArrayView wire);

// The text's lines each ending in CR LF: a lone CR or LF becomes CR LF.
QString CrLfLines(const QString &text);

// The bytes in base64, lines of 76 characters each ending in CR LF.
QString Base64BodyLines(const QByteArray &bytes);
