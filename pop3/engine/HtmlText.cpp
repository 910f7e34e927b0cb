/*
 * Turns HTML into plain text with CR LF line ends in one pass from left to right. HtmlToText tells
 * references, comments, tags and text apart and feeds characters and line breaks to a TextOut,
 * which alone decides about blanks and empty lines. Tags produce no text of their own; they only
 * break lines, separate cells, switch pre mode or skip content. Malformed input does not stop the
 * pass: an unknown reference stays as typed, and an unclosed comment or tag drops the rest.
 */
#include "HtmlText.h"

#include <QHash>

namespace {

bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'\f';
}

// Elements after or before which a browser starts a new line.
bool breaksLine(QStringView name)
{
    static const QStringView names[] = {u"p", u"div", u"tr", u"li", u"h1", u"h2", u"h3", u"h4", u"h5",
                                        u"h6", u"table", u"blockquote", u"hr", u"ul", u"ol", u"pre", u"dt", u"dd",
                                        u"section", u"article", u"header", u"footer", u"center"};
    for (QStringView n : names)
        if (name.compare(n, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// Names are looked up in lower case, so "&AMP;" works too. An unknown name gives an empty string,
// which the caller takes as no reference.
QString namedEntity(QStringView name)
{
    static const QHash<QString, QString> entities = {
        {u"amp"_qs, u"&"_qs}, {u"lt"_qs, u"<"_qs}, {u"gt"_qs, u">"_qs}, {u"quot"_qs, u"\""_qs},
        {u"apos"_qs, u"'"_qs}, {u"nbsp"_qs, u" "_qs}, {u"copy"_qs, u"©"_qs}, {u"reg"_qs, u"®"_qs},
        {u"yen"_qs, u"¥"_qs}, {u"hellip"_qs, u"…"_qs}, {u"mdash"_qs, u"—"_qs}, {u"ndash"_qs, u"–"_qs},
        {u"laquo"_qs, u"«"_qs}, {u"raquo"_qs, u"»"_qs}, {u"middot"_qs, u"·"_qs}, {u"times"_qs, u"×"_qs},
        {u"trade"_qs, u"™"_qs}, {u"lsquo"_qs, u"‘"_qs}, {u"rsquo"_qs, u"’"_qs}, {u"ldquo"_qs, u"“"_qs},
        {u"rdquo"_qs, u"”"_qs}, {u"bull"_qs, u"•"_qs}, {u"euro"_qs, u"€"_qs}};
    return entities.value(name.toString().toLower());
}

// The character reference at `pos` ("&...;"); `length` is set to what it spans.
QString reference(QStringView html, qsizetype pos, qsizetype *length)
{
    // The search for the semicolon is limited to 12 characters including the ampersand, so a lone
    // "&" in running text costs little. A blank, "<" or another "&" ends it sooner.
    const qsizetype limit = std::min<qsizetype>(html.size(), pos + 12);
    qsizetype end = pos + 1;
    while (end < limit && html[end] != u';' && !isBlank(html[end]) && html[end] != u'&' && html[end] != u'<')
        ++end;
    if (end >= limit || html[end] != u';')
        return QString();
    // For "&amp;" at 0, end is 4, the body is "amp" and length becomes 5. The caller uses length
    // only when the result is not empty.
    const QStringView body = html.sliced(pos + 1, end - pos - 1);
    *length = end - pos + 1;
    if (body.startsWith(u'#')) {
        bool ok = false;
        const bool hex = body.size() > 1 && (body[1] == u'x' || body[1] == u'X');
        // "#x41" is read from its third character as hexadecimal 41, which is 65 and gives "A";
        // "#65" is read from its second as decimal.
        const uint code = body.sliced(hex ? 2 : 1).toUInt(&ok, hex ? 16 : 10);
        // Zero, surrogate halves and values above the Unicode range are no characters, so such a
        // reference stays in the text as typed.
        if (!ok || code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return QString();
        const char32_t c = code;
        return QString::fromUcs4(&c, 1);
    }
    return namedEntity(body);
}

// Collects one line at a time and moves it to out_ when it ends. A blank is only noted at first
// and written when a visible character follows, so runs shrink to one space and lines neither
// start nor end with one.
class TextOut {
public:
    void text(QChar c, bool pre)
    {
        if (!pre && isBlank(c)) {
            pendingBlank_ = true;
            return;
        }
        // In pre text the LF alone makes the break, so a CR LF pair does not count twice.
        if (pre && c == u'\r')
            return;
        if (pre && c == u'\n') {
            lineEnd();
            return;
        }
        if (pendingBlank_ && !line_.isEmpty())
            line_ += u' ';
        pendingBlank_ = false;
        line_ += c;
    }
    void text(const QString &s, bool pre)
    {
        for (QChar c : s)
            text(c, pre);
    }
    // A block begins or ends: the text goes on at the start of a line.
    void block()
    {
        // Nested blocks open and close without text between them; the test keeps them from piling
        // up empty lines.
        if (!line_.trimmed().isEmpty())
            lineEnd();
    }
    // A line break of its own (br, the end of a paragraph): an empty line when
    // the line is empty already.
    void lineEnd()
    {
        // With "a", three br tags and "b", the first ends the line of "a", the second adds one
        // empty line and the third adds nothing because lastEmpty_ is set.
        const QString trimmed = line_.trimmed();
        if (trimmed.isEmpty()) {
            // At most one empty line in a row, and none at the start.
            if (!out_.isEmpty() && !lastEmpty_) {
                out_ += u"\r\n"_qs;
                lastEmpty_ = true;
            }
        } else {
            out_ += trimmed + u"\r\n"_qs;
            lastEmpty_ = false;
        }
        line_.clear();
        pendingBlank_ = false;
    }
    // Flushes the last line, which may have no closing tag, then removes empty lines at the end.
    // Text that is not empty ends with exactly one CR LF.
    QString finish()
    {
        if (!line_.trimmed().isEmpty())
            lineEnd();
        while (out_.endsWith(u"\r\n\r\n"_qs))
            out_.chop(2);
        return out_;
    }

private:
    QString out_, line_;
    bool pendingBlank_ = false;
    bool lastEmpty_ = false;
};

} // namespace

QString HtmlToText(QStringView html)
{
    TextOut out;
    bool pre = false;
    qsizetype i = 0;
    const qsizetype n = html.size();
    while (i < n) {
        const QChar c = html[i];
        if (c == u'&') {
            qsizetype length = 0;
            const QString r = reference(html, i, &length);
            if (!r.isEmpty()) {
                // Passing true for pre keeps a referenced blank from being folded, so two "&#160;"
                // in a row give two plain spaces. A decoded "<" goes straight to the output and is
                // not read as a tag.
                out.text(r == u"\u00A0"_qs ? u" "_qs : r, true);
                i += length;
                continue;
            }
            out.text(c, pre);
            ++i;
            continue;
        }
        if (c != u'<') {
            out.text(c, pre);
            ++i;
            continue;
        }
        if (html.sliced(i).startsWith(u"<!--")) {
            const qsizetype end = html.indexOf(u"-->", i + 4);
            i = end < 0 ? n : end + 3;
            continue;
        }
        const qsizetype close = html.indexOf(u'>', i + 1);
        if (close < 0)
            break;  // an unfinished tag at the very end shows nothing
        QStringView tag = html.sliced(i + 1, close - i - 1);
        i = close + 1;
        const bool closing = tag.startsWith(u'/');
        if (closing)
            tag = tag.sliced(1);
        qsizetype nameEnd = 0;
        // The name ends at the first character that is neither letter nor digit, so "br/" gives
        // "br" and "p class=x" gives "p". A doctype gives an empty name and has no effect.
        while (nameEnd < tag.size() && (tag[nameEnd].isLetterOrNumber()))
            ++nameEnd;
        const QStringView name = tag.first(nameEnd);
        if (!closing && (name.compare(u"script", Qt::CaseInsensitive) == 0
                         || name.compare(u"style", Qt::CaseInsensitive) == 0
                         || name.compare(u"title", Qt::CaseInsensitive) == 0)) {
            // The content is skipped as a whole, since a script may hold "<" and "&" that are no
            // markup. The position is set on the closing tag, which the loop then reads as an
            // ordinary tag; without one, the rest is dropped.
            const QString end = u"</"_qs + name.toString();
            const qsizetype at = html.indexOf(end, i, Qt::CaseInsensitive);
            i = at < 0 ? n : at;
            continue;
        }
        // A plain switch without a depth count: the first closing pre ends the mode. The tag still
        // breaks the line below.
        if (name.compare(u"pre", Qt::CaseInsensitive) == 0)
            pre = !closing;
        if (name.compare(u"br", Qt::CaseInsensitive) == 0) {
            out.lineEnd();
        } else if (breaksLine(name)) {
            out.block();
            // The block call has ended the text line, so the extra line end leaves an empty line:
            // two paragraphs "a" and "b" come out with one between them. The digit test takes in
            // h1 to h6 but not hr.
            const bool paragraph = name.compare(u"p", Qt::CaseInsensitive) == 0
                                   || (name.size() == 2 && name[0].toLower() == u'h' && name[1].isDigit());
            if (paragraph && closing)
                out.lineEnd();
        } else if (name.compare(u"td", Qt::CaseInsensitive) == 0 || name.compare(u"th", Qt::CaseInsensitive) == 0) {
            // The blank keeps neighbouring cells apart, so "a" and "b" become "a b". After the
            // last cell it is dropped when the row ends.
            if (closing)
                out.text(u' ', false);
        }
    }
    return out.finish();
}
