/*
 * Walks the text once, copying characters while it counts open <param> and <nofill> commands. Line
 * ends outside <nofill> are only counted, and are written when the next character shows how many
 * came together.
 */
#include "EnrichedText.h"

namespace {

// A command's name is at most 60 characters; a "<" without a ">" so near is text.
constexpr qsizetype MaxCommand = 62;

} // namespace

QString EnrichedToText(QStringView enriched)
{
    QString out;
    out.reserve(enriched.size());
    int params = 0;
    int nofill = 0;
    qsizetype lineEnds = 0;  // line ends outside <nofill> not yet written
    // One pending end gives a blank, so "a\nb" becomes "a b"; two give one CR LF and three give
    // two.
    auto flush = [&] {
        if (lineEnds == 1)
            out += u' ';
        for (qsizetype k = 1; k < lineEnds; ++k)
            out += u"\r\n"_qs;
        lineEnds = 0;
    };
    auto write = [&](QChar c) {
        flush();
        out += c;
    };
    const qsizetype n = enriched.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = enriched[i];
        // Tested before the command search, so "<<param>" comes out as the text "<param>" and
        // opens nothing.
        if (c == u'<' && i + 1 < n && enriched[i + 1] == u'<') {
            if (params == 0)
                write(u'<');
            ++i;
            continue;
        }
        if (c == u'<') {
            qsizetype close = -1;
            // The last place looked at is i + 61, which leaves 60 characters between the brackets.
            for (qsizetype j = i + 1; j < std::min(n, i + MaxCommand); ++j)
                if (enriched[j] == u'>') {
                    close = j;
                    break;
                }
            if (close >= 0) {
                QStringView name = enriched.sliced(i + 1, close - i - 1);
                const bool ends = name.startsWith(u'/');
                if (ends)
                    name = name.sliced(1);
                int *depth = name.compare(u"param", Qt::CaseInsensitive) == 0    ? &params
                             : name.compare(u"nofill", Qt::CaseInsensitive) == 0 ? &nofill
                                                                                 : nullptr;
                // The floor of 0 keeps a stray closing command from cancelling a later opening
                // one.
                if (depth)
                    *depth = ends ? std::max(0, *depth - 1) : *depth + 1;
                i = close;
                continue;
            }
        }
        if (params > 0 || c == u'\r')
            continue;
        if (c == u'\n') {
            if (nofill > 0) {
                flush();
                out += u"\r\n"_qs;
            } else {
                ++lineEnds;
            }
            continue;
        }
        write(c);
    }
    // A single end left over adds no blank here; the step below closes the last line instead.
    for (qsizetype k = 1; k < lineEnds; ++k)
        out += u"\r\n"_qs;
    if (!out.isEmpty() && !out.endsWith(u"\r\n"_qs))
        out += u"\r\n"_qs;
    return out;
}
