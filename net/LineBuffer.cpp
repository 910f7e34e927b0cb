/*
 * Keeps one buffer with two marks, start_ <= scan_ <= size. TakeLine and TakeRest only move the
 * marks and return views; Append drops what was handed out.
 */
#include "LineBuffer.h"

void LineBuffer::Append(QByteArrayView bytes)
{
    if (start_ > 0) {
        // Only the unfinished rest moves; it came in with the last piece.
        buffer_.remove(0, start_);
        scan_ -= start_;
        start_ = 0;
    }
    buffer_.append(bytes);
}

LineBuffer::Take LineBuffer::TakeLine(QByteArrayView *line)
{
    const qsizetype lf = buffer_.indexOf('\n', scan_);
    if (lf < 0) {
        scan_ = buffer_.size();
        return Buffered() > maxLine_ ? Take::TooLong : Take::NeedMore;
    }
    const qsizetype length = lf + 1 - start_;
    // Neither mark moves on a refusal, so asking again under the same limit refuses again.
    if (length > maxLine_)
        return Take::TooLong;
    *line = QByteArrayView(buffer_).sliced(start_, length);
    start_ = scan_ = lf + 1;
    return Take::Line;
}

QByteArrayView LineBuffer::TakeRest()
{
    const QByteArrayView rest = QByteArrayView(buffer_).sliced(start_);
    start_ = scan_ = buffer_.size();
    return rest;
}

void LineBuffer::Clear()
{
    buffer_.clear();
    start_ = scan_ = 0;
}
