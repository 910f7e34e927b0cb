// The sending program's SMTP command engine (RFC 5321), in lock-step.
//
// The connect phase opens the connection and waits for the server's greeting;
// each command step writes one command line, waits until the socket reports the
// write complete, then gathers the server's reply whole (SmtpReplyReader), so
// every reply is matched to its own command. The log shows every command line
// and every whole reply. No wait hangs: a wait ends on the Error or Close
// event, after SMTP.Ini [SMTP] Timeout seconds in which nothing moved, or
// when less than 1 KiB a second moved over the last Timeout seconds
// (ConnectionWait), and throws SmtpFailure with a text that says what happened.
//
// The server is out of step, and the transaction over, when a reply comes that
// no command written so far asks for (a server that answers DATA and the
// message at once, or every command with its greeting), or when a reply is
// malformed or floods: the connection is closed at once and every later step
// throws SmtpFailure with the reason.
//
// TLS (SmtpTls.cpp): the connection is TLS from the first byte, or becomes TLS
// after STARTTLS (RFC 3207); bytes that came in the clear before it are dropped.
#pragma once

#include "ConnectionWait.h"
#include "EngineView.h"
#include "SmtpReplyReader.h"
#include "SocketControl.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <stdexcept>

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
    // Writes the line "." that ends the message text and returns the reply to the message.
    SmtpReply EndData();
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
    void dataArrival(qint64 bytesTotal);
    void waitFor(const std::function<bool()> &done, const QString &what);
    void write(const QByteArray &bytes, bool asksForReply);
    // Ends the transaction: the server is out of step.
    void protocolFailure(const QString &why);
    void throwIfFailed();

    SocketControl *socket_;
    View *view_;
    ConnectionWatch watch_;
    SmtpReplyReader reader_;
    int awaited_ = 0;  // replies asked for and not yet come
    QList<SmtpReply> replies_;
    QString failure_;  // why the server is out of step
    bool plainDropped_ = false;  // replies came in the clear after the go-ahead to STARTTLS
};
