// SMTP authentication (RFC 4954): the choice of mechanism and its encodings.
// PLAIN (RFC 4616) and LOGIN carry the password itself and go only over TLS;
// CRAM-MD5 (RFC 2195) carries a keyed digest, the only one allowed in the clear.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

enum class AuthMechanism { None, Plain, Login, CramMd5 };

// The mechanism to use of those offered; None when none may carry the password here.
AuthMechanism ChooseAuthMechanism(const QStringList &offered, bool overTls);
QString AuthMechanismName(AuthMechanism mechanism);

// base64 of NUL user NUL password, UTF-8.
QByteArray PlainResponse(const QString &user, const QString &password);
// base64 of a text (the two answers of LOGIN), UTF-8.
QByteArray Base64Text(const QString &text);
// The answer to a CRAM-MD5 challenge (the base64 text after "334 "): base64 of
// user, a blank and the lower-case hex HMAC-MD5 of the challenge keyed by the password.
QByteArray CramMd5Response(const QString &user, const QString &password, const QByteArray &challengeBase64);
