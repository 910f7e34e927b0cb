// A scripted fake TCP server for protocol tests.
//
// It listens on 127.0.0.1 at a free port and plays one script for each
// connection it accepts, in order. It runs on the test thread's event loop, so
// the client's own waits serve it; it never asserts anything itself: a test
// reads Failure() (the first mismatch in plain words, or empty) and Finished().
//
// Script language, one step per line (blank lines and lines starting with "#"
// are ignored):
//
//   > text        write text and CR LF, as one write
//   >> text       write text with escapes \r \n \t \e (ESC) \xHH \\, nothing added
//   < text        the client's next line must be exactly text (it must end in CR LF)
//   < *           the client's next line may be anything
//   pause N       wait N milliseconds before the next step
//   < data        the client's lines up to a line that holds a single "." are a
//                 message (kept for MessageData(), still dot-stuffed)
//   close         close the connection
//   wait-close    wait until the client closes the connection
//   idle          the client has sent nothing beyond the lines read so far (after a
//                 pause, this shows that it waits for the answers)
//   flood N text  write text (escapes as for >>) again and again, N bytes in all
//                 (N may end in K or M), a little at a time as the client reads;
//                 it stops quietly when the client closes (FloodSent() tells how far it got)
//   trickle MS text
//                 write text (escapes as for >>) one byte every MS milliseconds;
//                 it stops quietly when the client closes
//   starttls      turn the connection into TLS (the server's side of STLS and
//                 STARTTLS) with the certificate of UseTls, and wait until it is up;
//                 what was written before goes out in the clear first
//   read-rate N   from here on take in at most N bytes a second of what the
//                 client sends (N may end in K), with a small receive buffer,
//                 so the client's writes wait for the server as over a slow link
//
// A hostile server is a script too: an early answer is a ">" before the "<"
// it answers, a flood or a trickle is one step, garbage and NUL bytes are
// ">>" escapes. Steps that carry large data are added from C++ with Step::Send.
#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QSslConfiguration>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <optional>

class FakeServer : public QObject {
    Q_OBJECT
public:
    struct Step {
        enum Kind { Send, Expect, ExpectAny, ExpectData, Pause, Close, WaitClose, Flood, Trickle, StartTls, ReadRate, Idle } kind;
        QByteArray data;  // bytes to send, or the expected line
        int ms = 0;
        qint64 size = 0;  // the bytes of a flood, or a second of reading
        static Step send(QByteArray bytes) { return {Send, std::move(bytes), 0}; }
    };
    using Script = QList<Step>;

    explicit FakeServer(QObject *parent = nullptr);
    ~FakeServer() override;

    static Script Parse(const QString &text);

    // Adds the script for the next connection to be accepted.
    void AddConnection(const Script &script);
    void AddConnection(const QString &scriptText) { AddConnection(Parse(scriptText)); }

    // The certificate and key (PEM files, an EC key) of the starttls step.
    void UseTls(const QString &certFile, const QString &keyFile);

    quint16 Port() const { return server_.serverPort(); }
    // "127.0.0.1:port", the host text for the programs' server boxes.
    QString HostText() const;

    QString Failure() const { return failure_; }
    // Every script has been played to its end.
    bool Finished() const;
    // Everything the clients sent, all connections together.
    QByteArray Received() const { return received_; }
    // The lines the clients sent, without their line ends.
    QStringList ReceivedLines() const;
    int Connections() const { return accepted_; }
    // The messages that "< data" steps took, each as its lines without line ends.
    QList<QList<QByteArray>> MessageData() const { return messages_; }
    // The bytes the last flood step wrote before it ended.
    qint64 FloodSent() const { return floodSent_; }
    // The connection is still open (from the server's side).
    bool ClientConnected() const { return client_ && client_->state() == QAbstractSocket::ConnectedState; }

private:
    void onNewConnection();
    void onReadyRead();
    // Moves what the client sent into the pending bytes, at most `max` of them (all when negative).
    void take(qint64 max);
    void run();
    void fail(const QString &text);
    // The client's next whole line without its CR LF; false when there is none
    // yet, or when it did not end in CR LF (a failure).
    bool takeLine(QByteArray *line);

    // Accepts TLS-capable sockets once UseTls gave a certificate.
    class Listener : public QTcpServer {
    public:
        std::optional<QSslConfiguration> tls;
    protected:
        void incomingConnection(qintptr descriptor) override;
    };

    Listener server_;
    QTcpSocket *client_ = nullptr;
    QList<Script> scripts_;
    int accepted_ = 0;
    Script current_;
    qsizetype next_ = 0;
    bool pausing_ = false;
    bool clientClosed_ = false;
    QByteArray pending_;   // client bytes not yet matched by an expect step
    QByteArray received_;
    QList<QList<QByteArray>> messages_;
    bool inData_ = false;
    QString failure_;
    qint64 floodSent_ = 0;
    qsizetype floodStarted_ = -1;  // the flood step in progress
    qsizetype trickled_ = 0;  // bytes of the trickle step written so far
    bool tlsStarted_ = false;  // the starttls step in progress has begun the handshake
    qint64 readRate_ = 0;     // bytes a second taken in; 0: all at once
    QTimer reading_;          // takes in what the rate allows so far
    QElapsedTimer readingSince_;
    qint64 readSoFar_ = 0;    // since the rate was set
};
