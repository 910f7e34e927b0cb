// The settings of the timed check, POP3.Ini [POP3]:
//   CheckInterval   minutes between two timed checks; 0 (also when missing or
//                   not a number) switches them off; at most MaxMinutes.
// The check logs in to POP3Server01 (with Security01) as User01, with the
// password kept in the desktop's secret store for that user and server.
#pragma once

#include "IniFile.h"
#include "TlsTrust.h"

#include <QString>

namespace CheckSettings {

inline constexpr int MaxMinutes = 24 * 60;

int IntervalMinutes(const IniFile &settings);
int IntervalMinutes();
// Rewrites only the CheckInterval line of POP3.Ini; throws FileError (the file stays as it was).
void WriteIntervalMinutes(int minutes);

// The mailbox that the timed check looks at: the first server and user of the
// login history; empty texts when either is missing.
struct Account {
    QString server;  // as written, host or host:port
    QString user;
    ConnectionSecurity security = ConnectionSecurity::None;
    bool securityKnown = false;  // Security01 names one of the three
};
Account CheckedAccount(const IniFile &settings);

// The key of the POP3 password in the secret store, and of the mailbox's store of seen mails.
QString PasswordKey(const QString &user, const QString &server);

} // namespace CheckSettings
