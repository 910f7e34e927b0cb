// The hand-off of a reply from the mailbox program to the sending program.
//
// The mailbox program writes the reply to Mail.Tmp and starts the sending
// program with one argument text (its form and escapes: HandOffText.h), in
// which every value reaches the sending program whole. The sending program
// writes SMTP.Ini [SMTP2] MiSousin: "1" as soon as it starts with arguments,
// "0" only once the server has accepted the mail. The mailbox program writes
// "1" itself before the start and takes the reply as done only when the
// sending program ended normally with status 0 and left "0"; otherwise it
// brings the reply back and deletes the section.
#pragma once

#include <QString>

namespace HandOff {

inline const QString MailFile = QStringLiteral("Mail.Tmp");
inline const QString Section = QStringLiteral("SMTP2");
inline const QString Key = QStringLiteral("MiSousin");

// The argument text of the reply window's values: names and the subject trimmed,
// a name's own pair of surrounding quotes taken off (the text quotes every
// name), empty names left out.
QString ArgumentText(const QString &fromAddress, const QString &toAddress, const QString &fromName,
                     const QString &toName, const QString &subject);

// Mail.Tmp: the reply text, CR LF, the signature, CR LF, in Shift_JIS; in UTF-8
// with a byte-order mark when Shift_JIS cannot hold every character.
void WriteMailFile(const QString &path, const QString &reply, const QString &signature);
// Its lines (a line ends at CR LF or at a lone CR) joined by CR LF, without a final one.
QString ReadMailFile(const QString &path);

} // namespace HandOff
