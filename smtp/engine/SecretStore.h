// The desktop's secret store (the Secret Service, through QtKeychain) for the
// SMTP password the user chose to remember. Each call waits on the event loop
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

Lookup Read(const QString &key);
// False (with the reason) when the store did not take it.
bool Write(const QString &key, const QString &password, QString *reason);
void Remove(const QString &key);

} // namespace SecretStore
