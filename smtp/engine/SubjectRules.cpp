#include "SubjectRules.h"
#include "HandOffText.h"
#include "Trim.h"

QString CutML(const QString &subject)
{
    // One tag at a time, as the rule reads, but in one pass: the text kept in
    // front of a removed tag holds no bracket, so the next search starts
    // behind the tag, and only the front of the whole text is ever trimmed.
    const QString s = TrimSpaces(subject);
    QString kept;
    bool keptText = false;  // anything but spaces kept so far
    qsizetype from = 0;
    for (;;) {
        const qsizetype open = s.indexOf(u'[', from), close = s.indexOf(u']', from);
        if (open < 0 || close < 0 || open > close)
            return TrimSpaces(kept + s.mid(from));
        const QStringView front = QStringView(s).sliced(from, open - from);
        keptText = keptText || !TrimSpaces(front.toString()).isEmpty();
        kept += front;
        from = close + 1;
        if (!keptText) {
            kept.clear();
            while (from < s.size() && s[from] == u' ')
                ++from;
        }
    }
}

QString CutRE(const QString &subject, bool interactive)
{
    const QString s = TrimSpaces(subject);
    const auto prefixAt = [&](qsizetype i) {
        return i + 3 <= s.size() && (s[i] == u'R' || s[i] == u'r') && (s[i + 1] == u'E' || s[i + 1] == u'e')
            && s[i + 2] == u':';
    };
    qsizetype from = 0;
    while (prefixAt(from)) {
        from += 3;
        while (from < s.size() && s[from] == u' ')
            ++from;
    }
    const QString rest = TrimSpaces(s.mid(from));
    return interactive ? rest : QStringLiteral("Re: ") + rest;
}

QString GetSpaceMade(const QString &text)
{
    return ArgumentValue(text);
}
