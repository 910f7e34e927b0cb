// The login dialog: server, user name and password, then the login itself.
//
// Shown modally by the main window's login button. Its OK button connects to
// the server (port 995 for SSL/TLS, else 110, unless the server text names
// another), waits for the greeting (and TLS after STLS) and runs USER, PASS and
// STAT through the command engine. The values
// of the attempt are remembered in memory only, for the next dialog. Cancel
// (Esc, the close box) pressed during the login ends the attempt at once.
//
// The security of the connection is chosen per server (CmbSecurity, on a row
// of its own below the buttons): a server from the history takes its
// Security key, a server typed in new starts at SSL/TLS (FrmLoginTls.cpp).
// A key whose value names no security shows as a choice of its own that
// refuses the login with a message, until another choice is made.
//
// Below it, the timed check's interval and whether the password is kept in
// the desktop's secret store for it (FrmLoginCheck.cpp).
#pragma once

#include "FixedWindow.h"
#include "TlsTrust.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

class FrmPOP3;

class FrmLogin : public FixedWindow {
    Q_OBJECT
public:
    explicit FrmLogin(FrmPOP3 *main);

    QComboBox *CmbServer;
    QComboBox *CmbUser;
    QLineEdit *EdtPass;
    QPushButton *BtnOK;
    QPushButton *BtnEnd;
    QComboBox *CmbSecurity;  // SSL/TLS, STARTTLS or none; the item data is the ConnectionSecurity
                             // (UnusableSecurity for a history value that names none)
    QLineEdit *EdtServer;  // hidden: the server text during the login
    QLineEdit *EdtUser;    // hidden: the user text during the login
    QLabel *LblInterval;
    QSpinBox *SpnInterval;   // POP3.Ini [POP3] CheckInterval, minutes
    QCheckBox *ChkRemember;  // keep this login's password for the timed check
    // The choice of ChkRemember, offered again by the next dialog of the run.
    static inline bool KeepPasswordChosen = false;

    static inline const QString ServerPrompt = QStringLiteral("POP3 ｻｰﾊﾞ名は？");
    static inline const QString UserPrompt = QStringLiteral("ﾕｰｻﾞ名は？下はﾊﾟｽﾜｰﾄﾞです。");

    void LoadLoginHistory();
    // None while the choice is a history value that names no security.
    std::optional<ConnectionSecurity> Security() const;
    void SetSecurity(ConnectionSecurity security);

protected:
    void CancelAction() override { BtnEnd->click(); }

private:
    void Form_Load();
    void BtnOK_Click();
    void BtnEnd_Click();
    void login();
    // The server ended the session during the login: its answer in a message,
    // OK enabled again.
    void sessionEnded();
    void buildSecurityChoice();
    // The server's security follows the server text: its history key, or SSL/TLS.
    void CmbServer_Change(const QString &text);
    // Connects with the chosen security, asks about an untrusted certificate,
    // and waits for the greeting (and TLS after STLS); false when the login ends here.
    bool connectSecurely(ConnectionSecurity security);
    void buildCheckChoice();
    // Writes CheckInterval when the spin box changed it; a failure is shown and the login goes on.
    void saveCheckInterval();
    // The password of the login that just succeeded into the secret store, when asked for.
    void keepPassword();
    int intervalRead_ = 0;
    struct HistorySecurity {
        std::optional<ConnectionSecurity> security;
        QString key, value;  // as written, for the message when it names no security
    };
    QList<HistorySecurity> serverSecurities_;  // beside each history server
    static constexpr int UnusableSecurity = -1;
    QString unusableSecurity_;  // why the unusable choice refuses the login
    bool loggingIn_ = false;  // the OK button's login is under way: Cancel ends it

    FrmPOP3 *main_;
};
