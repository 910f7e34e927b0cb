// POP3 answers gathered from bytes cut where the input says and from the same
// bytes whole: the same pieces and the same refusal either way, each within the
// limits of the reader. The first byte's high bits choose whether the first answer
// may open a multi-line answer (as after LIST, TOP or RETR) and small limits.
#include "FuzzSupport.h"

#include "Pop3AnswerReader.h"

namespace {

struct Limits {
    qsizetype statusLine, mailLine, answer;
};

struct Outcome {
    QList<Pop3AnswerReader::Piece> pieces;  // consecutive Data pieces joined: where they part depends on the cut
    QString failure;
    qsizetype buffered = 0;
    bool inAnswer = false;
    bool operator==(const Outcome &) const = default;
};

Outcome read(const QList<QByteArrayView> &bytes, const Limits &limits, bool multiLine)
{
    Pop3AnswerReader reader(limits.statusLine, limits.mailLine, limits.answer);
    reader.ExpectMultiLine(multiLine);
    Outcome outcome;
    qsizetype answerData = 0;
    for (QByteArrayView piece : bytes) {
        for (Pop3AnswerReader::Piece &got : reader.Feed(piece)) {
            switch (got.kind) {
            case Pop3AnswerReader::Piece::Answer:
            case Pop3AnswerReader::Piece::Status:
                Fuzz::check(got.bytes.size() <= limits.statusLine && got.bytes.endsWith('\n'),
                            "a status line is one whole line within its limit");
                Fuzz::check(got.kind == Pop3AnswerReader::Piece::Answer || Pop3AnswerReader::IsPositiveStatus(got.bytes),
                            "only a positive status opens a multi-line answer");
                answerData = 0;
                break;
            case Pop3AnswerReader::Piece::Data:
                // A line past StreamLineFrom goes on as it comes; the reader then holds nothing of it.
                Fuzz::check(!got.bytes.isEmpty() && (got.bytes.endsWith('\n') || reader.Buffered() == 0),
                            "data comes in whole lines, or as far as a long line came");
                answerData += got.bytes.size();
                Fuzz::check(answerData <= limits.answer, "a multi-line answer stays within its limit");
                break;
            case Pop3AnswerReader::Piece::End:
                Fuzz::check(got.bytes.isEmpty(), "the end of an answer carries no bytes");
                break;
            }
            if (got.kind == Pop3AnswerReader::Piece::Data && !outcome.pieces.isEmpty()
                && outcome.pieces.last().kind == Pop3AnswerReader::Piece::Data)
                outcome.pieces.last().bytes += got.bytes;
            else
                outcome.pieces.append(std::move(got));
        }
        Fuzz::check(reader.Buffered() <= std::max(limits.statusLine, limits.mailLine),
                    "the bytes held back stay within the line limit");
        Fuzz::check(reader.Failed() || reader.Buffered() <= (reader.InAnswer() ? limits.mailLine : limits.statusLine),
                    "the unfinished line held back stays within the limit of its kind");
    }
    outcome.failure = reader.Failure();
    outcome.buffered = reader.Buffered();
    outcome.inAnswer = reader.InAnswer();
    return outcome;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const Fuzz::CutInput input = Fuzz::cut(data, size);
    const bool multiLine = input.flags & 1;
    const Limits limits = input.flags & 2 ? Limits{64, 128, 1024}
                                          : Limits{Pop3AnswerReader::MaxStatusLine, Pop3AnswerReader::MaxMailLine,
                                                   Pop3AnswerReader::MaxAnswer};
    const Outcome cutUp = read(input.pieces, limits, multiLine);
    const Outcome whole = read({input.whole}, limits, multiLine);
    Fuzz::check(cutUp == whole, "the answers do not depend on how the bytes were cut");
    return 0;
}
