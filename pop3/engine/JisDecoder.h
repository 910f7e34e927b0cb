// The mailbox program's own ISO-2022-JP decoder, used before the converter when
// POP3.Ini asks for it (MyDeCode=1).
//
// It walks one chunk with a two-byte mode that starts off at every call: ESC $ @
// and ESC $ B turn it on, ESC ( B, ESC ( J and ESC ( H turn it off, any other
// escape sequence stays in the text, ESC & @ is dropped. In two-byte mode each
// pair becomes its Shift_JIS character by the pair rule; a pair that is not
// valid becomes "〓". An ESC ( I run of half-width kana stays for the converter,
// closed by ESC ( B wherever it ends: at the next escape, at a line end and at
// the end of the chunk. A CR or LF ends every run and is kept. A chunk that ends inside an escape
// sequence or half way through a pair is left entirely as it was, for the
// converter to decode alone.
#pragma once

#include <QByteArray>

void DecodeJis(QByteArray &text);
