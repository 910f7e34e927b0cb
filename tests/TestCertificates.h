// A certificate authority of the test's own and server certificates signed by
// it, made with openssl into a temporary folder. The authority is unknown to
// the system, so the programs ask whether to trust its certificates.
#pragma once

#include <QString>
#include <QTemporaryDir>

class TestCertificates {
public:
    // The authority and the certificate "server" for 127.0.0.1 and localhost.
    TestCertificates();

    // Empty when everything was made; otherwise what went wrong.
    QString Error() const { return error_; }
    QString CaFile() const;
    QString CertFile(const QString &name = QStringLiteral("server")) const;
    QString KeyFile(const QString &name = QStringLiteral("server")) const;
    // Another certificate by the same authority (a renewal, or another server name).
    bool Make(const QString &name, const QString &altNames = QStringLiteral("IP:127.0.0.1,DNS:localhost"));
    // The SHA-256 fingerprint as the programs write it: "AB:CD:...".
    QString Fingerprint(const QString &name = QStringLiteral("server")) const;

private:
    bool run(const QStringList &arguments);
    QTemporaryDir dir_;
    QString error_;
};
