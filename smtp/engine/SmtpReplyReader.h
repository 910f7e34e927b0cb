// SMTP replies (RFC 5321, 4.2) gathered from the bytes of the connection.
//
// Feed takes bytes in pieces of any size and returns every reply that has
// become whole. A reply is one or more lines "ddd-text" ended by a line
// "ddd text" (or a bare "ddd"); its code is the code of its last line. The
// reader refuses, and from then on takes nothing more:
// - a line that does not begin with three digits and a blank, a "-" or the line end;
// - a reply whose lines do not all carry the same code;
// - a line longer than MaxLine (RFC 5321 allows 512 octets) or a reply longer than MaxReply,
//   as soon as it passes the limit, so a flood ends early and costs no more than the limit.
// Pure: no socket, no window; every byte is looked at once.
#pragma once

#include "LineBuffer.h"

#include <QByteArray>
#include <QList>
#include <QString>

// A reply of the server: its code and its whole text, line ends included.
struct SmtpReply {
    int code = 0;
    QString text;
    bool IsPositive() const { return code >= 200 && code < 300; }
    // The reply on one line, for status lines and message boxes.
    QString OneLine() const { return text.trimmed().replace(QStringLiteral("\r\n"), QStringLiteral(" / ")); }
};

class SmtpReplyReader {
public:
    static constexpr qsizetype MaxLine = 2048;
    static constexpr qsizetype MaxReply = 16384;

    explicit SmtpReplyReader(qsizetype maxLine = MaxLine, qsizetype maxReply = MaxReply);

    QList<SmtpReply> Feed(QByteArrayView bytes);
    bool Failed() const { return !failure_.isEmpty(); }
    // What was wrong, in words; empty while nothing was.
    QString Failure() const { return failure_; }
    // The lines of the reply in progress (bounded by MaxReply), for the log when the reply is refused.
    QByteArray Unfinished() const { return reply_; }
    // Bytes held: the reply in progress and the unfinished line.
    qsizetype Buffered() const { return reply_.size() + lines_.Buffered(); }
    void Clear();

private:
    void fail(const QString &why);

    LineBuffer lines_;  // its limit: the line limit, or what is left of the reply when that is less
    qsizetype maxLine_;
    qsizetype maxReply_;
    QByteArray reply_;  // the lines of the reply in progress
    int code_ = -1;     // their code
    QString failure_;
};
