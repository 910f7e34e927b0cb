// The line gathering of both protocols, fed in pieces cut where the input says
// and fed whole: the same lines, each whole and within the limit, either way.
#include "FuzzSupport.h"

#include "LineBuffer.h"

namespace {

struct Outcome {
    QList<QByteArray> lines;
    bool tooLong = false;
    qsizetype buffered = 0;  // the unfinished rest; 0 once a line is refused (how much of it had come depends on the cut)
    bool operator==(const Outcome &) const = default;
};

// Takes every whole line after each piece, as the socket control does, until a line is refused.
Outcome gather(const QList<QByteArrayView> &pieces, qsizetype maxLine)
{
    LineBuffer buffer(maxLine);
    Outcome outcome;
    for (QByteArrayView piece : pieces) {
        buffer.Append(piece);
        for (;;) {
            QByteArrayView line;
            const LineBuffer::Take took = buffer.TakeLine(&line);
            if (took == LineBuffer::Take::NeedMore)
                break;
            if (took == LineBuffer::Take::TooLong) {
                outcome.tooLong = true;
                return outcome;
            }
            Fuzz::check(line.size() <= maxLine && line.endsWith('\n') && !line.chopped(1).contains('\n'),
                        "a line is one whole line within the limit");
            outcome.lines.append(line.toByteArray());
        }
        Fuzz::check(buffer.Buffered() <= maxLine, "an unfinished line held back stays within the limit");
    }
    outcome.buffered = buffer.Buffered();
    return outcome;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const Fuzz::CutInput input = Fuzz::cut(data, size);
    const qsizetype maxLine = input.flags == 0 ? 4096 : qsizetype(input.flags) * 4;
    const Outcome cutUp = gather(input.pieces, maxLine);
    const Outcome whole = gather({input.whole}, maxLine);
    Fuzz::check(cutUp == whole, "the lines do not depend on how the bytes were cut");
    if (!whole.tooLong) {
        QByteArray joined;
        for (const QByteArray &line : whole.lines)
            joined += line;
        Fuzz::check(joined.size() + whole.buffered == input.whole.size() && input.whole.startsWith(joined),
                    "the lines and the rest held back are the bytes fed, in order");
    }
    return 0;
}
