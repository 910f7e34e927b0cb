// The sending program's SMTP command engine (RFC 5321), in lock-step.
//
// The connect phase opens the connection and waits for the server's greeting;
// each command step writes one command line, waits until the socket reports the
// write complete, then gathers the server's reply whole (a multi-line reply
// ends with the line whose code is followed by a blank), so every reply is
// matched to its own command. The log shows every command line and every reply
// as it came. No wait hangs: a wait ends on the Error or Close event, or after
// SMTP.Ini [SMTP] Timeout seconds in which nothing arrived, and throws
// SmtpFailure with a text that says what happened.
//
// TLS (SmtpTls.cpp): the connection is TLS from the first byte, or becomes TLS
// after STARTTLS (RFC 3207); bytes that came in the clear before it are dropped.
#pragma once

#include "ConnectionWait.h"
#include "EngineView.h"
#include "SocketControl.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <stdexcept>

// A reply of the server: its code and its whole text, line ends included.
struct SmtpReply {
    int code = 0;
    QString text;
    bool IsPositive() const { return code >= 200 && code < 300; }
    // The reply on one line, for status lines and message boxes.
    QString OneLine() const { return text.trimmed().replace(QStringLiteral("\r\n"), QStringLiteral(" / ")); }
};

class SmtpFailure : public std::runtime_error {
public:
    explicit SmtpFailure(const QString &text) : std::runtime_error(text.toStdString()) {}
};

// Codes of PendingCommand.
enum SmtpCommand { SmtpNone = -1, SmtpHelo = 0, SmtpMailFrom = 1, SmtpRcptTo = 2, SmtpData = 3, SmtpEhlo = 4,
                   SmtpStartTls = 5, SmtpAuth = 6, SmtpQuit = 7 };

class SmtpEngine : public QObject {
    Q_OBJECT
public:
    // The log shows its last line after every append.
    using View = EngineView;

    SmtpEngine(SocketControl *socket, View *view, QObject *parent = nullptr);

    bool Connected = false;
    bool SendCompleted = false;
    bool ReplyArrived = false;
    int PendingCommand = SmtpNone;
    int TimeoutSeconds = 60;

    // Connects to the server (defaultPort unless the text names another) and
    // returns its greeting. With tlsFromStart the greeting comes over TLS; `pin`
    // is the fingerprint the user trusts for the server's certificate.
    SmtpReply Connect(const QString &server, int defaultPort = 25, bool tlsFromStart = false,
                      const QString &pin = QString());
    // One command step: status, code, log, write, send wait, the whole reply.
    // A line that carries a secret is logged as logText instead.
    SmtpReply CommandStep(const QByteArray &line, int code, const QString &status,
                          const QString &logText = QString());
    // After the server's 220 to STARTTLS: TLS over the open connection; throws
    // SmtpFailure when it does not come up.
    void StartTls();
    bool Encrypted = false;
    // Writes bytes without logging them and waits until they are written.
    void SendText(const QByteArray &bytes);
    void WaitSendComplete();
    SmtpReply WaitReply();
    // Closes the socket and clears its host and ports.
    void ResetSocket();
    bool IsOpen() const { return socket_->IsOpen(); }

    void WSock_Connect();
    void WSock_DataArrival(qint64 bytesTotal);
    void WSock_SendComplete();
    void WSock_Close();
    void WSock_Encrypted();
    void WSock_Error(int number, const QString &description, qint32 scode, const QString &source,
                     const QString &helpFile, qint32 helpContext, bool *cancelDisplay);

private:
    void waitFor(const std::function<bool()> &done, const QString &what);
    void takeReplies();

    SocketControl *socket_;
    View *view_;
    ConnectionWatch watch_;
    QByteArray received_;   // reply bytes not yet gathered into a reply
    QList<SmtpReply> replies_;
};
