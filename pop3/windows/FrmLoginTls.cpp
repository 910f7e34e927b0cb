// The security of the login: the choice in the dialog, the connection with
// TLS from the first byte or after STLS, and the question about a certificate
// that nobody vouches for.
#include "FrmLogin.h"

#include "CertificatePins.h"
#include "Controls.h"
#include "FrmPOP3.h"
#include "ModPOP3.h"
#include "Prompts.h"

void FrmLogin::buildSecurityChoice()
{
    CmbSecurity = Controls::ComboBox(this, QStringLiteral("CmbSecurity"), {60, 2040, 4452, 312},
                                     MinchoFont(10.8));
    CmbSecurity->setEditable(false);
    CmbSecurity->addItem(QStringLiteral("SSL/TLS (ポート 995)"), int(ConnectionSecurity::Ssl));
    CmbSecurity->addItem(QStringLiteral("STARTTLS (ポート 110)"), int(ConnectionSecurity::StartTls));
    CmbSecurity->addItem(QStringLiteral("暗号化なし (ポート 110)"), int(ConnectionSecurity::None));
    connect(CmbServer, &QComboBox::editTextChanged, this, &FrmLogin::CmbServer_Change);
}

std::optional<ConnectionSecurity> FrmLogin::Security() const
{
    const int data = CmbSecurity->currentData().toInt();
    if (data == UnusableSecurity)
        return std::nullopt;
    return ConnectionSecurity(data);
}

void FrmLogin::SetSecurity(ConnectionSecurity security)
{
    CmbSecurity->setCurrentIndex(CmbSecurity->findData(int(security)));
}

void FrmLogin::CmbServer_Change(const QString &text)
{
    if (const int unusable = CmbSecurity->findData(UnusableSecurity); unusable >= 0)
        CmbSecurity->removeItem(unusable);
    unusableSecurity_.clear();
    for (int i = 0; i < CmbServer->count() && i < serverSecurities_.size(); ++i) {
        if (CmbServer->itemText(i) == text) {
            const HistorySecurity &history = serverSecurities_[i];
            if (history.security) {
                SetSecurity(*history.security);
                return;
            }
            // Taking it for any of the three would be a guess: it stays what it is.
            unusableSecurity_ = UnusableSecurityText(QStringLiteral("POP3.Ini"), history.key, history.value);
            CmbSecurity->addItem(QStringLiteral("%1 の値「%2」は使えません").arg(history.key, history.value),
                                 UnusableSecurity);
            CmbSecurity->setCurrentIndex(CmbSecurity->count() - 1);
            return;
        }
    }
    SetSecurity(ConnectionSecurity::Ssl);
}

bool FrmLogin::connectSecurely(ConnectionSecurity security)
{
    Pop3Engine &engine = *main_->Engine;
    SocketControl &socket = *main_->WSock;
    const QString server = ModPOP3::LoginServer.trimmed();
    QString host;
    int port = 0;
    SocketControl::SplitHostPort(server, ModPOP3::DefaultPort(security), &host, &port);
    for (int attempt = 1;; ++attempt) {
        engine.ReplyArrived = false;  // the greeting is the first answer
        engine.StartConnect(server, ModPOP3::DefaultPort(security), security == ConnectionSecurity::Ssl,
                            CertificatePins::Pinned(ModPOP3::IniPath(), host));
        engine.LoggedIn = true;
        main_->SetStatus(QStringLiteral("コネクト待ち"));
        engine.Connected = false;
        QString error;
        bool up = engine.WaitConnect(&error);
        if (up) {
            main_->SetStatus(QStringLiteral("コネクト完了"));
            try {
                engine.WaitReceive();  // the greeting
                if (!engine.LoggedIn)
                    return true;  // a negative greeting ended the session: the login says so
                if (security == ConnectionSecurity::StartTls)
                    engine.StartTls();
            } catch (const WaitCancelled &) {
                throw;  // the user gave up: the login ends without a word
            } catch (const std::exception &e) {
                // The greeting or TLS did not come, or the connection went on the way.
                up = false;
                error = QString::fromStdString(e.what());
            }
        }
        if (up) {
            if (security != ConnectionSecurity::None) {
                const QString tls = socket.TlsText();
                main_->AppendLog(tls + QStringLiteral("\r\n"));
                main_->SetStatus(tls);
            } else if (!IsLoopbackHost(host) && !ModPOP3::PlainPasswordWarned) {
                ModPOP3::PlainPasswordWarned = true;
                const QString warning = QStringLiteral("注意: 暗号化なしの接続です。パスワードは暗号化されずに送られます");
                main_->AppendLog(warning + QStringLiteral("\r\n"));
                main_->SetStatus(warning);
            }
            return true;
        }
        // Nothing to log out of: the session ends here, and the dialog stays for another try.
        const std::optional<UntrustedCertificate> untrusted = socket.Untrusted();
        engine.LoggedIn = false;
        engine.ResetSocket();
        if (untrusted && attempt < 3) {
            const bool trust = Prompts::Ask(this, TrustQuestion(host, untrusted->facts, untrusted->changed),
                                            untrusted->changed ? Prompts::Icon::Warning : Prompts::Icon::Question, false);
            if (trust) {
                CertificatePins::Pin(ModPOP3::IniPath(), host, untrusted->facts.fingerprint);
                continue;
            }
            error = QStringLiteral("証明書を信頼しないため、ログインを取り止めました");
        }
        main_->SetStatus(error);
        main_->EnableButtons();
        BtnOK->setEnabled(true);
        Prompts::Show(this, error, Prompts::Icon::Warning);
        return false;
    }
}
