#include "FrmLogin.h"

#include "Codes.h"
#include "Controls.h"
#include "FrmPOP3.h"
#include "ModPOP3.h"
#include "Prompts.h"

#include <QScopedValueRollback>

namespace {

// Values of an indexed key list: Key01, Key02, ... up to the first missing key or "NO".
QStringList historyList(const IniFile &settings, const QString &key)
{
    // Numbers are padded to two digits, so 1 reads User01 and 12 reads User12. A gap ends the
    // list: with 01, 02 and 04 present, 04 is not reached.
    QStringList values;
    for (int i = 1; i <= 32767; ++i) {
        const QString value = ModPOP3::ReadSetting(settings, key + QStringLiteral("%1").arg(i, 2, 10, QChar(u'0')),
                                                   QStringLiteral("NO"), 128);
        if (value == u"NO")
            break;
        values.append(value);
    }
    return values;
}

} // namespace

FrmLogin::FrmLogin(FrmPOP3 *main) : FixedWindow(main, false), main_(main)
{
    setObjectName(QStringLiteral("FrmLogin"));
    setWindowTitle(QStringLiteral("ログイン"));
    using namespace Controls;
    const QFont mincho = MinchoFont(10.8);
    CmbServer = ComboBox(this, QStringLiteral("CmbServer"), {60, 60, 4452, 312}, mincho);
    CmbServer->setEditText(ServerPrompt);
    CmbUser = ComboBox(this, QStringLiteral("CmbUser"), {60, 540, 4452, 312}, mincho);
    CmbUser->setEditText(UserPrompt);
    EdtPass = LineBox(this, QStringLiteral("EdtPass"), {60, 1020, 4452, 432}, mincho);
    EdtPass->setEchoMode(QLineEdit::Password);
    BtnOK = Button(this, QStringLiteral("BtnOK"), QStringLiteral("&OK"), {60, 1500, 1272, 492}, mincho);
    BtnOK->setDefault(true);
    BtnEnd = Button(this, QStringLiteral("BtnEnd"), QStringLiteral("&Cancel"), {3240, 1500, 1272, 492}, mincho);
    // Hidden: they hold the server and user texts during the login.
    EdtServer = LineBox(this, QStringLiteral("EdtServer"), {60, 60, 4452, 432}, mincho);
    EdtServer->setText(ServerPrompt);
    EdtServer->hide();
    EdtUser = LineBox(this, QStringLiteral("EdtUser"), {60, 540, 4452, 432}, mincho);
    EdtUser->setText(UserPrompt);
    EdtUser->hide();
    buildSecurityChoice();
    buildCheckChoice();
    connect(BtnOK, &QPushButton::clicked, this, &FrmLogin::BtnOK_Click);
    connect(BtnEnd, &QPushButton::clicked, this, &FrmLogin::BtnEnd_Click);
    SetFixedTwips(4572, 3264);
    CentreOnScreen();
    Form_Load();
}

void FrmLogin::LoadLoginHistory()
{
    const IniFile settings = ModPOP3::Settings();  // read once, not once per key
    const QStringList servers = historyList(settings, QStringLiteral("POP3Server"));
    serverSecurities_.clear();
    for (int i = 1; i <= servers.size(); ++i) {
        const QString key = QStringLiteral("Security%1").arg(i, 2, 10, QChar(u'0'));
        const QString value = ModPOP3::ReadSetting(settings, key, QStringLiteral("NONE"), 128);
        serverSecurities_ << HistorySecurity{SecurityFromText(value), key, value};
    }
    CmbServer->addItems(servers);
    CmbUser->addItems(historyList(settings, QStringLiteral("User")));
}

void FrmLogin::Form_Load()
{
    LoadLoginHistory();
    // Adding items may have replaced the edit text: the prompts come back first.
    CmbServer->setEditText(ServerPrompt);
    CmbUser->setEditText(UserPrompt);
    if (!ModPOP3::LoginUser.trimmed().isEmpty()) {
        EdtUser->setText(ModPOP3::LoginUser);
        CmbUser->setEditText(ModPOP3::LoginUser);
    }
    if (!ModPOP3::LoginPassword.trimmed().isEmpty())
        EdtPass->setText(ModPOP3::LoginPassword);
    if (!ModPOP3::LoginServer.trimmed().isEmpty()) {
        EdtServer->setText(ModPOP3::LoginServer);
        CmbServer->setEditText(ModPOP3::LoginServer);
        // Has to follow setEditText, which makes the security follow the server text. For a server
        // typed in new and last tried without encryption, that step picks SSL/TLS and this one
        // brings the user's own choice back.
        SetSecurity(ModPOP3::LoginSecurity);
    }
}

