#include "Address.h"
#include "Trim.h"

QString ExtractAddress(const QString &field)
{
    QString result;
    bool quoted = false;
    for (qsizetype i = 0; i < field.size(); ++i) {
        const QChar c = field[i];
        if (c == u'"') {
            quoted = !quoted;
        } else if (c == u'@' && !quoted) {
            qsizetype begin = i;
            while (begin > 0 && !QStringView(u"\"(< ").contains(field[begin - 1]))
                --begin;
            qsizetype end = i + 1;
            while (end < field.size() && !QStringView(u"\")> ").contains(field[end]))
                ++end;
            result = field.mid(begin, end - begin);
        }
    }
    return TrimSpaces(result);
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
