#include "ReplyBuilder.h"
#include "Trim.h"

#include "Address.h"

namespace {

// The value after a header name when the line begins with it in any letter case.
bool valueOf(const QString &line, const QString &name, QString *value)
{
    if (line.left(name.size()).compare(name, Qt::CaseInsensitive) != 0)
        return false;
    *value = TrimSpaces(line.mid(name.size()));
    return true;
}

// True when the text holds anything but spaces (what TrimSpaces would leave).
bool hasText(QStringView text)
{
    for (QChar c : text)
        if (c != u' ')
            return true;
    return false;
}

// The mail in a body box that holds the answer to RETR: without the answer's
// status line and without the "." line that ends it, which are protocol, not
// mail (the mail's own lines that begin with "." come unstuffed before it).
// Any other text is the mail as it stands.
QStringView mailOfAnswer(QStringView box)
{
    if (!box.startsWith(u"+OK"))
        return box;
    const qsizetype lineEnd = box.indexOf(u'\r');
    if (lineEnd < 0)
        return QStringView();
    QStringView mail = box.sliced(lineEnd + 1);
    if (mail.startsWith(u'\n'))
        mail = mail.sliced(1);
    if (mail == u".\r\n")
        return QStringView();
    if (mail.endsWith(u"\r\n.\r\n"))
        mail.chop(3);
    return mail;
}

} // namespace

Reply BuildReply(const QStringList &headerLines, const QString &body, QString &references, int revision)
{
    Reply r;
    QString recipient, sender, date, messageId, value;
    const auto setRecipient = [&](const QString &field) {
        recipient = field;
        r.recipientSet = true;
        r.to = ExtractAddress(field);
        r.toName = ExtractDisplayName(field);
    };
    // Whether `references` is a References line with a value; kept up to date
    // below rather than read again from the growing text at every Message-ID.
    const QString referencesName = QStringLiteral("References:");
    bool referencesHaveValue = references.startsWith(referencesName, Qt::CaseInsensitive)
        && hasText(QStringView(references).sliced(referencesName.size()));
    for (const QString &line : headerLines) {
        if (valueOf(line, QStringLiteral("From:"), &value)) {
            sender = value;
            if (TrimSpaces(recipient).isEmpty())
                setRecipient(value);
        } else if (valueOf(line, QStringLiteral("Date:"), &value)) {
            date = value;
        } else if (valueOf(line, QStringLiteral("Reply-To:"), &value)) {
            setRecipient(value);
        } else if (valueOf(line, QStringLiteral("Message-ID:"), &value)) {
            messageId = value;
            if (referencesHaveValue) {
                references += QStringLiteral("\r\n    ") + messageId;
            } else {
                references = QStringLiteral("References: ") + messageId;
                referencesHaveValue = hasText(messageId);
            }
        } else if (valueOf(line, QStringLiteral("Subject:"), &value)) {
            r.subjectSet = true;
            r.subject = TrimSpaces(value.left(4) == u"Re: " ? value : QStringLiteral("Re: ") + value);
        }
    }
    r.replyAddress = ExtractAddress(recipient);

    QString text = QStringLiteral("X-Mailer2: Ombrix POP3 Rev.%1\r\n").arg(revision);
    text += QStringLiteral("In-Reply-To: ") + messageId + QStringLiteral("\r\n");
    text += references + QStringLiteral("\r\n\r\n");
    r.caret = text.size();
    text += QStringLiteral("「") + date + QStringLiteral("」頃に\r\n");
    text += QStringLiteral("「") + messageId + QStringLiteral("」で\r\n");
    text += QStringLiteral("「") + sender + QStringLiteral("」氏 Wrote ・・・\r\n\r\n");

    // The quoted mail: its lines from its first empty line on (a line ends at
    // CR LF or at a lone CR; a line end at the very end starts no new line).
    const QStringView quoted = mailOfAnswer(body);
    bool quoting = false;
    for (qsizetype start = 0, i = 0; start < quoted.size(); start = ++i) {
        while (i < quoted.size() && quoted[i] != u'\r')
            ++i;
        const QStringView line = quoted.sliced(start, i - start);
        if (line.isEmpty())
            quoting = true;
        if (quoting) {
            text += u'>';
            text += line;
            text += QStringLiteral("\r\n");
        }
        if (i + 1 < quoted.size() && quoted[i + 1] == u'\n')
            ++i;
    }
    r.text = text;
    return r;
}
