/*
 * Picks an authentication mechanism from the server's offer and encodes the base64 answers that
 * the mechanisms send.
 */
#include "SmtpAuth.h"

#include <QMessageAuthenticationCode>

AuthMechanism ChooseAuthMechanism(const QStringList &offered, bool overTls)
{
    if (overTls) {
        if (offered.contains(QStringLiteral("PLAIN")))
            return AuthMechanism::Plain;
        if (offered.contains(QStringLiteral("LOGIN")))
            return AuthMechanism::Login;
    }
    // Reached without TLS, or over TLS when neither PLAIN nor LOGIN is offered. An offer of PLAIN
    // and LOGIN alone without TLS ends in None.
    if (offered.contains(QStringLiteral("CRAM-MD5")))
        return AuthMechanism::CramMd5;
    return AuthMechanism::None;
}

QString AuthMechanismName(AuthMechanism mechanism)
{
    switch (mechanism) {
    case AuthMechanism::Plain: return QStringLiteral("PLAIN");
    case AuthMechanism::Login: return QStringLiteral("LOGIN");
    case AuthMechanism::CramMd5: return QStringLiteral("CRAM-MD5");
    case AuthMechanism::None: break;
    }
    return QString();
}

QByteArray PlainResponse(const QString &user, const QString &password)
{
    // The NULs are single characters because a literal "\0" would count as an empty string. User
    // "u" with password "p" gives "AHUAcA==".
    return ('\0' + user.toUtf8() + '\0' + password.toUtf8()).toBase64();
}

QByteArray Base64Text(const QString &text)
{
    return text.toUtf8().toBase64();
}

QByteArray CramMd5Response(const QString &user, const QString &password, const QByteArray &challengeBase64)
{
    const QByteArray challenge = QByteArray::fromBase64(challengeBase64.trimmed());
    // The challenge is the message and the password the key; swapping them gives another digest.
    const QByteArray digest = QMessageAuthenticationCode::hash(challenge, password.toUtf8(), QCryptographicHash::Md5).toHex();
    return (user.toUtf8() + ' ' + digest).toBase64();
}
