#include "MailText.h"

#include "EncodedWords.h"
#include "JisDecoder.h"
#include "MimeView.h"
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
    held_.clear();
    shownHeader_.clear();
    headerBytes_.clear();
    bodyCharset_.clear();
    headerBlock_ = true;
    active_ = true;
}

void MailText::Add(QByteArrayView data)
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
        if (headerBytes_.size() <= MaxHeldHeader)
            headerBytes_ += line;
        if (isEmptyLine(line)) {
            held_ += line;
            showHeld(held_.size());
            endHeader();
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

void MailText::endHeader()
{
    headerBlock_ = false;
    // A header block too long to hold is read as received text, as it is shown.
    if (headerBytes_.size() <= MaxHeldHeader)
        bodyCharset_ = DeclaredBodyCharset(headerBytes_);
    headerBytes_ = QByteArray();
}

void MailText::body(QByteArrayView lines)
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
