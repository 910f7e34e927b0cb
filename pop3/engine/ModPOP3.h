// Program-wide state and helpers of the mailbox program.
#pragma once

#include "IniFile.h"
#include "TlsTrust.h"

#include <QString>

namespace ModPOP3 {

// The user's own address, from POP3.Ini [POP3] FromAddress, taken at load.
inline QString OwnAddress;
// Received text goes through the program's own ISO-2022-JP decoder first (MyDeCode=1).
inline bool UseOwnDecoder = false;
// A fetched MIME mail is shown as readable text (POP3.Ini [POP3] DecodeMime, 1 when missing).
inline bool DecodeMime = true;
// After LIST the mail list fills sender, subject and date from each mail's
// header (POP3.Ini [POP3] ListHeaders, 1 when missing; 0 keeps number and size only).
inline bool ListHeaders = true;

// The values of the last login attempt; memory only, never written anywhere.
inline QString LoginServer;
inline QString LoginUser;
inline QString LoginPassword;
// The connection security of the last login attempt.
inline ConnectionSecurity LoginSecurity = ConnectionSecurity::Ssl;
// The warning that a password goes unencrypted is given once a run.
inline bool PlainPasswordWarned = false;

// 995 for TLS from the first byte, 110 otherwise.
int DefaultPort(ConnectionSecurity security);

// The FromAddress default: it has the form of an address and says what to set.
inline const QString DefaultFromAddress = QStringLiteral("set-FromAddress-in-POP3.Ini@example.invalid");

// The reply's recipient, kept from one reply to the next.
inline QString ReplyAddress;
// True while the reply window is open.
inline bool ReplyWindowOpen = false;
// The sending program: the file SMTP beside the mailbox program (tests put another in its place).
QString SendingProgram();
inline QString SendingProgramOverride;

// The condition of the header-condition check pass.
inline QString CheckHeaderName;
inline QString CheckHeaderValue;
inline QString CheckMark;

// Splits a line at its first blank into a name and a value, both trimmed; a
// line without a blank leaves both as they were.
void SplitAtSpace(const QString &line, QString &name, QString &value);

// The message number of a mail-list line, as the command lines write it: a
// blank and the decimal digits of its first field. Throws when that field is
// not a number from 1 to 2^31.
QString MessageNumberArgument(const QString &mailListLine);

QString IniPath();
// POP3.Ini read once, for a procedure that reads several keys. A file that
// cannot be read gives every default; `failure` (when asked) says why, empty
// when it was read.
IniFile Settings(QString *failure = nullptr);
// One key of section "POP3", read into a buffer of `bufferSize` characters:
// from settings read before, or from the file as it is now (defaults when it
// cannot be read; the program warned about that at start).
QString ReadSetting(const IniFile &settings, const QString &key, const QString &defaultValue, int bufferSize = 256);
QString ReadSetting(const QString &key, const QString &defaultValue, int bufferSize = 256);

} // namespace ModPOP3
