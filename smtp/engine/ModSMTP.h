// Program-wide state and helpers of the sending program.
#pragma once

#include <QString>

namespace ModSMTP {

// True while the user sends by hand; False while the program sends a reply for
// the mailbox program.
inline bool Interactive = false;

// The program's arguments joined by single blanks: the hand-off from the
// mailbox program, or empty when the user started the program.
inline QString ArgumentText;

QString IniPath();
// One key of section "SMTP" of SMTP.Ini, read into a buffer of `bufferSize` bytes.
QString ReadSetting(const QString &key, const QString &defaultValue, int bufferSize);

} // namespace ModSMTP
