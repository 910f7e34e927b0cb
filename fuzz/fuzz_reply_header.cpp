// The header lines at the top of a handed-off reply, as the sending program
// reads them from Mail.Tmp, which the user may have edited in any way: nothing
// of the text is lost, every line taken as a header line is one, and the body
// never begins with a line the header could have continued.
#include "FuzzSupport.h"

#include "Codes.h"
#include "ReplyHeader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = Codes::fromSjis(Fuzz::bytes(data, size));
    const ReplyHeader split = SplitReplyHeader(text);

    const auto characters = [](QString t) { return t.remove(u'\r').remove(u'\n'); };
    Fuzz::check(characters(split.lines + split.body) == characters(text), "nothing of the text is lost");
    Fuzz::check(split.lines.isEmpty() || split.lines.endsWith(QStringLiteral("\r\n")), "the header lines end in CR LF");
    Fuzz::check(text.endsWith(split.body), "the body is the end of the text as it came");
    const QStringList lines = split.lines.split(QStringLiteral("\r\n"));
    for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
        const QString &line = lines[i];
        const auto blank = [](QChar c) { return c == u' ' || c == u'\t'; };
        const bool continued = i > 0 && !line.isEmpty() && blank(line[0]) && !std::all_of(line.begin(), line.end(), blank);
        const qsizetype colon = line.indexOf(u':');
        bool named = colon > 0;
        for (qsizetype j = 0; named && j < colon; ++j)
            named = line[j].unicode() > 0x20 && line[j].unicode() < 0x7F;
        Fuzz::check(named || continued, "every header line is shaped like one");
    }
    return 0;
}
