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
// mode crosses: the next line does not begin with white space or "=" (a folded
// line or a following word), and a half-width kana run still open is carried
// into the next piece. A line is never cut, so memory grows only with the
// longest line (or run of folded lines).
#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <functional>

class SmStream {
public:
    using Writer = std::function<void(QByteArrayView)>;
    SmStream(Writer write, qsizetype pieceSize);

    void Add(QByteArrayView bytes);
    // Converts what is left; the stream is done.
    void Finish();

private:
    // Where the next piece may end (one past a line end), or -1.
    qsizetype cutPoint(qsizetype limit, qsizetype end) const;
    void convertJis(QByteArrayView piece);
    void writeDecoded(const QByteArray &sjis);
    void flush(bool atEnd);

    Writer write_;
    qsizetype pieceSize_;
    QByteArray pending_;   // input not converted yet
    qsizetype scanned_ = 0;  // of pending_, looked at for the escape that decides
    bool jis_ = false;     // the whole reads as ISO-2022-JP
    bool kanaOpen_ = false;  // an ESC ( I run is still open at the end of the last piece
};
