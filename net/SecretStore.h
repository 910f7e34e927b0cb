// The desktop's secret store (the Secret Service, through QtKeychain) for the
// passwords the user chose to remember: the sending program's SMTP password,
// and the mailbox program's POP3 password for the timed check; each program
// keeps its own under a service name of its own. Each call waits on the event loop
// for the store's answer, a few seconds at most; where no store runs, Read says
// so with a short reason and the password is only kept for the run.
#pragma once

#include <QString>

namespace SecretStore {

struct Lookup {
    enum State { Found, NotFound, Unavailable } state = Unavailable;
    QString password;  // when Found
    QString reason;    // when Unavailable, in words
};

// The key of a password: user and server.
QString KeyFor(const QString &user, const QString &host);

inline const QString SmtpService = QStringLiteral("Ombrix SMTP");
inline const QString Pop3Service = QStringLiteral("Ombrix POP3");

Lookup Read(const QString &key, const QString &service = SmtpService);
// False (with the reason) when the store did not take it.
bool Write(const QString &key, const QString &password, QString *reason, const QString &service = SmtpService);
void Remove(const QString &key, const QString &service = SmtpService);

} // namespace SecretStore
