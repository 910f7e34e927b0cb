// The session of a send up to MAIL FROM: the connection with its security,
// the question about a certificate that nobody vouches for, EHLO (RFC 5321)
// or HELO, STARTTLS (RFC 3207) and AUTH (RFC 4954) with the password of the run.
#include "FrmSMTP.h"

#include "CertificatePins.h"
#include "Codes.h"
#include "ModSMTP.h"
#include "Prompts.h"
#include "SecretStore.h"

namespace {
// Goes to CommandStep beside a line that carries the password or an answer computed from it. AUTH
// PLAIN has its own text, because there the command and the secret share one line.
const QString Hidden = QStringLiteral("******\r\n");
}

// Returns an empty string when the session is ready for MAIL FROM, otherwise the reason as text.
// An SmtpFailure that is not about an untrusted certificate passes through to the caller, so a
// caller has to handle both ways of failing.
QString FrmSMTP::openSession()
{
    // A value that names no security is never taken for one: nothing connects.
    if (!Security)
        return UnusableSecurityText(QStringLiteral("SMTP.Ini"), QStringLiteral("Security"), SecurityValue);
    // The host split off here is the key for the pinned certificate and, in authenticate, for the
    // password. Connect gets the text of the field itself.
    QString host;
    int port = 0;
    SocketControl::SplitHostPort(EdtSMTPIP->text().trimmed(), ModSMTP::DefaultPort(*Security), &host, &port);
    EhloExtensions extensions;
    // Only an exception over an untrusted certificate starts another attempt. Attempts 1 and 2 may
    // each end in a question to the user; a failure in attempt 3 is thrown on, so there are at
    // most two questions per send.
    for (int attempt = 1;; ++attempt) {
        try {
            // A refusal that comes back as text ends the session at once and is not tried again.
            const QString why = greetServer(host, &extensions);
            if (!why.isEmpty())
                return why;
            break;
        } catch (const SmtpFailure &) {
            // Held as a value before the socket is reset, since the question and the pin below
            // still need the facts. With nothing in it the failure had another cause, and no
            // answer of the user could help.
            const std::optional<UntrustedCertificate> untrusted = WSock->Untrusted();
            if (!untrusted || attempt >= 3)
                throw;
            // Comes before the question, so it also runs when the user declines. The next attempt
            // connects from the start.
            Engine->ResetSocket();
            if (!Prompts::Ask(this, TrustQuestion(host, untrusted->facts, untrusted->changed),
                              untrusted->changed ? Prompts::Icon::Warning : Prompts::Icon::Question, false))
                return QStringLiteral("証明書を信頼しないため、送信を取り止めました");
            // Has to be stored before the loop goes round: greetServer reads the pin for the same
            // host again and hands it to Connect.
            CertificatePins::Pin(ModSMTP::IniPath(), host, untrusted->facts.fingerprint);
        }
    }
    // Outside the try block: an SmtpFailure during AUTH goes straight to the caller and never
    // leads to the certificate question.
    return authenticate(host, extensions);
}

