/*
 * Turns the incoming byte stream into whole replies. Feed adds the bytes to the line buffer, takes
 * out one full line at a time, checks it and collects it in reply_, until a line without "-"
 * completes the reply. The first refusal sticks: later Feed calls return nothing until Clear.
 */
#include "SmtpReplyReader.h"

#include "Codes.h"

#include <algorithm>

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The line without its line end.
QByteArrayView content(QByteArrayView line)
{
    // The last byte goes unchecked, so the caller must pass the line with its end. "250 OK\r\n"
    // loses two bytes, a line ended by LF alone loses one.
    line.chop(1);
    if (line.endsWith('\r'))
        line.chop(1);
    return line;
}

} // namespace

SmtpReplyReader::SmtpReplyReader(qsizetype maxLine, qsizetype maxReply)
    : lines_(std::min(maxLine, maxReply)), maxLine_(maxLine), maxReply_(maxReply)
{
}

void SmtpReplyReader::fail(const QString &why)
{
    if (failure_.isEmpty())
        failure_ = why;
}

QList<SmtpReply> SmtpReplyReader::Feed(QByteArrayView bytes)
{
    QList<SmtpReply> replies;
    if (Failed())
        return replies;
    lines_.Append(bytes);
    for (;;) {
        QByteArrayView line;
        const LineBuffer::Take took = lines_.TakeLine(&line);
        if (took == LineBuffer::Take::NeedMore)
            break;
        if (took == LineBuffer::Take::TooLong) {
            // The current limit tells which one was hit: after 15000 bytes of continuation lines
            // it is 16384 - 15000 = 1384, below 2048, so the message names the reply limit.
            if (lines_.MaxLine() < maxLine_)
                fail(QStringLiteral("サーバーの応答が長すぎます (%1 バイトまで)").arg(maxReply_));
            else
                fail(QStringLiteral("サーバーの応答の行が長すぎます (%1 バイトまで)").arg(maxLine_));
            break;
        }
        const QByteArrayView text = content(line);
        // The size is tested first, so text[3] is not read for a bare "250".
        const bool wellFormed = text.size() >= 3 && isDigit(text[0]) && isDigit(text[1]) && isDigit(text[2])
                                && (text.size() == 3 || text[3] == ' ' || text[3] == '-');
        if (!wellFormed) {
            fail(QStringLiteral("サーバーの応答が読めません: ") + Codes::fromSjis(text.first(std::min<qsizetype>(text.size(), 80))));
            break;
        }
        const int code = (text[0] - '0') * 100 + (text[1] - '0') * 10 + (text[2] - '0');
        if (code_ >= 0 && code != code_) {
            fail(QStringLiteral("サーバーの応答の行のコードが一致しません (%1 と %2)").arg(code_).arg(code));
            break;
        }
        code_ = code;
        reply_ += line;
        if (text.size() > 3 && text[3] == '-') {
            // The next line may fill what is left of the reply, and no more: the line limit
            // then stands for both, so either refusal comes at the same byte however it is cut.
            lines_.SetMaxLine(std::min(maxLine_, maxReply_ - reply_.size()));
            continue;
        }
        SmtpReply reply;
        reply.code = code;
        reply.text = Codes::fromSjis(reply_).replace(QChar(0), u' ');  // a NUL would cut the text in the log
        replies.append(reply);
        reply_.clear();
        code_ = -1;
        lines_.SetMaxLine(std::min(maxLine_, maxReply_));
    }
    // Replies completed before the bad line are still returned, so a caller must ask Failed() as
    // well. reply_ is kept for Unfinished().
    if (Failed())
        lines_.Clear();
    return replies;
}

void SmtpReplyReader::Clear()
{
    lines_.Clear();
    // A reply cut off half-way may have left the limit narrowed.
    lines_.SetMaxLine(std::min(maxLine_, maxReply_));
    reply_.clear();
    code_ = -1;
    failure_.clear();
}
