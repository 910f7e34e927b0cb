// The reply to the mail on screen: recipient, subject and the reply text.
//
// The reply text begins with header lines for the outgoing mail (a mailer
// line, In-Reply-To and References), which the sending program places inside
// the header block of the mail it sends; then an empty line, three attribution
// lines, an empty line and the quoted mail from its first empty line on. The
// user writes at the attribution lines, below the header lines, so that what
// is typed there goes into the body of the sent mail.
#pragma once

#include <QString>
#include <QStringList>

struct Reply {
    bool recipientSet = false;  // a From: or Reply-To: line named the recipient
    QString to;                 // the bare address
    QString toName;             // the display name
    bool subjectSet = false;
    QString subject;            // with "Re: " in front
    QString text;               // the reply text, lines ending in CR LF
    qsizetype caret = 0;        // where the user writes: the start of the attribution lines in `text`
    QString replyAddress;       // the recipient's bare address, empty when none was named
};

// Reads the header list and the body box, which holds the answer to RETR: the
// quote is the mail's own text, without the answer's status line and its "."
// end line. Rewrites `references` (the fetched mail's References header) at
// every Message-ID line, as later replies to the same mail see it.
Reply BuildReply(const QStringList &headerLines, const QString &body, QString &references, int revision);
