#include "SubjectRules.h"
#include "HandOffText.h"
#include "Trim.h"

QString CutML(const QString &subject)
{
    QString s = subject;
    for (;;) {
        const qsizetype open = s.indexOf(u'['), close = s.indexOf(u']');
        if (open < 0 || close < 0 || open > close)
            return TrimSpaces(s);
        s = TrimSpaces(s.remove(open, close - open + 1));
    }
}

QString CutRE(const QString &subject, bool interactive)
{
    QString s = TrimSpaces(subject);
    while (s.left(3).toUpper() == u"RE:")
        s = TrimSpaces(s.mid(3));
    return interactive ? s : QStringLiteral("Re: ") + s;
}

QString GetSpaceMade(const QString &text)
{
    return ArgumentValue(text);
}
