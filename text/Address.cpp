#include "Address.h"
#include "Trim.h"

QString ExtractAddress(const QString &field)
{
    // Every "@" outside quotes starts a new result, so only the last one decides:
    // find it first and take its address once, in time linear in the field.
    qsizetype at = -1;
    bool quoted = false;
    for (qsizetype i = 0; i < field.size(); ++i) {
        if (field[i] == u'"')
            quoted = !quoted;
        else if (field[i] == u'@' && !quoted)
            at = i;
    }
    if (at < 0)
        return QString();
    qsizetype begin = at;
    while (begin > 0 && !QStringView(u"\"(< ").contains(field[begin - 1]))
        --begin;
    qsizetype end = at + 1;
    while (end < field.size() && !QStringView(u"\")> ").contains(field[end]))
        ++end;
    return TrimSpaces(field.mid(begin, end - begin));
}

QString ExtractDisplayName(const QString &field)
{
    QString s = field;
    for (QChar &c : s)
        if (c == u'(' || c == u')' || c == u'<' || c == u'>')
            c = u' ';
    bool quoted = false;
    for (qsizetype i = 0; i < s.size(); ++i) {
        if (s[i] == u'"') {
            quoted = !quoted;
        } else if (s[i] == u'@' && !quoted) {
            s[i] = u' ';
            for (qsizetype k = i - 1; k >= 0 && s[k] != u'"' && s[k] != u' '; --k)
                s[k] = u' ';
            for (qsizetype k = i + 1; k < s.size() && s[k] != u'"' && s[k] != u' '; ++k)
                s[k] = u' ';
        }
    }
    return TrimSpaces(s);
}
