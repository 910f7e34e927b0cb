// What the mail list shows of a mail beside its number and size: sender,
// subject and date, taken from its header block (the answer to TOP n 0).
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringView>

struct MailSummary {
    QString sender;   // the display name, else the address
    QString subject;
    QDateTime date;   // invalid when the mail has none that reads as a date

    // From the raw header block, as the server sent it (byte-stuffing undone):
    // the first From:, Subject: and Date: lines, unfolded and decoded as the
    // header list decodes them.
    static MailSummary FromHeader(const QByteArray &header);
};

// An RFC 5322 date ("Sat, 2 Jan 2027 10:00:00 +0900"), leniently: the day
// name, the seconds and the zone may be missing, comments are skipped, two-
// and three-digit years and the old zone names count (RFC 5322, 4.3). Invalid
// when it is not a date, or not one from 1900 to 9999.
QDateTime ParseMailDate(QStringView text);

// The date in the desktop's local time, short form; a date of `now`'s day as the time only.
QString ShortDateText(const QDateTime &date, const QDateTime &now);
