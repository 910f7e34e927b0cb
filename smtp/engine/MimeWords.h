// MIME encoded-words (RFC 2047) and base64 (RFC 2045 section 6.8) for the
// display names and the subject of a sent mail.
#pragma once

#include <QByteArray>
#include <QString>

// "=?ISO-2022-JP?B?" + the base64 of SjisToJisText(text) + "?=", one word for the
// whole text, also for plain ASCII. An empty text gives an empty result.
QString EncodeMimeHeader(const QString &text);

QString Base64Encode(const QByteArray &bytes);
// Four characters for a group of `count` (1 to 3) real bytes, padding included.
QString Base64EncodeGroup(int count, unsigned char b1, unsigned char b2, unsigned char b3);
// The alphabet character of a value 0 to 63; an empty text for any other value.
QString Base64Char(unsigned char value);
