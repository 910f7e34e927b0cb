// Program-wide state and helpers of the mailbox program.
#pragma once

#include <QString>

namespace ModPOP3 {

// The user's own address, from POP3.Ini [POP3] FromAddress, taken at load.
inline QString OwnAddress;
// Received text goes through the program's own ISO-2022-JP decoder first (MyDeCode=1).
inline bool UseOwnDecoder = false;

// The values of the last login attempt; memory only, never written anywhere.
inline QString LoginServer;
inline QString LoginUser;
inline QString LoginPassword;

// The FromAddress default: it has the form of an address and says what to set.
inline const QString DefaultFromAddress = QStringLiteral("set-FromAddress-in-POP3.Ini@example.invalid");

QString IniPath();
// One key of section "POP3" of POP3.Ini, read into a buffer of `bufferSize` characters.
QString ReadSetting(const QString &key, const QString &defaultValue, int bufferSize = 256);

} // namespace ModPOP3
