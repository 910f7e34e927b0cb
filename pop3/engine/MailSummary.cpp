#include "MailSummary.h"

#include "Address.h"
#include "KanjiConverter.h"
#include "MailText.h"

#include <QLocale>

#include <array>

namespace {

// The value of a header line (its text after the colon), unfolded: the line
// ends of continuation lines are dropped, their white space stays.
QByteArray unfoldedValue(const QByteArray &header, qsizetype valueStart)
{
    QByteArray value;
    qsizetype at = valueStart;
    for (;;) {
        qsizetype end = header.indexOf('\n', at);
        if (end < 0)
            end = header.size();
        qsizetype contentEnd = end;
        if (contentEnd > at && header[contentEnd - 1] == '\r')
            --contentEnd;
        value += QByteArrayView(header).sliced(at, contentEnd - at);
        at = end + 1;
        if (at >= header.size() || (header[at] != ' ' && header[at] != '\t'))
            return value;
    }
}

QString decoded(QByteArray value)
{
    ReceivedConverter converter;
    value += "\r\n";
    return MailText::Decode(value, converter, true).trimmed();
}

QString senderOf(const QString &from)
{
    QString name = ExtractDisplayName(from);
    if (name.size() >= 2 && name.startsWith(u'"') && name.endsWith(u'"'))
        name = name.mid(1, name.size() - 2).trimmed();
    if (!name.isEmpty())
        return name;
    const QString address = ExtractAddress(from);
    return address.isEmpty() ? from : address;
}

// The words of a date, comments and punctuation between fields left out.
QList<QStringView> dateWords(QStringView text)
{
    QList<QStringView> words;
    int depth = 0;
    qsizetype start = -1;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        const QChar c = i < text.size() ? text[i] : QChar(u' ');
        const bool separator = depth > 0 || c == u' ' || c == u'\t' || c == u',' || c == u'(' || c == u')'
                               || c == u'\r' || c == u'\n';
        if (separator && start >= 0) {
            words.append(text.sliced(start, i - start));
            start = -1;
        }
        if (c == u'(')
            ++depth;
        else if (c == u')' && depth > 0)
            --depth;
        else if (!separator && start < 0)
            start = i;
    }
    return words;
}

int monthOf(QStringView word)
{
    static const std::array<const char16_t *, 12> months = {u"jan", u"feb", u"mar", u"apr", u"may", u"jun",
                                                            u"jul", u"aug", u"sep", u"oct", u"nov", u"dec"};
    if (word.size() < 3)
        return 0;
    for (int m = 0; m < 12; ++m)
        if (word.first(3).compare(QStringView(months[size_t(m)]), Qt::CaseInsensitive) == 0)
            return m + 1;
    return 0;
}

// Minutes east of UTC of a zone word; false when it is none.
bool zoneOf(QStringView word, int *minutes)
{
    if (word.size() == 5 && (word[0] == u'+' || word[0] == u'-')) {
        bool ok = false;
        const int hhmm = word.sliced(1).toInt(&ok);
        if (!ok)
            return false;
        *minutes = (word[0] == u'-' ? -1 : 1) * (hhmm / 100 * 60 + hhmm % 100);
        return true;
    }
    static const struct { const char16_t *name; int hours; } names[] = {
        {u"UT", 0}, {u"UTC", 0}, {u"GMT", 0}, {u"Z", 0}, {u"EST", -5}, {u"EDT", -4}, {u"CST", -6},
        {u"CDT", -5}, {u"MST", -7}, {u"MDT", -6}, {u"PST", -8}, {u"PDT", -7}, {u"JST", 9}};
    for (const auto &zone : names)
        if (word.compare(QStringView(zone.name), Qt::CaseInsensitive) == 0) {
            *minutes = zone.hours * 60;
            return true;
        }
    return false;
}

} // namespace

MailSummary MailSummary::FromHeader(const QByteArray &header)
{
    MailSummary summary;
    bool from = false, subject = false, date = false;
    qsizetype at = 0;
    while (at < header.size() && !(from && subject && date)) {
        qsizetype end = header.indexOf('\n', at);
        if (end < 0)
            end = header.size();
        const QByteArrayView line = QByteArrayView(header).sliced(at, end - at);
        if (line.isEmpty() || line == "\r")
            break;  // the header block ends
        const auto is = [&](QByteArrayView name) {
            return line.size() > name.size() && line.first(name.size()).compare(name, Qt::CaseInsensitive) == 0;
        };
        if (!from && is("From:")) {
            from = true;
            summary.sender = senderOf(decoded(unfoldedValue(header, at + 5)));
        } else if (!subject && is("Subject:")) {
            subject = true;
            summary.subject = decoded(unfoldedValue(header, at + 8));
        } else if (!date && is("Date:")) {
            date = true;
            summary.date = ParseMailDate(QString::fromLatin1(unfoldedValue(header, at + 5)));
        }
        at = end + 1;
    }
    return summary;
}

QDateTime ParseMailDate(QStringView text)
{
    QList<QStringView> words = dateWords(text);
    if (!words.isEmpty() && monthOf(words.first()) == 0 && !words.first().front().isDigit())
        words.removeFirst();  // the day name
    if (words.size() < 4)
        return {};
    bool ok = false;
    int day = words[0].toInt(&ok);
    int month = monthOf(words[1]);
    if (!ok || month == 0) {  // "Jan 2 2027", as some old programs write it
        day = words[1].toInt(&ok);
        month = monthOf(words[0]);
        if (!ok || month == 0)
            return {};
    }
    int year = words[2].toInt(&ok);
    if (!ok)
        return {};
    if (words[2].size() <= 2)
        year += year < 50 ? 2000 : 1900;
    else if (words[2].size() == 3)
        year += 1900;
    if (year < 1900 || year > 9999)  // RFC 5322, 3.3 and 4.3: four digits from 1900
        return {};
    const QList<QStringView> clock = words[3].split(u':');
    if (clock.size() < 2 || clock.size() > 3)
        return {};
    int hms[3] = {0, 0, 0};
    for (qsizetype i = 0; i < clock.size(); ++i) {
        hms[i] = clock[i].toInt(&ok);
        if (!ok)
            return {};
    }
    int zone = 0;  // an unknown zone counts as UTC (RFC 5322, 4.3)
    if (words.size() > 4)
        zoneOf(words[4], &zone);
    const QDate d(year, month, day);
    const QTime t(hms[0], hms[1], hms[2] == 60 ? 59 : hms[2]);
    if (!d.isValid() || !t.isValid() || zone < -24 * 60 || zone > 24 * 60)
        return {};
    return QDateTime(d, t, Qt::OffsetFromUTC, zone * 60);
}

QString ShortDateText(const QDateTime &date, const QDateTime &now)
{
    if (!date.isValid())
        return {};
    const QDateTime local = date.toLocalTime();
    const QLocale locale = QLocale::system();
    if (local.date() == now.toLocalTime().date())
        return locale.toString(local.time(), QLocale::ShortFormat);
    return locale.toString(local, QLocale::ShortFormat);
}
