/*
 * Splits decoded mail text into header lines and sorts each by its name into the visible list, the
 * remembered fields or the Cc.Txt address. Subject: and References: may run over several lines, so
 * both stay pending and look at each following line until one ends them. The empty line closes the
 * block: it releases a pending subject and writes the Cc file. ResetForFetch belongs before each
 * new mail.
 */
#include "HeaderList.h"
#include "Trim.h"

#include "Address.h"
#include "DataFolder.h"
#include "ModPOP3.h"
#include "TextFile.h"

namespace {

// Only the start of the line counts, so "Reply-To:" does not match "To:". A line shorter than the
// name cannot match.
bool hasName(const QString &line, const QString &name)
{
    return line.left(name.size()).compare(name, Qt::CaseInsensitive) == 0;
}

QString ccPath() { return DataPath(QStringLiteral("Cc.Txt")); }

} // namespace

// "From: a" CR LF "To: b" CR LF CR LF "Body" hands on "From: a", "To: b" and an empty line, then
// stops before the body. Text after the last CR is not handed on.
void HeaderList::ListHeaderLines(Target &list, const QString &text)
{
    QString line;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == QChar(0))
            return;
        if (c == u'\r') {
            AddHeaderLine(list, line);
            line.clear();
            if (QStringView(text).mid(i, 4) == u"\r\n\r\n") {
                AddHeaderLine(list, QString());
                return;
            }
        } else if (c == u'\n') {
            line.clear();
        } else {
            line.append(c);
        }
    }
}

// ccAddress_ may keep its old value, since it is read only after ccPending_ has been set together
// with a new address.
void HeaderList::ResetForFetch()
{
    ReferencesText.clear();
    ReferencesPending = false;
    SubjectText.clear();
    SubjectPending = false;
    ccPending_ = false;
}

// The tests are separate and not an else chain, because an ordinary header line can also end a
// pending subject or reference list.
void HeaderList::AddHeaderLine(Target &list, const QString &line)
{
    if (hasName(line, QStringLiteral("X-Mailer:")))
        list.Insert(0, line);
    if (hasName(line, QStringLiteral("X-NewsReader:")))
        list.Insert(std::min(1, list.Count()), line);  // an empty list has no second line yet
    if (hasName(line, QStringLiteral("From:")))
        list.Insert(0, line);
    if (hasName(line, QStringLiteral("Message-Id:")))
        list.Append(line);
    if (hasName(line, QStringLiteral("Cc:"))) {
        ccFileStep(line);
        list.Append(line);
    }
    if (hasName(line, QStringLiteral("Subject:"))) {
        SubjectText = TrimSpaces(line);
        SubjectPending = true;
    } else {
        // The place of this call shapes the list: a To: line right after the subject appears below
        // it, but a Cc: line, handled earlier, appears above it.
        subjectContinuation(list, line);
    }
    if (hasName(line, QStringLiteral("To:"))) {
        ccFileStep(line);
        list.Append(line);
    }
    // Reply-To: wins whatever the order of the lines: it cancels an address already found, and
    // ReplyToSeen blocks later ones.
    if (hasName(line, QStringLiteral("Reply-To:"))) {
        ReplyToSeen = true;
        ccPending_ = false;
        TextFile::Remove(ccPath());
        list.Append(line);
    }
    if (hasName(line, QStringLiteral("Date:")))
        list.Append(line);
    // In-Reply-To: is neither listed nor kept.
    if (hasName(line, QStringLiteral("References:"))) {
        ReferencesText = line;
        ReferencesPending = true;
    } else {
        referencesContinuation(line);
    }
    if (hasName(line, QStringLiteral("Content-Type:")))
        list.Append(line);
    if (line.isEmpty())
        writeCcFile();  // the header block has ended
}

void HeaderList::ccFileStep(const QString &line)
{
    if (ReplyToSeen)
        return;
    const QString address = ExtractAddress(line);
    if (address != ModPOP3::OwnAddress) {
        // Each To: or Cc: line would replace the file: only the last one counts.
        ccAddress_ = address;
        ccPending_ = true;
    }
}

// Clearing the flag first makes a second empty line harmless. With nothing pending the file is not
// touched.
void HeaderList::writeCcFile()
{
    if (!ccPending_)
        return;
    ccPending_ = false;
    TextFile::WriteText(ccPath(), ccAddress_ + QStringLiteral("\r\n"));
}

void HeaderList::subjectContinuation(Target &list, const QString &line)
{
    if (!SubjectPending)
        return;
    // A leading space marks " at 10:30" as a continuation in spite of its colon, while "Date: ..."
    // ends the subject. The ending line is not used up; AddHeaderLine goes on to handle it.
    const bool endsSubject = line.isEmpty() || (line.contains(u':') && !line.startsWith(u' '));
    if (endsSubject) {
        SubjectPending = false;
        list.Append(SubjectText);
        return;
    }
    SubjectText += TrimSpaces(line);
}

void HeaderList::referencesContinuation(const QString &line)
{
    if (!ReferencesPending)
        return;
    if (line.isEmpty()) {
        ReferencesPending = false;
        return;
    }
    // A colon before the first space means a new header name and ends the list. A folded line
    // starts with a space, so the scan stops at once and the line is joined with its break kept.
    for (QChar c : line) {
        if (c == u'\r' || c == u'\n' || c == u' ')
            break;
        if (c == u':') {
            ReferencesPending = false;
            return;
        }
    }
    ReferencesText += QStringLiteral("\r\n") + line;
}
