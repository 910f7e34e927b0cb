// The kanji code converter both programs call, on Shift_JIS bytes.
//
//   SetNkfOption("sm")  received mail text (ISO-2022-JP, UTF-8, EUC-JP or
//                       Shift_JIS, with RFC 2047 encoded-words) to Shift_JIS
//   SetNkfOption("j")   Shift_JIS to 7-bit ISO-2022-JP
//
// The converter bounds nothing: its output is whole however long the input is.
// Callers read a result as the programs always have: the output ended by a NUL,
// that first NUL replaced by a blank, blanks trimmed (ReadConverterOutput).
#pragma once

#include "JapaneseDecode.h"
#include "JisEncode.h"

#include <QByteArray>
#include <QString>

void SetNkfOption(const QByteArray &option);
QByteArray NkfConvert(QByteArrayView input);

// The "sm" conversion of one answer received piece by piece (each piece ending
// at a line end): the code of the answer is carried from piece to piece, so the
// text is the same however the answer was cut. Encoded-words join across line
// ends only in a piece that the caller marks as complete header lines.
class ReceivedConverter {
public:
    // `jisStep` runs on each ISO-2022-JP line first (the own JIS decoder).
    QByteArray Convert(QByteArrayView piece, bool headerLines, ReceivedDecoder::JisStep jisStep = nullptr);
    // The text that follows is declared Shift_JIS (ReceivedDecoder::DeclareShiftJis).
    void DeclareShiftJis(bool declared) { decoder_.DeclareShiftJis(declared); }
    // The same conversion to text, for the screen: what Shift_JIS cannot hold
    // (UTF-8 text, encoded-words in any charset) is kept; the rest reads as Convert gives it.
    QString ConvertText(QByteArrayView piece, bool headerLines, ReceivedDecoder::JisStep jisStep = nullptr);
    // The code the next line would be read in.
    InputCode NextLineCode(QByteArrayView line) const { return decoder_.NextLineCode(line); }

private:
    ReceivedDecoder decoder_;
};

// The caller's reading of a converter result: the output up to the NUL that
// ends it (the first NUL becomes a blank), with blanks trimmed from both ends.
QByteArray ReadConverterOutput(QByteArray output);
