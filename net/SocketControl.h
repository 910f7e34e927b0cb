// The TCP client control that each main window owns as `WSock`.
//
// Methods return at once; what happens later is told by events: Connect,
// DataArrival, SendProgress, SendComplete, Close (the server closed the
// connection) and Error. Events reach their handlers queued through the event
// loop, never from inside Qt's own signal emission, so a handler may wait for
// further events (a DataArrival handler may wait for more data and gets it).
// A local Close raises no event, and events of a closed connection that are
// still queued are dropped.
//
// RemoteHost may carry a port ("host:port" or "[v6-address]:port"), which wins
// over RemotePort. A connection attempt that gets no answer within 30 seconds
// raises Error, as do refused connections, unknown hosts and network errors.
// A method that needs an open connection throws SocketError when there is none.
//
// TLS (SocketControlTls.cpp): with SetTls(true) the connection speaks TLS from
// its first byte and the Connect event comes only once TLS is up; StartTls
// turns an open connection into TLS (STLS, STARTTLS) and raises Encrypted. The
// other events stay as they are, carrying the plain text. A certificate that
// neither the system nor the pinned fingerprint vouches for, a failed
// handshake, and a server that stops during it raise Error; so does a
// handshake that does not finish within the connect time-out.
#pragma once

#include "TlsTrust.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QSslError>
#include <QSslSocket>
#include <QTimer>

#include <optional>
#include <stdexcept>

class SocketError : public std::runtime_error {
public:
    explicit SocketError(const QString &text) : std::runtime_error(text.toStdString()) {}
};

// Error numbers of the Error event.
enum SocketErrorNumber {
    SckConnectionRefused = 10061,
    SckHostNotFound = 11001,
    SckTimedOut = 10060,
    SckConnectionReset = 10054,
    SckNetworkError = 10050,
    SckTlsFailed = 10100,            // the TLS handshake failed or was cut short
    SckCertificateUntrusted = 10101, // nobody vouches for the server's certificate
};

// The certificate of a TLS attempt that failed because nobody vouches for it.
struct UntrustedCertificate {
    CertificateFacts facts;
    bool changed = false;  // another certificate was pinned for this server
};

class SocketControl : public QObject {
    Q_OBJECT
public:
    explicit SocketControl(QObject *parent = nullptr);

    // The most the socket holds unread: a server sending faster than the
    // window takes it in waits (TCP flow control) instead of filling memory,
    // and no DataArrival hands on more than this at once.
    static constexpr qint64 ReadBufferBytes = 256 * 1024;

    QString RemoteHost() const { return remoteHost_; }
    void SetRemoteHost(const QString &host) { remoteHost_ = host; }
    int RemotePort() const { return remotePort_; }
    void SetRemotePort(int port) { remotePort_ = port; }
    int LocalPort() const { return localPort_; }
    void SetLocalPort(int port) { localPort_ = port; }
    qint64 BytesReceived() const { return socket_.bytesAvailable(); }
    // Bytes that SendData took on this connection and the server has acknowledged.
    quint64 BytesDelivered() const;
    // Bytes written and not yet acknowledged: waiting here or in the system's send queue.
    qint64 BytesInFlight() const;
    bool IsOpen() const { return socket_.state() == QAbstractSocket::ConnectedState; }

    void Connect();
    void SendData(const QByteArray &data);
    // Moves up to maxLength waiting bytes (all of them when negative) into data.
    void GetData(QByteArray &data, int type = 8, qint64 maxLength = -1);
    void Close();

    // The host and port that Connect uses for the current properties.
    static void SplitHostPort(const QString &text, int defaultPort, QString *host, int *port);

    // TLS from the first byte for the next Connect.
    void SetTls(bool fromFirstByte) { tlsFromStart_ = fromFirstByte; }
    // The fingerprint the user trusts for this server's certificate (empty: none).
    void SetPinnedFingerprint(const QString &fingerprint) { pinnedFingerprint_ = fingerprint; }
    // Turns the open connection into TLS; plain bytes still waiting are
    // dropped, and how many comes back.
    qint64 StartTls();
    bool IsEncrypted() const { return socket_.isEncrypted(); }
    // "TLS 1.3 で暗号化しました (cipher)" once TLS is up.
    QString TlsText() const;
    // Set when the last TLS attempt failed on an untrusted certificate; cleared by Connect.
    const std::optional<UntrustedCertificate> &Untrusted() const { return untrusted_; }

    // How long a connection attempt may go unanswered (30 seconds, or the engine's shorter time-out).
    void SetConnectTimeout(int ms) { connectTimeoutMs_ = ms; }

signals:
    void ConnectEvent();
    void DataArrival(qint64 bytesTotal);
    void SendProgress(qint64 bytesSent, qint64 bytesRemaining);
    void SendComplete();
    void CloseEvent();
    void EncryptedEvent();
    void Error(int number, const QString &description, qint32 scode, const QString &source,
               const QString &helpFile, qint32 helpContext, bool *cancelDisplay);

private:
    void post(std::function<void()> event);
    void postError(int number, const QString &description);
    void onSocketError(QAbstractSocket::SocketError error);
    void onSslErrors(const QList<QSslError> &errors);
    void onEncrypted();
    // The handshake ended without TLS: an Error, and no Close after it.
    void handshakeFailed(int number, const QString &description);
    void handshakeError(QAbstractSocket::SocketError error);

    QSslSocket socket_;
    QTimer connectTimer_;
    QString remoteHost_;
    int remotePort_ = 0;
    int localPort_ = 0;
    quint64 generation_ = 0;   // changes at every Connect and Close; stale events are dropped
    bool dataPosted_ = false;  // a DataArrival is queued and not yet delivered
    bool wasConnected_ = false;
    qint64 sentSinceComplete_ = 0;
    quint64 taken_ = 0;  // bytes SendData took since Connect
    int connectTimeoutMs_ = 30000;
    bool tlsFromStart_ = false;
    bool handshaking_ = false;  // TLS asked for and not yet up
    QString pinnedFingerprint_;
    std::optional<UntrustedCertificate> untrusted_;
};
