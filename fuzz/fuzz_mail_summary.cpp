// The mail list's readers of outside input: the listing lines kept by
// MailRows, and the sender, subject and date taken from a header block.
// Every line reads back as it came; a summary never looks past the header
// block; a date that reads is a real instant.
#include "FuzzSupport.h"

#include "MailRows.h"
#include "MailSummary.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input = Fuzz::bytes(data, size);
    MailRows rows;
    const QList<QByteArray> lines = input.split('\n');
    for (const QByteArray &line : lines)
        rows.Append(QString::fromLatin1(line));
    for (qsizetype i = 0; i < lines.size(); ++i)
        Fuzz::check(rows.Text(int(i)) == QString::fromLatin1(lines[i]), "a listing line reads back as it came");
    if (!lines.isEmpty()) {
        rows.SetText(0, QString::fromLatin1(input));
        Fuzz::check(rows.Text(0) == QString::fromLatin1(input), "a set line reads back as it was set");
        Fuzz::check(lines.size() < 2 || rows.Text(1) == QString::fromLatin1(lines[1]), "a set line leaves the next alone");
    }

    // Once the header block has ended, what follows is never read.
    const bool ended = input.startsWith('\n') || input.startsWith("\r\n") || input.contains("\n\n")
                       || input.contains("\n\r\n");
    if (ended) {
        const MailSummary summary = MailSummary::FromHeader(input);
        const MailSummary more = MailSummary::FromHeader(input + "\r\nFrom: x@y\r\nSubject: s\r\nDate: 1 Jan 2000 00:00 +0000\r\n");
        Fuzz::check(summary.sender == more.sender && summary.subject == more.subject && summary.date == more.date,
                    "the body is never read");
    }
    const QDateTime date = ParseMailDate(QString::fromLatin1(input));
    Fuzz::check(!date.isValid() || (date.date().year() >= 1900 && date.date().year() <= 9999), "a date is a real instant");
    return 0;
}
