#include "MailText.h"

#include "EncodedWords.h"
#include "JisDecoder.h"
#include "LongLines.h"
#include "MimeView.h"
#include "ModPOP3.h"

namespace {

// A header block longer than this is shown as far as it has come, folded lines
// or not: holding it would let one mail grow memory without limit.
constexpr qsizetype MaxHeldHeader = 256 * 1024;
// Multiparts nested deeper than this are read as the rest of their part.
constexpr qsizetype MaxBoundaries = 32;

bool isEmptyLine(QByteArrayView line) { return line == "\r\n" || line == "\n"; }
bool isContinued(QByteArrayView line) { return line.startsWith(' ') || line.startsWith('\t'); }

} // namespace

QString MailText::Decode(QByteArray &piece, ReceivedConverter &converter, bool headerLines)
{
    // The own decoder's Shift_JIS is never taken for another code: it runs on the
    // lines the converter reads as ISO-2022-JP, inside the conversion.
    QString out = converter.ConvertText(piece, headerLines, ModPOP3::UseOwnDecoder ? &DecodeJis : nullptr);
    if (ModPOP3::UseOwnDecoder)
        DecodeJis(piece);  // the caller's piece as the own decoder leaves it
    if (out.contains(QChar(0)))  // the search is much quicker than the replace's loop over every character
        out.replace(QChar(0), u' ');
    return out;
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
    blockHeader_.clear();
    blockTooLong_ = false;
    boundaries_.clear();
    partHeader_ = false;
    bodyCharset_.clear();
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
    // A body in a declared charset is cut and read by it; other text by the code
    // told from the kept bytes without a UTF-8 character cut short at their end.
    const bool declared = !headerBlock_ && !bodyCharset_.isEmpty();
    const InputCode code = declared ? CharsetLineCode(bodyCharset_, kept)
                                    : converter_.NextLineCode(QByteArrayView(kept).first(LineCutPoint(kept, InputCode::Utf8)));
    const qsizetype cut = LineCutPoint(kept, code);
    kept.truncate(cut);
    QString shown;
    if (!declared || !CharsetToText(bodyCharset_, kept, &shown))
        shown = Decode(kept, converter_, headerBlock_);
    const QString text = shown + LeftOutMarker(cutLength_ - (cr ? 1 : 0) - cut)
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
        keepHeaderLine(line);
        if (isEmptyLine(line)) {
            held_ += line;
            showHeld(held_.size());
            headerBlock_ = false;
            declare();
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

void MailText::keepHeaderLine(QByteArrayView line)
{
    if (blockHeader_.size() + line.size() <= MaxHeldHeader)
        blockHeader_ += line;
    else
        blockTooLong_ = true;
}

void MailText::declare()
{
    // A header block too long to hold declares nothing: its text is recognised
    // as received text, as it is shown.
    const QByteArray block = std::exchange(blockHeader_, QByteArray());
    if (std::exchange(blockTooLong_, false))
        return;
    // The mail's own header: a mail of one text part sent as lines is read by its charset.
    if (!partHeader_)
        bodyCharset_ = DeclaredBodyCharset(block);
    const DeclaredContent declared = ReadDeclaredContent(block);
    converter_.DeclareShiftJis(IsShiftJisCharset(declared.charset));
    const QByteArray boundary = "--" + declared.boundary;
    if (!declared.boundary.isEmpty() && boundaries_.size() < MaxBoundaries && !boundaries_.contains(boundary))
        boundaries_.append(boundary);
}

bool MailText::isBoundaryLine(QByteArrayView line, bool *closing) const
{
    if (!line.startsWith("--"))
        return false;
    for (const QByteArray &boundary : boundaries_) {
        if (!line.startsWith(boundary))
            continue;
        // RFC 2046 5.1.1: the boundary, "--" on the closing one, then blanks.
        QByteArrayView rest = line.sliced(boundary.size());
        *closing = rest.startsWith("--");
        if (*closing)
            rest = rest.sliced(2);
        if (rest.trimmed().isEmpty())
            return true;
    }
    return false;
}

void MailText::body(QByteArrayView lines)
{
    if (boundaries_.isEmpty()) {
        showBody(lines);
        return;
    }
    // A part's header block and its content are read apart: the declaration
    // changes at the lines between them.
    qsizetype shown = 0;
    for (qsizetype pos = 0; pos < lines.size();) {
        const qsizetype lf = lines.indexOf('\n', pos);
        const qsizetype end = lf < 0 ? lines.size() : lf + 1;
        const QByteArrayView line = lines.sliced(pos, end - pos);
        bool closing = false;
        if (partHeader_) {
            keepHeaderLine(line);
            if (isEmptyLine(line)) {
                showBody(lines.sliced(shown, end - shown));
                shown = end;
                declare();
                partHeader_ = false;
            }
        } else if (isBoundaryLine(line, &closing)) {
            showBody(lines.sliced(shown, pos - shown));
            shown = pos;
            converter_.DeclareShiftJis(false);
            partHeader_ = !closing;
            blockHeader_.clear();
            blockTooLong_ = false;
        }
        pos = end;
    }
    showBody(lines.sliced(shown));
}

void MailText::showBody(QByteArrayView lines)
{
    if (lines.isEmpty())
        return;
    QString text;
    if (!bodyCharset_.isEmpty() && CharsetToText(bodyCharset_, lines, &text)) {
        // Encoded-words read as in any received text.
        text = DecodeEncodedWordsInText(text, false);
        if (text.contains(QChar(0)))
            text.replace(QChar(0), u' ');
        sink_->AppendBody(text);
        return;
    }
    QByteArray piece = lines.toByteArray();
    sink_->AppendBody(Decode(piece, converter_, false));
}
