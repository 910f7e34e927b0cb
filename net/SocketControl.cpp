/*
 * Turns the signals of a QSslSocket into queued events, each stamped with the generation_ current
 * when it was posted. Connect, Close and the connect time-out raise that number, so older events
 * no longer match and are dropped on delivery. handshaking_ and wasConnected_ decide what a signal
 * means: during a handshake a disconnect is a TLS failure, and without an announced connection it
 * is ignored. taken_ counts the bytes SendData accepted, from which BytesDelivered subtracts those
 * still in flight.
 */
#include "SocketControl.h"

#include <QHostAddress>
#include <QMetaObject>

#include <sys/ioctl.h>
#if __has_include(<linux/sockios.h>)
#include <linux/sockios.h>
#endif

SocketControl::SocketControl(QObject *parent) : QObject(parent)
{
    socket_.setReadBufferSize(ReadBufferBytes);
    connectTimer_.setSingleShot(true);
    connect(&connectTimer_, &QTimer::timeout, this, [this] {
        if (socket_.state() == QAbstractSocket::ConnectedState && !handshaking_)
            return;
        // Read before handshaking_ is cleared, as it chooses between the two messages below.
        const bool tls = handshaking_ && socket_.state() == QAbstractSocket::ConnectedState;
        handshaking_ = false;
        // Raised before the Error is posted: events queued earlier are dropped, while the Error
        // carries the new number and gets through. The flags are cleared before abort() so that a
        // disconnected signal from it posts neither a Close nor a handshake failure.
        const quint64 gen = ++generation_;
        wasConnected_ = false;
        socket_.abort();
        generation_ = gen;
        postError(SckTimedOut, (tls ? QStringLiteral("TLS の確立がタイムアウトしました (%1 秒応答がありません)")
                                    : QStringLiteral("接続がタイムアウトしました (%1 秒応答がありません)"))
                                   .arg(connectTimeoutMs_ / 1000.0));
    });
    connect(&socket_, &QTcpSocket::connected, this, [this] {
        if (handshaking_)
            return;  // the Connect event waits for TLS
        // Reached only without TLS from the start; otherwise the timer runs on to cover the
        // handshake.
        connectTimer_.stop();
        wasConnected_ = true;
        localPort_ = socket_.localPort();
        post([this] { emit ConnectEvent(); });
    });
    connect(&socket_, &QTcpSocket::readyRead, this, [this] {
        // Several readyRead signals share one queued DataArrival.
        if (dataPosted_)
            return;
        dataPosted_ = true;
        post([this] {
            // Cleared before the handler runs, so that a handler which waits for more data can be
            // told of it.
            dataPosted_ = false;
            // An earlier handler may already have taken the bytes; an empty arrival is not
            // announced.
            if (socket_.bytesAvailable() > 0)
                emit DataArrival(socket_.bytesAvailable());
        });
    });
    connect(&socket_, &QTcpSocket::bytesWritten, this, [this](qint64 n) {
        sentSinceComplete_ += n;
        // Copied because the counter may be zero again by the time the event is delivered. Writes
        // of 1000 and then 500 bytes with nothing left report 1000 and 1500, then SendComplete,
        // and the count restarts.
        const qint64 sent = sentSinceComplete_;
        const qint64 remaining = socket_.bytesToWrite();
        post([this, sent, remaining] { emit SendProgress(sent, remaining); });
        if (remaining == 0) {
            sentSinceComplete_ = 0;
            post([this] { emit SendComplete(); });
        }
    });
    connect(&socket_, &QTcpSocket::disconnected, this, [this] {
        if (handshaking_) {
            handshakeFailed(SckTlsFailed, QStringLiteral("TLS の確立中にサーバーが接続を切りました"));
            return;
        }
        // Close and the time-out clear wasConnected_ first, so ending the connection locally stays
        // silent.
        if (!wasConnected_)
            return;
        wasConnected_ = false;
        post([this] { emit CloseEvent(); });
    });
    connect(&socket_, &QTcpSocket::errorOccurred, this, &SocketControl::onSocketError);
    connect(&socket_, &QSslSocket::sslErrors, this, &SocketControl::onSslErrors);
    connect(&socket_, &QSslSocket::encrypted, this, &SocketControl::onEncrypted);
}

void SocketControl::post(std::function<void()> event)
{
    const quint64 gen = generation_;
    // With this object as context, Qt discards the queued call if the object is destroyed first.
    QMetaObject::invokeMethod(this, [this, gen, event = std::move(event)] {
        if (gen == generation_)
            event();
    }, Qt::QueuedConnection);
}

void SocketControl::postError(int number, const QString &description)
{
    const QString source = objectName().isEmpty() ? QStringLiteral("WSock") : objectName();
    // The number goes into the low 16 bits: 10061 (0x274D) gives 0x800A274D.
    const qint32 scode = qint32(0x800A0000u | quint32(number & 0xFFFF));
    post([=, this] {
        bool cancelDisplay = false;
        emit Error(number, description, scode, source, QString(), 0, &cancelDisplay);
    });
}