void FrmLogin::BtnOK_Click()
{
    const QScopedValueRollback<bool> running(loggingIn_, true);
    try {
        login();
    } catch (const WaitCancelled &) {
        // Cancel ended the attempt and is closing the dialog: nothing to say.
        Pop3Engine &engine = *main_->Engine;
        engine.ResetSocket();
        engine.LoggedIn = false;
        main_->EnableButtons();
        BtnOK->setEnabled(true);
    } catch (const WaitError &e) {
        // The server did not answer or the connection broke while waiting: the
        // session is over, and the dialog stays for another try.
        Pop3Engine &engine = *main_->Engine;
        engine.ResetSocket();
        engine.LoggedIn = false;
        main_->EnableButtons();
        BtnOK->setEnabled(true);
        Prompts::Show(this, QString::fromStdString(e.what()), Prompts::Icon::Warning);
    } catch (const std::exception &e) {
        Prompts::Show(this, QString::fromStdString(e.what()), Prompts::Icon::Warning);
    }
}

void FrmLogin::login()
{
    const struct { QWidget *box; QString text; QString message; } checks[] = {
        {CmbServer, CmbServer->currentText(), QStringLiteral("ｻｰﾊﾞ名を入力して下さゐ")},
        {CmbUser, CmbUser->currentText(), QStringLiteral("ﾕｰｻﾞ名を入力して下さゐ")},
        {EdtPass, EdtPass->text(), QStringLiteral("ﾊﾟｽﾜｰﾄﾞを入力して下さゐ")},
    };
    for (const auto &check : checks) {
        if (check.text.trimmed().isEmpty()) {
            Prompts::Show(this, check.message, Prompts::Icon::Warning);
            check.box->setFocus();
            return;
        }
    }
    const std::optional<ConnectionSecurity> security = Security();
    if (!security) {
        Prompts::Show(this, unusableSecurity_, Prompts::Icon::Warning);
        CmbSecurity->setFocus();
        return;  // nothing connects
    }
    saveCheckInterval();
    BtnOK->setEnabled(false);
    Pop3Engine &engine = *main_->Engine;
    engine.PendingCommand = CmdNone;
    EdtServer->setText(CmbServer->currentText());
    EdtUser->setText(CmbUser->currentText());
    ModPOP3::LoginUser = EdtUser->text();
    ModPOP3::LoginPassword = EdtPass->text();
    ModPOP3::LoginServer = EdtServer->text();
    ModPOP3::LoginSecurity = *security;
    if (!connectSecurely(ModPOP3::LoginSecurity))
        return;  // no connection, or none that may carry the password: the dialog stays for another try
    if (!engine.LoggedIn)
        return sessionEnded();  // the server refused at its greeting

    const auto bytes = [](const QString &text) { return Codes::toSjis(text); };
    const struct { QByteArray line; QString logText; int code; QString status; } steps[] = {
        {bytes(QStringLiteral("USER ") + ModPOP3::LoginUser + QStringLiteral("\r\n")),
         QStringLiteral("USER ") + ModPOP3::LoginUser + QStringLiteral("\r\n"), CmdUser, QStringLiteral("USER コマンド送信")},
        {bytes(QStringLiteral("PASS ") + ModPOP3::LoginPassword + QStringLiteral("\r\n")),
         QStringLiteral("PASS ******\r\n"), CmdPass, QStringLiteral("PASS コマンド送信")},
        {"STAT \r\n", QStringLiteral("STAT \r\n"), CmdStat, QStringLiteral("STAT コマンド送信")},
    };
    for (const auto &step : steps) {
        engine.CommandStep(step.line, step.logText, step.code, step.status);
        // A negative answer (a wrong password) has ended the session: nothing more is written.
        if (!engine.LoggedIn)
            return sessionEnded();
    }
    keepPassword();
    BtnOK->setEnabled(true);
    accept();
}

void FrmLogin::sessionEnded()
{
    // LoggedIn is already false on both ways into this method, so it is not cleared here as it is
    // in BtnOK_Click.
    Pop3Engine &engine = *main_->Engine;
    QString text = engine.TakeSessionEnd();
    if (text.isEmpty())
        text = QStringLiteral("サーバーが接続を切りました");
    engine.ResetSocket();
    main_->EnableButtons();
    BtnOK->setEnabled(true);  // the dialog stays for another try, the password can be retyped
    Prompts::Show(this, text, Prompts::Icon::Warning);
}

void FrmLogin::BtnEnd_Click()
{
    // While the login connects or waits, the attempt ends at once: its socket
    // closes, and no time-out of it comes after the dialog has gone.
    if (loggingIn_)
        main_->Engine->Cancel(QStringLiteral("ログインを取り止めました"));
    main_->EnableButtons();
    QDialog::reject();
}
