// Received Japanese text to Shift_JIS (CP932) bytes.
//
// Mail arrives as ISO-2022-JP (RFC 1468, with its Windows superset), and
// nowadays also as UTF-8, EUC-JP or Shift_JIS. Escape sequences decide 7-bit
// text; 8-bit text is recognised from the whole input: valid UTF-8 first, then
// Shift_JIS or EUC-JP, whichever fits the bytes (text that the mail declares
// Shift_JIS is read as such: ReceivedDecoder::DeclareShiftJis). Characters
// that Shift_JIS cannot hold and bytes that are not valid in the recognised
// code become "〓"; nothing ever crashes on bad input or swallows the text
// behind it.
#pragma once

#include <QByteArray>
#include <QString>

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
// Any text to text by its recognised code, reading as ReceivedToSjis does, but
// UTF-8, and the JIS X 0212 characters of EUC-JP, keep what Shift_JIS lacks
// (Codes::throughSjis).
QString ReceivedToText(QByteArrayView bytes);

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
    // The same reading to text: what Shift_JIS holds reads exactly as ToSjis
    // gives it, what it lacks is kept (as ReceivedToText keeps it).
    QString ToText(QByteArrayView lines, JisStep jisStep = nullptr);

    // While declared, the text is Shift_JIS by the mail's own word: a line with
    // 8-bit bytes is read as Shift_JIS (CP932), never recognised, so half-width
    // katakana that happen to form UTF-8 stay katakana. Lines without 8-bit
    // bytes are read as ever.
    void DeclareShiftJis(bool declared) { sjisDeclared_ = declared; }

    // The code ToSjis would read `line` in next, the lines so far as they are.
    InputCode NextLineCode(QByteArrayView line) const
    {
        ReceivedDecoder copy = *this;
        return copy.lineCode(line);
    }

private:
    InputCode lineCode(QByteArrayView line);
    // Calls `group` for each run of neighbouring lines read in the same code.
    template <typename Group>
    void eachGroup(QByteArrayView bytes, Group group);

    bool sjisDeclared_ = false;
    bool utf8_ = true;  // every 8-bit line so far was UTF-8
    bool sjisValid_ = true, eucValid_ = true;
    qsizetype sjisDoubleBytes_ = 0, sjisHalfKana_ = 0, eucDoubleBytes_ = 0, eucHalfKana_ = 0;
};

// A MIME charset that CharsetToSjis can convert.
bool IsKnownCharset(const QByteArray &charset);
// A MIME charset name of Shift_JIS or of its Windows form CP932 (Shift_JIS,
// x-sjis, cp932, windows-31j, ...), in any case.
bool IsShiftJisCharset(const QByteArray &charset);
// Bytes in a MIME charset to Shift_JIS; false when the charset is not known.
bool CharsetToSjis(const QByteArray &charset, QByteArrayView bytes, QByteArray *out);
// Bytes in a MIME charset to text: as CharsetToSjis reads them, but what
// Shift_JIS lacks is kept (Codes::throughSjis); false when the charset is not known.
bool CharsetToText(const QByteArray &charset, QByteArrayView bytes, QString *out);
