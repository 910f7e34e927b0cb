// Program-wide state and helpers of the sending program.
#pragma once

#include "IniFile.h"
#include "TlsTrust.h"

#include <QString>

namespace ModSMTP {

// True while the user sends by hand; False while the program sends a reply for
// the mailbox program.
inline bool Interactive = false;

// The program's arguments joined by single blanks: the hand-off from the
// mailbox program, or empty when the user started the program.
inline QString ArgumentText;

// The SMTP password of this run: memory only, never written anywhere. It is
// for one user at one server (SessionPasswordKey, as SecretStore::KeyFor
// makes it): another user or server asks anew.
inline QString SessionPassword;
inline QString SessionPasswordKey;

// 465 for TLS from the first byte, 587 for STARTTLS, 25 without TLS.
int DefaultPort(ConnectionSecurity security);

QString IniPath();
// SMTP.Ini read once, for a procedure that reads several keys. A file that
// cannot be read gives every default; `failure` (when asked) says why, empty
// when it was read.
IniFile Settings(QString *failure = nullptr);
// One key of section "SMTP", read into a buffer of `bufferSize` bytes.
QString ReadSetting(const IniFile &settings, const QString &key, const QString &defaultValue, int bufferSize);
QString ReadSetting(const QString &key, const QString &defaultValue, int bufferSize);

} // namespace ModSMTP
