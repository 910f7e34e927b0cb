// A real SMTP server (aiosmtpd, from Debian's python3-aiosmtpd) for the
// integration tests, on a free loopback port, keeping every mail it accepts;
// and a standard mail reader (Python's email package) to read them back.
// A recipient whose address begins with "refuse" is refused.
//
// Options make it a submission server: STARTTLS required or TLS from the first
// byte, with the test's certificates, and AUTH required for one user.
#pragma once

#include "TestCertificates.h"

#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

class SmtpSink {
public:
    struct Options {
        enum Tls { NoTls, StartTls, Implicit } tls = NoTls;
        const TestCertificates *certificates = nullptr;
        QString user;        // empty: no AUTH
        QString password;
        QString mechanisms = QStringLiteral("PLAIN,LOGIN");
    };
    SmtpSink();
    explicit SmtpSink(const Options &options);
    ~SmtpSink();

    QString StartError() const { return error_; }
    QString HostText() const { return QStringLiteral("127.0.0.1:%1").arg(port_); }

    // Waits for the n-th accepted mail (from 1); false when it did not come.
    bool WaitForMail(int n, int timeoutMs = 10000) const;
    int MailCount() const;
    // What a standard mail reader shows of the n-th mail: To, From, Cc, Subject, body, ...
    QJsonObject Read(int n) const;
    // Its envelope: mail_from, rcpt_tos, helo.
    QJsonObject Envelope(int n) const;
    QByteArray Raw(int n) const;
    quint16 Port() const { return port_; }
    // The AUTH attempts: "MECHANISM login ok|refused" lines.
    QString AuthLog() const;

private:
    QTemporaryDir dir_;
    QProcess process_;
    quint16 port_ = 0;
    QString error_;
};
