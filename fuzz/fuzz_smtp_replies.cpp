// SMTP replies gathered from bytes cut where the input says and from the same
// bytes whole: the same replies and the same refusal either way, each within the
// limits of the reader. The first byte's high bits choose small limits.
#include "FuzzSupport.h"

#include "SmtpReplyReader.h"

namespace {

struct Outcome {
    QList<std::pair<int, QString>> replies;
    QString failure;
    QByteArray unfinished;
    qsizetype buffered = 0;
    bool operator==(const Outcome &) const = default;
};

Outcome read(const QList<QByteArrayView> &bytes, qsizetype maxLine, qsizetype maxReply)
{
    SmtpReplyReader reader(maxLine, maxReply);
    Outcome outcome;
    for (QByteArrayView piece : bytes) {
        for (const SmtpReply &reply : reader.Feed(piece)) {
            Fuzz::check(reply.code >= 0 && reply.code <= 999, "a reply code has three digits");
            Fuzz::check(reply.text.size() <= maxReply && !reply.text.contains(QChar(0)),
                        "a reply's text is within the limit and holds no NUL");
            outcome.replies.append({reply.code, reply.text});
        }
        Fuzz::check(reader.Buffered() <= maxReply, "the bytes held stay within the reply limit");
        Fuzz::check(!reader.Failed() || reader.Buffered() == reader.Unfinished().size(),
                    "a refused reader holds no unfinished line");
    }
    outcome.failure = reader.Failure();
    outcome.unfinished = reader.Unfinished();
    outcome.buffered = reader.Buffered();
    return outcome;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const Fuzz::CutInput input = Fuzz::cut(data, size);
    const bool small = input.flags & 1;
    const qsizetype maxLine = small ? 64 : SmtpReplyReader::MaxLine;
    const qsizetype maxReply = small ? 256 : SmtpReplyReader::MaxReply;
    const Outcome cutUp = read(input.pieces, maxLine, maxReply);
    const Outcome whole = read({input.whole}, maxLine, maxReply);
    Fuzz::check(cutUp == whole, "the replies do not depend on how the bytes were cut");
    return 0;
}