void SocketControl::onSocketError(QAbstractSocket::SocketError error)
{
    const bool tlsError = error == QAbstractSocket::SslHandshakeFailedError
                          || error == QAbstractSocket::SslInternalError
                          || error == QAbstractSocket::SslInvalidUserDataError;
    // A refused connection or unknown host during a TLS connect is neither connected nor a TLS
    // error, so it falls through to the ordinary messages below.
    if (handshaking_ && (socket_.state() == QAbstractSocket::ConnectedState || tlsError)) {
        handshakeError(error);
        return;
    }
    handshaking_ = false;
    connectTimer_.stop();
    switch (error) {
    case QAbstractSocket::RemoteHostClosedError:
        return;  // told by the Close event
    case QAbstractSocket::ConnectionRefusedError:
        postError(SckConnectionRefused, QStringLiteral("接続を拒否されました: ") + socket_.peerName());
        return;
    case QAbstractSocket::HostNotFoundError:
        postError(SckHostNotFound, QStringLiteral("ホストが見つかりません: ") + socket_.peerName());
        return;
    case QAbstractSocket::SocketTimeoutError:
        postError(SckTimedOut, QStringLiteral("接続がタイムアウトしました"));
        return;
    default:
        // The same failure counts as a reset once the connection was up, and as a network error
        // before that.
        postError(wasConnected_ ? SckConnectionReset : SckNetworkError,
                  QStringLiteral("ネットワークエラー: ") + socket_.errorString());
    }
}

void SocketControl::SplitHostPort(const QString &text, int defaultPort, QString *host, int *port)
{
    *host = text;
    *port = defaultPort;
    if (text.startsWith(u'[')) {
        const qsizetype close = text.indexOf(u']');
        // Without the closing bracket the whole text stays the host, with the default port.
        if (close < 0)
            return;
        *host = text.mid(1, close - 1);
        const QString rest = text.mid(close + 1);
        bool ok = false;
        // "[::1]:995" gives host "::1" and port 995; "[::1]" keeps the default port.
        const int p = rest.startsWith(u':') ? rest.mid(1).toInt(&ok) : 0;
        if (ok && p > 0 && p < 65536)
            *port = p;
        return;
    }
    // "host:port" only with a single colon: a bare IPv6 address keeps its colons.
    if (text.count(u':') == 1) {
        const qsizetype colon = text.indexOf(u':');
        bool ok = false;
        const int p = text.mid(colon + 1).toInt(&ok);
        // "mail:2525" is split; "mail:70000" stays whole as the host, with the default port.
        if (ok && p > 0 && p < 65536) {
            *host = text.left(colon);
            *port = p;
        }
    }
}

void SocketControl::Connect()
{
    if (socket_.state() != QAbstractSocket::UnconnectedState)
        throw SocketError(QStringLiteral("接続中、または接続済みのため、接続出来ません"));
    QString host;
    int port = 0;
    SplitHostPort(remoteHost_, remotePort_, &host, &port);
    ++generation_;
    dataPosted_ = false;
    wasConnected_ = false;
    sentSinceComplete_ = 0;
    taken_ = 0;
    untrusted_.reset();
    connectTimer_.start(connectTimeoutMs_);
    // Set before connecting, since the connected handler relies on it to hold back the Connect
    // event.
    handshaking_ = tlsFromStart_;
    if (tlsFromStart_)
        socket_.connectToHostEncrypted(host, quint16(port));
    else
        socket_.connectToHost(host, quint16(port));
}

void SocketControl::SendData(const QByteArray &data)
{
    if (socket_.state() != QAbstractSocket::ConnectedState)
        throw SocketError(QStringLiteral("接続されていないため、送信出来ません"));
    if (socket_.write(data) != data.size())
        throw SocketError(QStringLiteral("送信出来ません: ") + socket_.errorString());
    // Counted only after the socket took the whole block, so a refused write never looks
    // delivered.
    taken_ += quint64(data.size());
}

qint64 SocketControl::BytesInFlight() const
{
    // The write events tell what went to the system, not what reached the
    // server: over a slow link megabytes may still wait in the send queue.
    qint64 queued = socket_.bytesToWrite() + socket_.encryptedBytesToWrite();
#ifdef SIOCOUTQ
    int unacknowledged = 0;
    // Without a descriptor, or when the query fails, only the socket's own buffers are counted.
    if (socket_.socketDescriptor() != -1 && ioctl(int(socket_.socketDescriptor()), SIOCOUTQ, &unacknowledged) == 0)
        queued += std::max(unacknowledged, 0);
#endif
    return queued;
}

quint64 SocketControl::BytesDelivered() const
{
    // TLS adds a little to what waits in the queue: never below nothing.
    const quint64 inFlight = quint64(BytesInFlight());
    // With 1000 bytes taken and 300 in flight, 700 are delivered; with 1040 in flight the result
    // is 0 instead of a wrapped unsigned number.
    return taken_ > inFlight ? taken_ - inFlight : 0;
}

void SocketControl::GetData(QByteArray &data, int /*type*/, qint64 maxLength)
{
    // Bytes left over after the server closed can still be read; it throws only once they are
    // gone.
    if (socket_.bytesAvailable() == 0 && socket_.state() != QAbstractSocket::ConnectedState)
        throw SocketError(QStringLiteral("接続されていないため、受信出来ません"));
    data = maxLength < 0 ? socket_.readAll() : socket_.read(maxLength);
}

void SocketControl::Close()
{
    connectTimer_.stop();
    handshaking_ = false;
    wasConnected_ = false;  // a local close raises no Close event
    // Drops the events still queued for this connection, including a posted DataArrival, which is
    // why dataPosted_ has to be reset here too: left set, it would hold back later arrivals.
    ++generation_;
    socket_.abort();
    dataPosted_ = false;
    sentSinceComplete_ = 0;
    taken_ = 0;
}
