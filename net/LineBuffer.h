// Bytes of a line protocol gathered into whole lines.
//
// Bytes come in pieces of any size; TakeLine hands out each whole line (up to
// and including its LF) in order. Every byte is looked at once: the search for
// a line end goes on from where the last one stopped, and the unfinished rest
// is moved to the front only when whole lines were taken before it, so a long
// line costs time and memory in proportion to its length however it is cut.
// A line longer than the limit is refused as soon as it passes the limit,
// whole or not, so a server that never ends its line cannot grow the buffer.
#pragma once

#include <QByteArray>
#include <QByteArrayView>

class LineBuffer {
public:
    enum class Take { Line, NeedMore, TooLong };

    explicit LineBuffer(qsizetype maxLine) : maxLine_(maxLine) {}

    void Append(QByteArrayView bytes);
    // The next whole line, LF included. The view stays valid until the next Append or Clear.
    Take TakeLine(QByteArrayView *line);
    // The bytes of the unfinished line taken in so far, handed out now; the
    // line goes on with the next Append. Valid like a line of TakeLine.
    QByteArrayView TakeRest();
    // The bytes taken in but not yet handed out as a line.
    qsizetype Buffered() const { return buffer_.size() - start_; }
    // The limit applies from the next line on (a longer line in progress is measured against it too).
    void SetMaxLine(qsizetype maxLine) { maxLine_ = maxLine; }
    qsizetype MaxLine() const { return maxLine_; }
    void Clear();

private:
    QByteArray buffer_;
    qsizetype start_ = 0;  // first byte not yet handed out
    qsizetype scan_ = 0;   // bytes from start_ up to here hold no LF
    qsizetype maxLine_;
};