// Connects and greets, and brings up TLS where Security asks for it. Returns an empty string on
// success, otherwise the reason. The extensions are filled in only on the EHLO path; after HELO
// they stay as they were, which does no harm because authenticate returns at once without a user
// name.
QString FrmSMTP::greetServer(const QString &host, EhloExtensions *extensions)
{
    // The third argument is true only for Ssl, where TLS starts with the connection. With StartTls
    // the greeting and the first EHLO still travel in the clear.
    const SmtpReply greeting = Engine->Connect(EdtSMTPIP->text(), ModSMTP::DefaultPort(*Security),
                                               Security == ConnectionSecurity::Ssl,
                                               CertificatePins::Pinned(ModSMTP::IniPath(), host));
    if (!greeting.IsPositive())
        return greeting.OneLine();
    // Adds the line end, so callers pass the bare command. The code names the step, not the reply
    // expected: each caller judges the reply itself.
    const auto command = [&](const QString &line, int code, const QString &status) {
        return Engine->CommandStep(Codes::toSjis(line + QStringLiteral("\r\n")), code, status);
    };
    // HELO is enough only when neither TLS nor a login is wanted. STARTTLS and AUTH are both
    // announced in the reply to EHLO, so a user name alone already leads to the EHLO path.
    if (Security == ConnectionSecurity::None && SmtpUser.isEmpty()) {
        const SmtpReply helo = command(QStringLiteral("HELO ") + HelloName, SmtpHelo, QStringLiteral("HELO コマンド送信"));
        return helo.IsPositive() ? QString() : helo.OneLine();
    }
    // Each call replaces the whole list of extensions and merges nothing, which the second EHLO
    // after STARTTLS relies on.
    const auto ehlo = [&]() {
        const SmtpReply reply = command(QStringLiteral("EHLO ") + HelloName, SmtpEhlo, QStringLiteral("EHLO コマンド送信"));
        *extensions = ParseEhloReply(reply.text);
        return reply;
    };
    // There is no falling back to HELO here: a refused EHLO ends the session.
    if (const SmtpReply reply = ehlo(); !reply.IsPositive())
        return reply.OneLine();
    if (Security == ConnectionSecurity::StartTls) {
        if (!extensions->Has(QStringLiteral("STARTTLS")))
            return QStringLiteral("サーバーが STARTTLS を提供していません。暗号化しないままでは送信しません");
        const SmtpReply go = command(QStringLiteral("STARTTLS"), SmtpStartTls, QStringLiteral("STARTTLS コマンド送信"));
        // Exactly 220 is needed, not just any positive reply, because the TLS handshake may begin
        // only when the server has said that it is ready for it.
        if (go.code != 220)
            return QStringLiteral("サーバーが STARTTLS を受け付けませんでした: ") + go.OneLine();
        Engine->StartTls();
        // What the server offered in the clear no longer counts.
        if (const SmtpReply reply = ehlo(); !reply.IsPositive())
            return reply.OneLine();
    }
    // Reached with Ssl and StartTls alike, after the last EHLO, so the text describes the
    // connection that AUTH and the mail will use.
    if (Security != ConnectionSecurity::None) {
        const QString tls = WSock->TlsText();
        AppendLog(tls + QStringLiteral("\r\n"));
        SetStatus(tls);
    }
    return QString();
}

