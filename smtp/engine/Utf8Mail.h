// Mail that ISO-2022-JP cannot carry goes out in UTF-8 instead (RFC 2045,
// RFC 2047): a base64 body and encoded-words in UTF-8, so that no character
// the user typed becomes "〓".
#pragma once

#include <QString>

// The characters of the text that ISO-2022-JP, with the Windows characters the
// body's conversion maps (NEC row 13, the IBM extensions), cannot carry; each
// once, in the order they first appear. Half-width katakana are carried (widened).
QString CharactersJisCannotCarry(const QString &text);

// The text's UTF-8 bytes in base64, lines of 76 characters ending in CR LF;
// line ends of the text are sent as CR LF.
QString Utf8Base64Body(const QString &text);

// "=?UTF-8?B?...?=" for the whole text; empty for an empty text.
QString EncodeMimeHeaderUtf8(const QString &text);
