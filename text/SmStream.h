// The "sm" conversion of a stream in pieces of bounded size, for the command-line
// converter: its output is always byte for byte what NkfConvert gives for the
// whole input at once.
//
// The reading of the whole is decided by its first ISO-2022-JP escape (ESC $ B,
// ESC $ @, ESC ( I or SO), wherever it stands; from then on the text converts
// piece by piece. Plain 7-bit lines before it read the same in every code and go
// out at once. Text with 8-bit bytes and no such escape is read whole, as its
// code can only be told from all of it.
//
// Pieces are cut after a line end that no encoded-word run and no ISO-2022-JP
// mode crosses: a word never holds a line end, and a run of words goes on over
// one only where the line ends in "?=" (and white space) and the next begins
// with white space (a fold). Nor is a piece cut before a UTF-8 byte-order mark,
// which the UTF-8 reading drops only where it begins what it converts. A
// half-width kana run still open is carried into the next piece. A line is never
// cut, so memory grows only with the longest line (or run of folded words).
// Every byte is looked at a bounded number of times, however the input arrives:
// the scans go on where they stopped.
#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <functional>
#include <optional>

class SmStream {
public:
    using Writer = std::function<void(QByteArrayView)>;
    SmStream(Writer write, qsizetype pieceSize);

    void Add(QByteArrayView bytes);
    // Converts what is left; the stream is done.
    void Finish();
    // The bytes its scans have looked at so far, the decoder's on the pieces
    // included: a multiple of the input that stays the same at every size.
    qsizetype Examined() const { return examined_; }

private:
    std::optional<bool> mayCutAfter(qsizetype lf);
    // Where the next piece may end (one past a line end), or -1.
    qsizetype cutPoint(qsizetype limit, qsizetype end);
    void cut(qsizetype at);
    void convertJis(QByteArrayView piece);
    void writeDecoded(const QByteArray &sjis);
    void flush(bool atEnd);

    Writer write_;
    qsizetype pieceSize_;
    QByteArray pending_;   // input not converted yet
    qsizetype scanned_ = 0;  // of pending_, looked at for the escape that decides
    qsizetype clear_ = 0;    // of pending_, known to hold no unclear byte
    qsizetype noCutBefore_ = 0;  // pending_ has no line end to cut after before this
    qsizetype hiddenAfter_ = -1, hiddenTo_ = 0;  // after the line end at hiddenAfter_, all
                                                 // up to hiddenTo_ may be escapes
    qsizetype examined_ = 0;
    bool jis_ = false;     // the whole reads as ISO-2022-JP
    bool kanaOpen_ = false;  // an ESC ( I run is still open at the end of the last piece
};
