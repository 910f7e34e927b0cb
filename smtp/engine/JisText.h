// Outgoing Japanese text of the sending program: the widening of half-width
// katakana and the program's own ISO-2022-JP form of display names and subjects.
#pragma once

#include <QByteArray>
#include <QString>

// Every half-width katakana replaced by its full-width counterpart, up to the
// first NUL of the text; every other character stays as it is.
QString WidenKana(const QString &text);

// The ISO-2022-JP bytes of a text: an ESC $ B at each change to double-byte
// characters, an ESC ( B at each change back and at the end. Half-width
// katakana are widened first; IBM extensions (lead bytes 0xFA to 0xFC) take
// their NEC-selected places, as in the body; a character that the pair rule
// still cannot place (user-defined characters) becomes "〓". A text of ASCII alone comes out unchanged; an empty text gives
// an empty result.
QByteArray SjisToJisText(const QString &text);
