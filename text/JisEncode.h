// Shift_JIS to 7-bit ISO-2022-JP (RFC 1468) for sent mail, and the widening of
// half-width katakana.
#pragma once

#include <QByteArray>

// Every half-width katakana becomes its full-width katakana; a kana followed by
// a voiced or semi-voiced mark combines where a composed form exists (ｶﾞ ガ,
// ﾊﾟ パ, ｳﾞ ヴ); a mark on its own becomes ゛ or ゜. Everything else is kept.
QByteArray ToZenkakuKana(QByteArrayView sjis);

// JIS X 0208 runs between ESC $ B and ESC ( B, each closed before every line end
// and at the end; half-width katakana are widened first. Windows-only characters
// go out as Japanese Windows mailers send them: NEC row 13 and the NEC-selected
// IBM extensions by the pair rule, IBM extensions as their NEC-selected
// equivalents, user-defined characters as "〓". The output is always 7-bit and
// never holds a NUL.
QByteArray SjisToIso2022Jp(QByteArrayView sjis);

// The Shift_JIS code that the ISO-2022-JP output uses for a double-byte character:
// IBM extensions (lead 0xFA to 0xFC) are moved to their NEC-selected or standard
// equivalent; 0 when there is none.
unsigned IbmToNecSelected(unsigned sjisCode);
