/*
 * Packs the values of a HandOffArguments into one line of text and takes them out again. Writing
 * passes each value through escaped, which leaves no key text and no double quote inside it;
 * reading first cuts a value out at its key and undoes the escapes last. Both directions must
 * change together: each code that escaped writes has to be one that unescaped knows. JoinArguments
 * rebuilds such a line from separate program arguments.
 */
#include "HandOffText.h"

#include "Trim.h"

namespace {

const QString FromKey = QStringLiteral("-FROM:");
const QString ToKey = QStringLiteral("-TO:");
const QString FromNameKey = QStringLiteral("-FROMNAME:");
const QString ToNameKey = QStringLiteral("-TONAME:");
const QString SubjectKey = QStringLiteral("-SUBJECT:");

bool keyStartsAt(const QString &text, qsizetype i)
{
    const QStringView rest = QStringView(text).mid(i);
    for (const QString *key : {&FromKey, &ToKey, &FromNameKey, &ToNameKey, &SubjectKey})
        if (rest.startsWith(*key))
            return true;
    return false;
}

enum class Blanks { Kept, Escaped, EscapedAtEnd };

// "%" is escaped too, so a value that already looks like a code reads back unchanged: "5%20 -TO:x"
// becomes "5%2520 %2DTO:x" with Blanks::Kept.
QString escaped(const QString &value, Blanks blanks)
{
    // Ends as the index where the closing run of blanks begins. ReadArgumentText trims the whole
    // text, so a blank that ends the subject, the last value, has to travel as "%20".
    qsizetype trailingBlanks = value.size();
    while (trailingBlanks > 0 && value[trailingBlanks - 1] == u' ')
        --trailingBlanks;
    QString out;
    out.reserve(value.size() + 8);
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value[i];
        if (c == u'%')
            out += QStringLiteral("%25");
        else if (c == u'"')
            out += QStringLiteral("%22");
        else if (c == u'\r')
            out += QStringLiteral("%0D");
        else if (c == u'\n')
            out += QStringLiteral("%0A");
        else if (c == QChar(0))
            out += QStringLiteral("%00");
        else if (c == u' ' && (blanks == Blanks::Escaped || (blanks == Blanks::EscapedAtEnd && i >= trailingBlanks)))
            out += QStringLiteral("%20");
        else if (c == u'-' && keyStartsAt(value, i))
            out += QStringLiteral("%2D");
        else
            out += c;
    }
    return out;
}

QString unescaped(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        // One pass, with i moved past each code: "%2520" gives "%20", not a blank. A "%" with
        // fewer than two characters after it is copied.
        if (text[i] == u'%' && i + 2 < text.size()) {
            const QStringView code = QStringView(text).mid(i + 1, 2);
            // An unknown code gives "%" as a marker, which the next test tells from a real "25".
            // So "%41" and the small-letter "%2d" stay as they are.
            const QChar c = code == u"25" ? QChar(u'%') : code == u"22" ? QChar(u'"') : code == u"2D" ? QChar(u'-')
                          : code == u"20" ? QChar(u' ') : code == u"0D" ? QChar(u'\r') : code == u"0A" ? QChar(u'\n')
                          : code == u"00" ? QChar(0) : QChar(u'%');
            if (c != u'%' || code == u"25") {
                out += c;
                i += 2;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

} // namespace

// A double quote that is never closed makes the value run to the end of the text.
QString ArgumentValue(const QString &text)
{
    QString value;
    bool quoted = false;
    for (QChar c : text) {
        if (c == u'"')
            quoted = !quoted;
        else if (c == u' ' && !quoted)
            break;
        value.append(c);
    }
    return TrimSpaces(value);
}

QString WithoutSurroundingQuotes(const QString &name)
{
    if (name.size() >= 2 && name.startsWith(u'"') && name.endsWith(u'"'))
        return name.mid(1, name.size() - 2);
    return name;
}

QString WriteArgumentText(const HandOffArguments &v)
{
    QString text = FromKey + escaped(v.fromAddress, Blanks::Escaped) + u' ' + ToKey
                   + escaped(v.toAddress, Blanks::Escaped);
    if (!v.fromName.isEmpty())
        text += u' ' + FromNameKey + u'"' + escaped(v.fromName, Blanks::Kept) + u'"';
    if (!v.toName.isEmpty())
        text += u' ' + ToNameKey + u'"' + escaped(v.toName, Blanks::Kept) + u'"';
    return text + u' ' + SubjectKey + escaped(v.subject, Blanks::EscapedAtEnd);
}

HandOffArguments ReadArgumentText(const QString &text)
{
    const QString t = TrimSpaces(text);
    HandOffArguments v;
    const auto after = [&](const QString &key, bool *found = nullptr) {
        const qsizetype p = t.indexOf(key);
        if (found)
            *found = p >= 0;
        return p < 0 ? QString() : t.mid(p + key.size());
    };
    v.toAddress = unescaped(ArgumentValue(after(ToKey, &v.hasTo)));
    v.fromAddress = unescaped(ArgumentValue(after(FromKey, &v.hasFrom)));
    // The surrounding quotes come off before the escapes are undone, so quotes that belong to the
    // name itself, written as "%22", are kept.
    v.fromName = unescaped(WithoutSurroundingQuotes(ArgumentValue(after(FromNameKey))));
    v.toName = unescaped(WithoutSurroundingQuotes(ArgumentValue(after(ToNameKey))));
    v.subject = unescaped(after(SubjectKey, &v.hasSubject));
    return v;
}

QString JoinArguments(const QStringList &arguments)
{
    QStringList parts;
    for (const QString &argument : arguments) {
        QString part = argument;
        for (const QString *key : {&FromNameKey, &ToNameKey}) {
            if (!argument.startsWith(*key))
                continue;
            const QString value = argument.mid(key->size());
            // Another key inside the value means that the argument is a longer argument text, not
            // a lone name; quotes around it would swallow the fields that follow.
            bool otherKey = false;
            for (qsizetype i = 0; i < value.size() && !otherKey; ++i)
                otherKey = value[i] == u'-' && keyStartsAt(value, i);
            // Without the quotes, ReadArgumentText would cut "-FROMNAME:Sales Desk" down to
            // "Sales".
            if (value.contains(u' ') && !value.contains(u'"') && !otherKey)
                part = *key + u'"' + value + u'"';
        }
        parts << part;
    }
    return parts.join(u' ');
}
