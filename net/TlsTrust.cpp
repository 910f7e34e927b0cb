/*
 * Converts the security setting to and from text, judges a certificate against its pin, and words
 * the messages about both. The functions share no state and work from their arguments alone, so
 * they can be called in any order. FingerprintText gives the form in which DecideTrust expects
 * both the fingerprint and the pin, and in which TrustQuestion shows it.
 */
#include "TlsTrust.h"

#include <QHostAddress>

std::optional<ConnectionSecurity> SecurityFromText(const QString &text)
{
    QString t = text.trimmed();
    // The length test keeps a lone quote from being taken for a pair. For example, ' "ssl" ' is
    // trimmed, loses its quotes and becomes SSL after the upper-casing.
    if (t.size() >= 2 && t.front() == t.back() && (t.front() == u'"' || t.front() == u'\''))
        t = t.mid(1, t.size() - 2).trimmed();
    t = t.toUpper();
    if (t == u"SSL")
        return ConnectionSecurity::Ssl;
    if (t == u"STARTTLS")
        return ConnectionSecurity::StartTls;
    if (t == u"NONE")
        return ConnectionSecurity::None;
    return std::nullopt;
}

QString UnusableSecurityText(const QString &file, const QString &key, const QString &value)
{
    // One call fills all three places at once, so a "%1" inside the user's value is shown as
    // written and not replaced.
    return QStringLiteral("%1 の %2 の値「%3」は使えません。SSL、STARTTLS、NONE のどれかを書いて下さゐ")
        .arg(file, key, value);
}

QString SecurityText(ConnectionSecurity security)
{
    switch (security) {
    case ConnectionSecurity::Ssl: return QStringLiteral("SSL");
    case ConnectionSecurity::StartTls: return QStringLiteral("STARTTLS");
    case ConnectionSecurity::None: break;
    }
    return QStringLiteral("NONE");
}

// Blanks around the pin and its letter case do not matter, but the colons do: "AB:CD" matches
// "ab:cd" and not "ABCD". A pin with an empty fingerprint gives AskChanged.
TrustDecision DecideTrust(bool systemTrusted, const QString &fingerprint, const QString &pinnedFingerprint)
{
    if (systemTrusted)
        return TrustDecision::Trusted;
    const QString pin = pinnedFingerprint.trimmed();
    if (pin.isEmpty())
        return TrustDecision::AskNew;
    // A pin names exactly one certificate; an empty fingerprint matches nothing.
    if (!fingerprint.isEmpty() && pin.compare(fingerprint, Qt::CaseInsensitive) == 0)
        return TrustDecision::Trusted;
    return TrustDecision::AskChanged;
}

QString FingerprintText(const QByteArray &digest)
{
    return QString::fromLatin1(digest.toHex(':').toUpper());
}

// The certificate's own texts are joined with +, not put into a template, so a "%1" in a subject
// stays as it is.
QString TrustQuestion(const QString &server, const CertificateFacts &facts, bool changed)
{
    QString text;
    if (changed)
        text += QStringLiteral("警告: このサーバーの証明書が、前に信頼したものから変わっています。\n\n");
    text += QStringLiteral("サーバー %1 の証明書を確認出来ませんでした。\n\n").arg(server);
    text += QStringLiteral("問題: ") + facts.problems.join(QStringLiteral("、")) + u'\n';
    text += QStringLiteral("発行先: ") + facts.subject + u'\n';
    text += QStringLiteral("発行者: ") + facts.issuer + u'\n';
    text += QStringLiteral("有効期間: %1 から %2 まで\n").arg(facts.validFrom, facts.validUntil);
    text += QStringLiteral("SHA-256 指紋: ") + facts.fingerprint + QStringLiteral("\n\n");
    text += QStringLiteral("このサーバーについて、この証明書を信頼しますか？");
    return text;
}

QString TlsUpText(const QString &protocol, const QString &cipher)
{
    return protocol + QStringLiteral(" で暗号化しました") + (cipher.isEmpty() ? QString() : QStringLiteral(" (") + cipher + u')');
}

QString PlainDataDroppedText(const QString &command)
{
    return command + QStringLiteral(" の応答の後に暗号化されずに届いたデータは、読まずに捨てました");
}

bool IsLoopbackHost(const QString &host)
{
    const QString h = host.trimmed();
    if (h.compare(QStringLiteral("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    QHostAddress address;
    return address.setAddress(h) && address.isLoopback();
}
