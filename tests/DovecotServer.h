// A real Dovecot POP3 server for the integration tests, in a folder of its own.
//
// It gets its own configuration, a passwd-file user "taro" (password
// "secret pw") with a Maildir, and a free loopback port; it is started on
// construction and stopped with the object. Dovecot will not read mail as root,
// so when the tests run as root the mail belongs to the unprivileged "nobody".
// The failure delays of a wrong password are switched off.
//
// Given certificates, it runs with ssl = required: TLS from the first byte on
// TlsHostText() (POP3S) and STLS on HostText(); no login without TLS.
#pragma once

#include "TestCertificates.h"

#include <QByteArray>
#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

class DovecotServer {
public:
    explicit DovecotServer(const TestCertificates *tls = nullptr, const QString &certName = QStringLiteral("server"));
    ~DovecotServer();

    // Empty when the server runs; otherwise what went wrong.
    QString StartError() const { return error_; }
    QString HostText() const { return QStringLiteral("127.0.0.1:%1").arg(port_); }
    QString TlsHostText() const { return QStringLiteral("127.0.0.1:%1").arg(tlsPort_); }
    quint16 Port() const { return port_; }
    quint16 TlsPort() const { return tlsPort_; }

    static inline const QString User = QStringLiteral("taro");
    static inline const QString Password = QStringLiteral("secret pw");

    // Puts a mail into the user's Maildir (new/), owned by the mail user.
    void AddMail(const QString &name, const QByteArray &bytes) const;
    // Mails in the Maildir, read or not.
    int MailCount() const;
    QString Log() const;

private:
    // One start on newly probed ports; false with error_ set when it failed.
    bool start(const TestCertificates *tls, const QString &certName);
    void stop();

    QTemporaryDir dir_;
    QProcess process_;
    quint16 port_ = 0;
    quint16 tlsPort_ = 0;
    QString error_;
    uint uid_ = 0, gid_ = 0;
};

// What a standard mail reader (Python's email package) shows of a mail as it lies
// in the Maildir: From, To, Cc, Subject and the body text (tests/read_received.py).
QJsonObject ReadReceivedMail(const QByteArray &mail);
// The readable pieces of its body in order, forwarded mails and reports included
// ({"pieces": [...]}, tests/read_parts.py).
QJsonObject ReadMailParts(const QByteArray &mail);
