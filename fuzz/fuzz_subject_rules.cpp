// The subject rules of the sending program: list tags, reply prefixes, and the
// value reader of an argument.
#include "FuzzSupport.h"

#include "SubjectRules.h"

namespace {

// The rules as they read, one tag and one prefix at a time (quadratic, so only
// for the short inputs of the fuzzer): the one-pass rules must agree.
QString cutTagsOneByOne(const QString &subject)
{
    QString s = subject;
    for (;;) {
        const qsizetype open = s.indexOf(u'['), close = s.indexOf(u']');
        if (open < 0 || close < 0 || open > close)
            return TrimSpaces(s);
        s = TrimSpaces(s.remove(open, close - open + 1));
    }
}

QString cutPrefixesOneByOne(const QString &subject)
{
    QString s = TrimSpaces(subject);
    while (s.left(3).toUpper() == u"RE:")
        s = TrimSpaces(s.mid(3));
    return s;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString subject = QString::fromUtf8(Fuzz::bytes(data, size));
    const QString cut = CutML(subject);
    Fuzz::check(cut.size() <= subject.size(), "cutting tags never adds text");
    const QString bare = CutRE(subject, true);
    if (size <= 8192) {
        Fuzz::check(cut == cutTagsOneByOne(subject), "tags go as one at a time");
        Fuzz::check(bare == cutPrefixesOneByOne(subject), "prefixes go as one at a time");
    }
    Fuzz::check(CutRE(subject, false).startsWith(QStringLiteral("Re: ")), "a reply subject begins with \"Re: \"");
    GetSpaceMade(subject);
    return 0;
}
