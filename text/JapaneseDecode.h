// Received Japanese text to Shift_JIS (CP932) bytes.
//
// Mail arrives as ISO-2022-JP (RFC 1468, with its Windows superset), and
// nowadays also as UTF-8, EUC-JP or Shift_JIS. Escape sequences decide 7-bit
// text; 8-bit text is recognised from the whole input: valid UTF-8 first, then
// Shift_JIS or EUC-JP, whichever fits the bytes. Characters that Shift_JIS
// cannot hold and bytes that are not valid in the recognised code become "〓";
// nothing ever crashes on bad input or swallows the text behind it.
#pragma once

#include <QByteArray>

enum class InputCode { Ascii, Iso2022Jp, Utf8, ShiftJis, EucJp };

InputCode GuessInputCode(QByteArrayView bytes);

// ISO-2022-JP to Shift_JIS: ESC $ B and ESC $ @ runs by the pair rule over all
// 94 x 94 places, ESC ( B / ESC ( J / ESC ( H back to one-byte text, ESC ( I and
// SO/SI runs of half-width katakana, ESC & @ dropped. A line end ends any run.
QByteArray Iso2022JpToSjis(QByteArrayView bytes);
QByteArray EucJpToSjis(QByteArrayView bytes);
QByteArray Utf8ToSjis(QByteArrayView bytes);

// Any text to Shift_JIS by its recognised code.
QByteArray ReceivedToSjis(QByteArrayView bytes);

// Received text of one answer, converted piece by piece. Each line is read with
// what the lines before it in the same answer showed (the code of the 8-bit
// lines so far), and no escape or shift mode outlives its line, so the result is
// the same however the answer was cut, as long as every piece ends at a line end.
class ReceivedDecoder {
public:
    // A step that runs on each ISO-2022-JP line before it is read (the mailbox
    // program's own JIS decoder); what it makes of the line is still read as
    // ISO-2022-JP, never guessed again.
    using JisStep = void (*)(QByteArray &line);

    QByteArray ToSjis(QByteArrayView lines, JisStep jisStep = nullptr);
    // The code ToSjis would read `line` in next, the lines so far as they are.
    InputCode NextLineCode(QByteArrayView line) const
    {
        ReceivedDecoder copy = *this;
        return copy.lineCode(line);
    }

private:
    InputCode lineCode(QByteArrayView line);

    bool utf8_ = true;  // every 8-bit line so far was UTF-8
    bool sjisValid_ = true, eucValid_ = true;
    qsizetype sjisDoubleBytes_ = 0, sjisHalfKana_ = 0, eucDoubleBytes_ = 0, eucHalfKana_ = 0;
};

// A MIME charset that CharsetToSjis can convert.
bool IsKnownCharset(const QByteArray &charset);
// Bytes in a MIME charset to Shift_JIS; false when the charset is not known.
bool CharsetToSjis(const QByteArray &charset, QByteArrayView bytes, QByteArray *out);
