#include "ReplyHeader.h"

namespace {

bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t';
}

// "Name:" and any value, the name of printable ASCII other than the colon (RFC 5322 ftext).
bool isFieldLine(QStringView line)
{
    const qsizetype colon = line.indexOf(u':');
    if (colon <= 0)
        return false;
    for (QChar c : line.first(colon))
        if (c.unicode() < 0x21 || c.unicode() > 0x7E)
            return false;
    return true;
}

// Blanks and then text: a line of blanks alone would read as the end of the header to some readers.
bool isContinuationLine(QStringView line)
{
    if (line.isEmpty() || !isBlank(line.front()))
        return false;
    for (QChar c : line)
        if (!isBlank(c))
            return true;
    return false;
}

} // namespace

ReplyHeader SplitReplyHeader(const QString &text)
{
    ReplyHeader split;
    qsizetype start = 0;
    while (start < text.size()) {
        qsizetype end = start;
        while (end < text.size() && text[end] != u'\r' && text[end] != u'\n')
            ++end;
        const QStringView line = QStringView(text).sliced(start, end - start);
        qsizetype next = end;
        if (next < text.size())
            next += text[next] == u'\r' && next + 1 < text.size() && text[next + 1] == u'\n' ? 2 : 1;
        if (!isFieldLine(line) && !(isContinuationLine(line) && !split.lines.isEmpty())) {
            // The empty line that ends the header belongs to neither part.
            split.body = text.mid(line.isEmpty() ? next : start);
            return split;
        }
        split.lines += line;
        split.lines += QStringLiteral("\r\n");
        start = next;
    }
    return split;
}
