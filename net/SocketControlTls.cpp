// The TLS half of the socket control: starting TLS, the certificate check with
// its pin, and the handshake's end either way.
#include "SocketControl.h"

#include <QCryptographicHash>
#include <QSslCertificate>
#include <QSslCipher>

namespace {

// Related codes share one sentence, so a chain with several faults can give the same text twice;
// onSslErrors drops the repeats. A code without a case here falls back to Qt's own wording.
QString problemText(const QSslError &error)
{
    switch (error.error()) {
    case QSslError::SelfSignedCertificate:
    case QSslError::SelfSignedCertificateInChain:
        return QStringLiteral("自己署名の証明書です");
    case QSslError::UnableToGetLocalIssuerCertificate:
    case QSslError::UnableToGetIssuerCertificate:
    case QSslError::UnableToVerifyFirstCertificate:
    case QSslError::CertificateUntrusted:
        return QStringLiteral("発行者が信頼されていません");
    case QSslError::HostNameMismatch:
        return QStringLiteral("証明書の名前がサーバー名と一致しません");
    case QSslError::CertificateExpired:
        return QStringLiteral("有効期限が切れています");
    case QSslError::CertificateNotYetValid:
        return QStringLiteral("まだ有効になっていません");
    case QSslError::CertificateRevoked:
        return QStringLiteral("取り消された証明書です");
    default:
        return error.errorString();
    }
}

// Shows a certificate's UTC date on the user's clock. An invalid date, such as that of a null
// certificate, gives an empty text.
QString dateText(const QDateTime &t)
{
    return t.toLocalTime().toString(QStringLiteral("yyyy/MM/dd HH:mm"));
}

QString protocolText(QSsl::SslProtocol protocol)
{
    switch (protocol) {
    case QSsl::TlsV1_3: return QStringLiteral("TLS 1.3");
    case QSsl::TlsV1_2: return QStringLiteral("TLS 1.2");
    default: return QStringLiteral("TLS");
    }
}

} // namespace

// Returns as soon as the handshake has begun, with the number of clear-text bytes thrown away;
// success arrives later in onEncrypted, failure in handshakeError. Throws SocketError, with
// nothing changed, when the socket is not connected.
qint64 SocketControl::StartTls()
{
    if (socket_.state() != QAbstractSocket::ConnectedState)
        throw SocketError(QStringLiteral("接続されていないため、TLS を始められません"));
    // What came in the clear after the server's go-ahead was never protected:
    // it must not pass for an answer over TLS.
    const qint64 dropped = socket_.readAll().size();
    // A certificate left from an earlier handshake would make handshakeError blame it for a
    // failure of this one.
    untrusted_.reset();
    // onEncrypted and handshakeFailed do nothing while this is false, so it is set before the
    // encryption starts.
    handshaking_ = true;
    connectTimer_.start(connectTimeoutMs_);
    socket_.startClientEncryption();
    return dropped;
}

QString SocketControl::TlsText() const
{
    if (!socket_.isEncrypted())
        return QString();
    return TlsUpText(protocolText(socket_.sessionProtocol()), socket_.sessionCipher().name());
}

void SocketControl::onSslErrors(const QList<QSslError> &errors)
{
    const QSslCertificate cert = socket_.peerCertificate();
    const QString fingerprint = cert.isNull() ? QString() : FingerprintText(cert.digest(QCryptographicHash::Sha256));
    // Qt has reported errors, so the system does not vouch for the certificate: with false here,
    // only a matching pin can give Trusted.
    const TrustDecision decision = DecideTrust(false, fingerprint, pinnedFingerprint_);
    if (decision == TrustDecision::Trusted) {
        // Qt carries on only if this is called while it is still reporting the errors. Otherwise
        // the handshake fails, and what is stored in untrusted_ below explains why.
        socket_.ignoreSslErrors();
        return;
    }
    UntrustedCertificate u;
    for (const QSslError &e : errors) {
        const QString text = problemText(e);
        if (!u.facts.problems.contains(text))
            u.facts.problems << text;
    }
    u.facts.subject = cert.subjectDisplayName();
    u.facts.issuer = cert.issuerDisplayName();
    u.facts.validFrom = dateText(cert.effectiveDate());
    u.facts.validUntil = dateText(cert.expiryDate());
    u.facts.fingerprint = fingerprint;
    u.changed = decision == TrustDecision::AskChanged;
    untrusted_ = u;
}

void SocketControl::onEncrypted()
{
    // A handshake that has already failed has cleared the flag, so a late signal announces
    // nothing.
    if (!handshaking_)
        return;
    handshaking_ = false;
    connectTimer_.stop();
    if (!wasConnected_) {
        // TLS from the first byte: only now is the connection there for the engine.
        wasConnected_ = true;
        localPort_ = socket_.localPort();
        post([this] { emit ConnectEvent(); });
        return;
    }
    post([this] { emit EncryptedEvent(); });
}

// The order of the tests picks the message: a close by the server is told as such even if a
// certificate was recorded, then comes the certificate, and the socket's own error text is last.
void SocketControl::handshakeError(QAbstractSocket::SocketError error)
{
    if (error == QAbstractSocket::RemoteHostClosedError) {
        handshakeFailed(SckTlsFailed, QStringLiteral("TLS の確立中にサーバーが接続を切りました"));
        return;
    }
    if (untrusted_) {
        handshakeFailed(SckCertificateUntrusted,
                        QStringLiteral("サーバーの証明書を信頼出来ません: ") + untrusted_->facts.problems.join(QStringLiteral("、")));
        return;
    }
    handshakeFailed(SckTlsFailed, QStringLiteral("TLS の確立に失敗しました: ") + socket_.errorString());
}

void SocketControl::handshakeFailed(int number, const QString &description)
{
    // The first failure wins, so one handshake posts at most one error from here.
    if (!handshaking_)
        return;  // already told
    handshaking_ = false;
    connectTimer_.stop();
    wasConnected_ = false;  // the Error says it all: no Close after it
    postError(number, description);
    // Nothing more may come over a connection whose TLS failed.
    QMetaObject::invokeMethod(this, [this, gen = generation_] {
        // The abort waits for the event loop. If generation_ has changed by then, the socket is
        // left alone, so that a later connection is not cut off.
        if (gen == generation_)
            socket_.abort();
    }, Qt::QueuedConnection);
}
