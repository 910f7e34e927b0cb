// Byte codes <-> text through glibc iconv.
//
// Qt 6 carries no CP932 converter of its own, so every Shift_JIS step of the
// programs comes through here. Nothing is ever dropped silently: a byte that is
// not valid in the source code and a character that the target code cannot
// hold both become "〓", the Japanese mark for a character that cannot be shown.
#pragma once

#include <QByteArray>
#include <QString>

namespace Codes {

// The code every file, socket line and converter call of the programs uses.
inline constexpr const char *ShiftJis = "CP932";

// Decodes bytes in the named iconv code. Invalid bytes become U+3013, one per byte.
QString decode(const char *code, QByteArrayView bytes);

// Encodes text into the named iconv code. Characters that the code cannot hold
// become the code's own "〓" (or "?" where it has none).
QByteArray encode(const char *code, QStringView text);

// True when the bytes are well-formed UTF-8 (no overlong forms, no surrogates).
bool isValidUtf8(QByteArrayView bytes);

// True when iconv can convert from the named code to Unicode.
bool isKnown(const QByteArray &code);

// Decodes Shift_JIS (CP932) exactly as decode(ShiftJis, bytes) does, byte for
// byte, marks included, but through tables read from iconv once per run: every
// received chunk of a fetch comes through here.
QString fromSjis(QByteArrayView bytes);
inline QByteArray toSjis(QStringView text) { return encode(ShiftJis, text); }

// True when the two bytes are one character of Shift_JIS (CP932). A pair that
// is not would read as "〓" and then its second byte on its own, a stray letter
// or half-width kana.
bool isSjisCharacter(unsigned char lead, unsigned char trail);

// The text as fromSjis(toSjis(text)) leaves it, except for the characters that
// Shift_JIS lacks or carries only as an ASCII byte (¥ as "\\"), which are kept
// as they are. Received text reads so: what Shift_JIS holds looks as it always
// did (〜 as ～), and nothing else becomes "〓".
QString throughSjis(QString text);

} // namespace Codes
