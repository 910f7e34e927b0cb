/*
 * Buffers a mail's header and then either goes on collecting the body or lets everything go. Add
 * offers each piece to takeHeader first, and what that returns is kept only if the state has
 * become Mime. Plain and TooLarge are final, since later pieces pass both tests untouched.
 */
#include "RawMail.h"

#include "MimeView.h"

void RawMail::Add(QByteArrayView data)
{
    if (state_ == State::Header)
        data = takeHeader(data);
    if (state_ == State::Mime)
        keep(data);
}

QByteArrayView RawMail::takeHeader(QByteArrayView data)
{
    // Line by line, so nothing after the header block is copied before the decision.
    for (qsizetype pos = 0; pos < data.size();) {
        const qsizetype lineEnd = data.indexOf('\n', pos);
        const qsizetype end = lineEnd < 0 ? data.size() : lineEnd + 1;
        if (!keep(data.sliced(pos, end - pos)))
            return {};
        pos = end;
        if (lineEnd < 0)
            return {};
        // Read from bytes_, not from data: a "\r" ending one piece and a "\n" opening the next
        // show as an empty line only once joined.
        const QByteArrayView line = QByteArrayView(bytes_).sliced(lineStart_);
        lineStart_ = bytes_.size();
        if (line == "\r\n" || line == "\n") {
            state_ = MimeViewApplies(bytes_) ? State::Mime : State::Plain;
            if (state_ == State::Plain)
                bytes_ = QByteArray();
            return data.sliced(pos);
        }
    }
    return {};
}

bool RawMail::keep(QByteArrayView data)
{
    if (bytes_.size() + data.size() > MaxMimeMailBytes) {
        state_ = State::TooLarge;
        bytes_ = QByteArray();
        return false;
    }
    bytes_ += data;
    return true;
}
