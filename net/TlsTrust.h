// The connection security of a server and the trust decision about its
// certificate, as plain values: no socket and no window is needed to reach them.
//
// A certificate that the system's trusted authorities and the server name do
// not vouch for is trusted only when its SHA-256 fingerprint is exactly the one
// the user pinned for that server; otherwise the user is asked, and told when a
// pin exists but the certificate has changed.
#pragma once

#include <QString>
#include <QStringList>

#include <optional>

enum class ConnectionSecurity { None, Ssl, StartTls };

// "SSL", "STARTTLS" or "NONE" in any letter case, with blanks and one pair of
// quotes around it; anything else (a typo, "TLS", an empty value) is no
// security at all, so that nothing is taken for NONE by mistake.
std::optional<ConnectionSecurity> SecurityFromText(const QString &text);
// Why a settings value is no security: it names the key, the value as written
// and the three choices.
QString UnusableSecurityText(const QString &file, const QString &key, const QString &value);
// The settings text of a security: "SSL", "STARTTLS" or "NONE".
QString SecurityText(ConnectionSecurity security);

// What the user is shown of a certificate the system does not trust.
struct CertificateFacts {
    QStringList problems;  // what is wrong, in words
    QString subject;
    QString issuer;
    QString validFrom;
    QString validUntil;
    QString fingerprint;   // SHA-256, upper-case hex pairs joined by ":"
};

enum class TrustDecision {
    Trusted,     // the system vouches for it, or it is the pinned certificate
    AskNew,      // no pin for this server yet
    AskChanged,  // a pin exists, for another certificate
};

TrustDecision DecideTrust(bool systemTrusted, const QString &fingerprint, const QString &pinnedFingerprint);

// "AB:CD:..." of a digest.
QString FingerprintText(const QByteArray &digest);

// The question of the trust message box.
QString TrustQuestion(const QString &server, const CertificateFacts &facts, bool changed);

// The log and status text once TLS is up, e.g. "TLS 1.3 で暗号化しました (TLS_AES_256_GCM_SHA384)".
QString TlsUpText(const QString &protocol, const QString &cipher);

// The log note when bytes came in the clear after the server's go-ahead to
// STLS or STARTTLS: they were never protected and are dropped unread, so they
// never pass for what the server says over TLS.
QString PlainDataDroppedText(const QString &command);

// A host on the loopback: a password sent there in the clear never leaves the machine.
bool IsLoopbackHost(const QString &host);
