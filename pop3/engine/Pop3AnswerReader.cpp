/*
 * Turns the received bytes into pieces with a small state machine around one line buffer. Feed
 * appends the bytes and takes lines until none is whole; inAnswer_ tells whether a line is a
 * status line or answer data, lineSoFar_ whether it ends one already handed on in part. The limits
 * given to ExpectMultiLine take effect when the positive status line arrives, so they must be set
 * before that. The first breach fills failure_, after which Feed returns nothing until Clear.
 */
#include "Pop3AnswerReader.h"

Pop3AnswerReader::Pop3AnswerReader(qsizetype maxStatusLine, qsizetype maxMailLine, qsizetype maxAnswer)
    : lines_(maxStatusLine), maxStatusLine_(maxStatusLine), maxMailLine_(maxMailLine), maxAnswer_(maxAnswer),
      nextMaxAnswer_(maxAnswer), nextMaxLine_(maxMailLine)
{
}

bool Pop3AnswerReader::IsPositiveStatus(QByteArrayView line)
{
    // Setting bit 0x20 folds ASCII letters to lower case. "+ok\r\n" passes; "+OKAY" and a cut
    // "+OK\r" do not.
    if (line.size() < 4 || (line[0] != '+') || (line[1] | 0x20) != 'o' || (line[2] | 0x20) != 'k')
        return false;
    return line[3] == ' ' || line[3] == '\n' || (line[3] == '\r' && line.size() > 4 && line[4] == '\n');
}

bool Pop3AnswerReader::IsNegativeStatus(QByteArrayView line)
{
    if (line.size() < 5 || line[0] != '-' || (line[1] | 0x20) != 'e' || (line[2] | 0x20) != 'r'
        || (line[3] | 0x20) != 'r')
        return false;
    return line[4] == ' ' || line[4] == '\n' || (line[4] == '\r' && line.size() > 5 && line[5] == '\n');
}

void Pop3AnswerReader::fail(const QString &why)
{
    // The first reason stands; later ones would only be its consequences.
    if (failure_.isEmpty())
        failure_ = why;
    lines_.Clear();
}

bool Pop3AnswerReader::count(qsizetype bytes)
{
    answerSize_ += bytes;
    // Reaching the limit exactly still passes; one byte more fails.
    if (answerSize_ <= answerMax_)
        return true;
    fail(QStringLiteral("サーバーの応答が長すぎます (%1 バイトまで)").arg(answerMax_));
    return false;
}

bool Pop3AnswerReader::takeRestOfLine(QByteArray &data)
{
    QByteArrayView rest = lines_.TakeRest();
    if (!count(rest.size()))
        return false;
    // lineSoFar_ counts the bytes as received, with a removed dot, because the line limit applies
    // to what the server sent.
    const bool lineStart = lineSoFar_ == 0;
    lineSoFar_ += rest.size();
    data.append(lineStart && rest.startsWith('.') ? rest.sliced(1) : rest);  // byte-stuffing, at the line's start only
    return true;
}

QList<Pop3AnswerReader::Piece> Pop3AnswerReader::Feed(QByteArrayView bytes)
{
    QList<Piece> pieces;
    if (Failed())
        return pieces;
    lines_.Append(bytes);
    QByteArray data;  // the answer's lines that came now
    const auto flushData = [&] {
        if (!data.isEmpty())
            pieces.append(Piece{Piece::Data, std::exchange(data, QByteArray())});
    };
    for (;;) {
        QByteArrayView line;
        const LineBuffer::Take took = lines_.TakeLine(&line);
        // The buffer sees only what it still holds, so bytes already handed on are added here:
        // with a limit of 100 and 80 handed on, a tail of 30 is refused.
        if (took == LineBuffer::Take::TooLong
            || (took != LineBuffer::Take::Line && lineSoFar_ + lines_.Buffered() > lines_.MaxLine())
            || (took == LineBuffer::Take::Line && lineSoFar_ + line.size() > lines_.MaxLine())) {
            fail(QStringLiteral("サーバーの応答の行が長すぎます (%1 バイトまで)").arg(lines_.MaxLine()));
            break;
        }
        if (took == LineBuffer::Take::NeedMore) {
            // Once a line goes on in pieces, all of it that came goes on: how it was cut does not matter.
            if (inAnswer_ && lines_.Buffered() > 0 && (lineSoFar_ > 0 || lines_.Buffered() >= StreamLineFrom))
                takeRestOfLine(data);
            break;
        }
        if (lineSoFar_ > 0) {
            // The end of a line handed on in pieces: no "." line, no stuffing here.
            if (!count(line.size()))
                break;
            lineSoFar_ = 0;
            data.append(line);
            continue;
        }
        if (!inAnswer_) {
            // Any answer uses up one expectation, positive or not, so after a refusal in a batch
            // the next answer still meets its own.
            const bool opens = expectMultiLine_ > 0 && IsPositiveStatus(line);
            if (expectMultiLine_ > 0)
                --expectMultiLine_;
            pieces.append(Piece{opens ? Piece::Status : Piece::Answer, line.toByteArray()});
            if (opens) {
                inAnswer_ = true;
                answerSize_ = 0;
                answerLines_ = 0;
                answerMax_ = nextMaxAnswer_;
                answerMaxMails_ = nextMaxMails_;
                lines_.SetMaxLine(nextMaxLine_);
            }
            continue;
        }
        // Tested after the lineSoFar_ branch, so a long line whose last piece is just "." does not
        // end the answer.
        if (line == ".\r\n" || line == ".\n") {
            flushData();
            pieces.append(Piece{Piece::End, QByteArray()});
            inAnswer_ = false;
            lines_.SetMaxLine(maxStatusLine_);
            continue;
        }
        if (!count(line.size()))
            break;
        if (answerMaxMails_ >= 0 && ++answerLines_ > answerMaxMails_) {
            fail(QStringLiteral("メイルが多すぎます (%1 通まで)").arg(answerMaxMails_));
            break;
        }
        if (data.isEmpty())
            data.reserve(line.size());
        data.append(line.startsWith('.') ? line.sliced(1) : line);
    }
    flushData();  // the lines before a refusal stand, however the bytes were cut
    return pieces;
}

void Pop3AnswerReader::Clear()
{
    // The limits given to the constructor survive; those of a single answer fall back to them.
    lines_.Clear();
    lines_.SetMaxLine(maxStatusLine_);
    answerSize_ = 0;
    lineSoFar_ = 0;
    answerMax_ = 0;
    nextMaxAnswer_ = maxAnswer_;
    nextMaxLine_ = maxMailLine_;
    nextMaxMails_ = -1;
    answerMaxMails_ = -1;
    answerLines_ = 0;
    expectMultiLine_ = 0;
    inAnswer_ = false;
    failure_.clear();
}
