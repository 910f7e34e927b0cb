#include "MailText.h"

#include "Codes.h"
#include "JisDecoder.h"
#include "LongLines.h"
#include "ModPOP3.h"

namespace {

// A header block longer than this is shown as far as it has come, folded lines
// or not: holding it would let one mail grow memory without limit.
constexpr qsizetype MaxHeldHeader = 256 * 1024;

bool isEmptyLine(QByteArrayView line) { return line == "\r\n" || line == "\n"; }
bool isContinued(QByteArrayView line) { return line.startsWith(' ') || line.startsWith('\t'); }

} // namespace

QString MailText::Decode(QByteArray &piece, ReceivedConverter &converter, bool headerLines)
{
    // The own decoder's Shift_JIS is never taken for another code: it runs on the
    // lines the converter reads as ISO-2022-JP, inside the conversion.
    QByteArray out = converter.Convert(piece, headerLines, ModPOP3::UseOwnDecoder ? &DecodeJis : nullptr);
    if (ModPOP3::UseOwnDecoder)
        DecodeJis(piece);  // the caller's piece as the own decoder leaves it
    if (out.contains('\0'))  // the search is much quicker than the replace's loop over every byte
        out.replace('\0', ' ');
    return Codes::fromSjis(out);
}

void MailText::Begin()
{
    converter_ = ReceivedConverter();
    unfinished_.clear();
    cutHead_.clear();
    cutting_ = false;
    held_.clear();
    shownHeader_.clear();
    headerBlock_ = true;
    active_ = true;
}

void MailText::Add(QByteArrayView data)
{
    while (!data.isEmpty()) {
        if (cutting_) {
            data = dropRestOfLine(data);
            continue;
        }
        const qsizetype at = longLineStart(data);
        if (at < 0) {
            addLines(data);
            return;
        }
        addLines(data.first(at));
        data = beginCut(data.sliced(at));
    }
}

qsizetype MailText::longLineStart(QByteArrayView data) const
{
    // A piece no longer than a shown line cannot hold one too long.
    if (unfinished_.size() + data.size() <= MaxShownLine + 1)
        return -1;
    for (qsizetype lineStart = 0;;) {
        const qsizetype lf = data.indexOf('\n', lineStart);
        const qsizetype carried = lineStart == 0 ? unfinished_.size() : 0;
        const qsizetype end = lf < 0 ? data.size() : lf;
        qsizetype length = carried + end - lineStart;
        // The CR of a line end is no part of the line; one still to come may be the last byte so far.
        if (lf >= 0 && length > 0 && (end > lineStart ? data[end - 1] : unfinished_.back()) == '\r')
            --length;
        if (length > MaxShownLine + (lf < 0 ? 1 : 0))
            return lineStart;
        if (lf < 0)
            return -1;
        lineStart = lf + 1;
    }
}

QByteArrayView MailText::beginCut(QByteArrayView line)
{
    // What is kept is enough to find the last character that ends within the limit.
    cutHead_ = std::exchange(unfinished_, QByteArray());
    const qsizetype taken = std::min(line.size(), MaxShownLine + 1 - cutHead_.size());
    cutHead_ += line.first(taken);
    cutLength_ = cutHead_.size();
    crLast_ = cutHead_.endsWith('\r');
    cutting_ = true;
    return line.sliced(taken);
}

QByteArrayView MailText::dropRestOfLine(QByteArrayView data)
{
    const qsizetype lf = data.indexOf('\n');
    const qsizetype taken = lf < 0 ? data.size() : lf;
    if (taken > 0) {
        cutLength_ += taken;
        crLast_ = data[taken - 1] == '\r';
    }
    if (lf < 0)
        return {};
    endCut(true);
    return data.sliced(lf + 1);
}

void MailText::endCut(bool lineEnded)
{
    cutting_ = false;
    const bool cr = lineEnded && crLast_;
    QByteArray kept = std::exchange(cutHead_, QByteArray());
    // The code is told from the kept bytes without a UTF-8 character cut short at their end.
    const InputCode code = converter_.NextLineCode(QByteArrayView(kept).first(LineCutPoint(kept, InputCode::Utf8)));
    const qsizetype cut = LineCutPoint(kept, code);
    kept.truncate(cut);
    const QString text = Decode(kept, converter_, headerBlock_) + LeftOutMarker(cutLength_ - (cr ? 1 : 0) - cut)
                         + (lineEnded ? (cr ? QStringLiteral("\r\n") : QStringLiteral("\n")) : QString());
    if (!headerBlock_) {
        sink_->AppendBody(text);
        return;
    }
    // The lines held before it are shown first; the cut line is not held.
    showHeld(held_.size());
    shownHeader_ += text;
    sink_->AppendBody(text);
    sink_->ListHeaderLines(text);
}

void MailText::addLines(QByteArrayView data)
{
    // Only the new data is searched, so a long line in many pieces costs no rescans.
    const qsizetype lastLineEnd = data.lastIndexOf('\n');
    if (lastLineEnd < 0) {
        unfinished_ += data;
        return;
    }
    const QByteArray lines = unfinished_ + data.first(lastLineEnd + 1).toByteArray();
    unfinished_ = data.sliced(lastLineEnd + 1).toByteArray();
    if (headerBlock_)
        header(lines);
    else
        body(lines);
}

void MailText::End()
{
    if (!active_)
        return;
    active_ = false;
    if (cutting_)
        endCut(false);
    const QByteArray rest = std::exchange(unfinished_, QByteArray());
    if (headerBlock_) {
        held_ += rest;
        showHeld(held_.size());
        sink_->ListHeaderLines(QStringLiteral("\r\n"));  // the header block ends with the answer
        headerBlock_ = false;
    } else if (!rest.isEmpty()) {
        body(rest);
    }
}

void MailText::header(QByteArrayView lines)
{
    qsizetype complete = 0;  // held_ up to here is whole header lines
    for (qsizetype pos = 0; pos < lines.size();) {
        const qsizetype end = lines.indexOf('\n', pos) + 1;
        const QByteArrayView line = lines.sliced(pos, end - pos);
        pos = end;
        if (isEmptyLine(line)) {
            held_ += line;
            showHeld(held_.size());
            headerBlock_ = false;
            body(lines.sliced(pos));
            return;
        }
        if (!isContinued(line))
            complete = held_.size();
        held_ += line;
    }
    if (held_.size() > MaxHeldHeader)
        complete = held_.size();
    showHeld(complete);
}

void MailText::showHeld(qsizetype size)
{
    if (size == 0)
        return;
    QByteArray lines = held_.left(size);
    held_.remove(0, size);
    const QString text = Decode(lines, converter_, true);
    shownHeader_ += text;
    sink_->AppendBody(text);
    sink_->ListHeaderLines(text);
}

void MailText::body(QByteArrayView lines)
{
    if (lines.isEmpty())
        return;
    QByteArray piece = lines.toByteArray();
    sink_->AppendBody(Decode(piece, converter_, false));
}