// Logs in with a password from this run, from the store or from the user, in that order. Returns
// an empty string on success or when no user name is set, otherwise the reason. The extensions
// must come from the last EHLO on this connection.
QString FrmSMTP::authenticate(const QString &host, const EhloExtensions &extensions)
{
    if (SmtpUser.isEmpty())
        return QString();
    // Asks the socket and not the Security setting, so the choice of mechanism rests on the actual
    // state of the connection.
    const bool overTls = WSock->IsEncrypted();
    const AuthMechanism mechanism = ChooseAuthMechanism(extensions.authMechanisms, overTls);
    if (mechanism == AuthMechanism::None) {
        if (!overTls)
            return QStringLiteral("暗号化されていない接続では、パスワードを送れません (サーバーが CRAM-MD5 を提供していません)。"
                                  "SMTP.Ini の Security を SSL か STARTTLS にして下さゐ");
        return QStringLiteral("サーバーが使える認証方式 (PLAIN, LOGIN, CRAM-MD5) を提供していません");
    }
    // Made from user and host together, so a password kept for one account is not tried on another
    // server or for another user.
    const QString key = SecretStore::KeyFor(SmtpUser, host);
    // Ends after two rounds at the latest, as only round 1 can reach the continue. Example: a
    // stored password gets 535 in round 1, round 2 asks the user, and a second 535 is returned as
    // the reason.
    for (int round = 1;; ++round) {
        QString password;
        bool remembered = false;  // not typed for this send
        bool fromStore = false;
        bool remember = false;
        // The password of this run goes first and spares a look into the store. A different key,
        // after a change of user or host, leads to the store instead.
        if (round == 1 && !ModSMTP::SessionPassword.isEmpty() && ModSMTP::SessionPasswordKey == key) {
            password = ModSMTP::SessionPassword;
            remembered = true;
        } else {
            // Read in round 2 as well, though the password found is not used then: the state and
            // reason decide whether the prompt can offer to remember the new one.
            const SecretStore::Lookup stored = SecretStore::Read(key);
            if (round == 1 && stored.state == SecretStore::Lookup::Found) {
                password = stored.password;
                remembered = fromStore = true;
            } else {
                Prompts::PasswordRequest request;
                request.text = QStringLiteral("SMTP サーバー %1 のユーザー %2 のパスワードを入力して下さゐ").arg(host, SmtpUser);
                // Only a store that is unavailable rules out remembering; a store that merely has
                // no entry for this key does not.
                request.canRemember = stored.state != SecretStore::Lookup::Unavailable;
                request.whyNotRemember = stored.reason;
                const Prompts::PasswordAnswer answer = Prompts::AskPassword(this, request);
                // Nothing has been sent for AUTH in this round yet when the user gives up here.
                if (!answer.given)
                    return QStringLiteral("パスワードが入力されなかったため、送信を取り止めました");
                password = answer.password;
                remember = answer.remember;
            }
        }
        const SmtpReply reply = runAuth(mechanism, password);
        if (reply.code == 235) {
            // Kept only after the server has accepted it, and always together with its key,
            // because the check in round 1 compares both.
            ModSMTP::SessionPassword = password;
            ModSMTP::SessionPasswordKey = key;
            QString why;
            // A failed write is only logged: the login has already succeeded, and the mail can go
            // out.
            if (remember && !SecretStore::Write(key, password, &why))
                AppendLog(QStringLiteral("パスワードを保管出来ませんでした: ") + why + QStringLiteral("\r\n"));
            return QString();
        }
        // Any reply other than 235 clears these, even a temporary refusal, so the next send starts
        // from the store or the prompt.
        ModSMTP::SessionPassword.clear();
        ModSMTP::SessionPasswordKey.clear();
        // Only 535, the reply for wrong credentials, leads to a new question, and only for a
        // password that was not typed just now. Another code, such as 454 for a temporary failure,
        // returns at once and leaves the stored entry in place. So does a rejected password of the
        // run, which removes nothing from the store.
        if (remembered && round == 1 && reply.code == 535) {
            // The remembered password is out of date: forget it and ask.
            if (fromStore)
                SecretStore::Remove(key);
            SetStatus(QStringLiteral("覚えていたパスワードを拒否されました。もう一度入力して下さゐ"));
            continue;
        }
        return QStringLiteral("認証を拒否されました: ") + reply.OneLine();
    }
}

// Runs one AUTH exchange and returns the last reply without judging it; authenticate looks for
// 235. A step that is refused midway returns that refusal.
SmtpReply FrmSMTP::runAuth(AuthMechanism mechanism, const QString &password)
{
    const QString status = QStringLiteral("AUTH コマンド送信");
    switch (mechanism) {
    case AuthMechanism::Plain:
        // User and password go along with the command, so there is no 334 step in between.
        return Engine->CommandStep("AUTH PLAIN " + PlainResponse(SmtpUser, password) + "\r\n", SmtpAuth, status,
                                   QStringLiteral("AUTH PLAIN ******\r\n"));
    case AuthMechanism::Login: {
        SmtpReply reply = Engine->CommandStep("AUTH LOGIN\r\n", SmtpAuth, status);
        // Each part waits for its 334. If the server refuses the command or the user name, the
        // password is never sent.
        if (reply.code != 334)
            return reply;
        reply = Engine->CommandStep(Base64Text(SmtpUser) + "\r\n", SmtpAuth, status);
        if (reply.code != 334)
            return reply;
        return Engine->CommandStep(Base64Text(password) + "\r\n", SmtpAuth, status, Hidden);
    }
    case AuthMechanism::CramMd5: {
        const SmtpReply challenge = Engine->CommandStep("AUTH CRAM-MD5\r\n", SmtpAuth, status);
        if (challenge.code != 334)
            return challenge;
        // Cuts the code and its separator off the reply, so "334 QUJD" gives "QUJD", which is
        // passed on still in base64. What goes back is computed from the password and the
        // challenge; the password itself does not travel.
        return Engine->CommandStep(CramMd5Response(SmtpUser, password, challenge.text.mid(4).trimmed().toLatin1()) + "\r\n",
                                   SmtpAuth, status, Hidden);
    }
    case AuthMechanism::None:
        break;
    }
    return SmtpReply();
}
