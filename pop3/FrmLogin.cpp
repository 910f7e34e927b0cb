/*
 * Runs the login dialog from filling its boxes to an open POP3 session. Loading fills the two
 * combo lists from the numbered history keys and then puts the values of the last attempt on top.
 * OK checks the boxes, stores the values in ModPOP3, connects through the main window's engine and
 * waits for the greeting before it sends USER, PASS and STAT, one reply at a time. The dialog
 * closes as accepted only after the last reply; a wait that fails throws out of login() into
 * BtnOK_Click, which keeps the dialog open.
 */
#include "FrmLogin.h"

#include "Codes.h"
#include "FrmPOP3.h"
#include "ModPOP3.h"
#include "Prompts.h"

namespace {

// Values of an indexed key list: Key01, Key02, ... up to the first missing key or "NO".
QStringList historyList(const QString &key)
{
    QStringList values;
    for (int i = 1; i <= 32767; ++i) {
        // The number is padded to at least two digits: User01, User12, but User100. A size of 128
        // lets at most 127 characters of a value through.
        const QString value = ModPOP3::ReadSetting(key + QStringLiteral("%1").arg(i, 2, 10, QChar(u'0')),
                                                   QStringLiteral("NO"), 128);
        if (value == u"NO")
            break;
        values.append(value);
    }
    return values;
}

QComboBox *makeCombo(QWidget *parent, const char *name, const QString &prompt, int top)
{
    auto *combo = new QComboBox(parent);
    combo->setObjectName(QString::fromLatin1(name));
    combo->setEditable(true);
    // Typed text stays in the edit field only; pressing Enter does not add it to the drop-down
    // list.
    combo->setInsertPolicy(QComboBox::NoInsert);
    combo->setFont(MinchoFont(10.8));
    combo->setEditText(prompt);
    FixedWindow::Place(combo, 60, top, 4452, 312);
    FixedWindow::SelectAllOnFocus(combo);
    return combo;
}

// The hidden boxes lie at the places of the two combos and mirror their text. The user types in
// the combos, and login() copies the text here before it goes on to ModPOP3.
QLineEdit *makeHidden(QWidget *parent, const char *name, const QString &text, int top)
{
    auto *box = new QLineEdit(text, parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setFont(MinchoFont(10.8));
    FixedWindow::Place(box, 60, top, 4452, 432);
    FixedWindow::SelectAllOnFocus(box);
    box->hide();
    return box;
}

} // namespace

FrmLogin::FrmLogin(FrmPOP3 *main) : FixedWindow(main, false), main_(main)
{
    setObjectName(QStringLiteral("FrmLogin"));
    setWindowTitle(QStringLiteral("ログイン"));
    CmbServer = makeCombo(this, "CmbServer", ServerPrompt, 60);
    CmbUser = makeCombo(this, "CmbUser", UserPrompt, 540);
    EdtPass = new QLineEdit(this);
    EdtPass->setObjectName(QStringLiteral("EdtPass"));
    EdtPass->setFont(MinchoFont(10.8));
    EdtPass->setEchoMode(QLineEdit::Password);
    Place(EdtPass, 60, 1020, 4452, 432);
    SelectAllOnFocus(EdtPass);
    BtnOK = new QPushButton(QStringLiteral("&OK"), this);
    BtnOK->setObjectName(QStringLiteral("BtnOK"));
    BtnOK->setFont(MinchoFont(10.8));
    BtnOK->setDefault(true);
    Place(BtnOK, 60, 1500, 1272, 492);
    BtnEnd = new QPushButton(QStringLiteral("&Cancel"), this);
    BtnEnd->setObjectName(QStringLiteral("BtnEnd"));
    BtnEnd->setFont(MinchoFont(10.8));
    BtnEnd->setAutoDefault(false);
    Place(BtnEnd, 3240, 1500, 1272, 492);
    EdtServer = makeHidden(this, "EdtServer", ServerPrompt, 60);
    EdtUser = makeHidden(this, "EdtUser", UserPrompt, 540);
    connect(BtnOK, &QPushButton::clicked, this, &FrmLogin::BtnOK_Click);
    connect(BtnEnd, &QPushButton::clicked, this, &FrmLogin::BtnEnd_Click);
    // The right edge of the boxes and of the Cancel button is 60 + 4452 = 3240 + 1272 = 4512,
    // which leaves a margin of 60 in the width of 4572.
    SetFixedTwips(4572, 2064);
    CentreOnScreen();
    // Loading comes last because it writes into the combos, the password box and both hidden
    // boxes, which must exist by then.
    Form_Load();
}

void FrmLogin::LoadLoginHistory()
{
    CmbServer->addItems(historyList(QStringLiteral("POP3Server")));
    CmbUser->addItems(historyList(QStringLiteral("User")));
}

void FrmLogin::Form_Load()
{
    LoadLoginHistory();
    // Adding items may have replaced the edit text: the prompts come back first.
    CmbServer->setEditText(ServerPrompt);
    CmbUser->setEditText(UserPrompt);
    // Trimming serves only the test for a blank value. What is shown is the stored text with its
    // spaces, and a blank value leaves the prompt standing.
    if (!ModPOP3::LoginUser.trimmed().isEmpty()) {
        EdtUser->setText(ModPOP3::LoginUser);
        CmbUser->setEditText(ModPOP3::LoginUser);
    }
    if (!ModPOP3::LoginPassword.trimmed().isEmpty())
        EdtPass->setText(ModPOP3::LoginPassword);
    if (!ModPOP3::LoginServer.trimmed().isEmpty()) {
        EdtServer->setText(ModPOP3::LoginServer);
        CmbServer->setEditText(ModPOP3::LoginServer);
    }
}

// login() blocks in nested waits and reports a broken or silent connection by throwing, so the
// cleanup for every failed wait after the connect sits here in one place.
void FrmLogin::BtnOK_Click()
{
    try {
        login();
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
    // The table's order is the order of the checks: the first blank box gets the message and the
    // focus, and nothing has been sent or disabled yet.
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
    // The waits below let events through, so a second click could start another login inside this
    // one if the button stayed enabled.
    BtnOK->setEnabled(false);
    Pop3Engine &engine = *main_->Engine;
    // No command is open while the greeting is awaited, so the engine must not take it for the
    // reply to an earlier one.
    engine.PendingCommand = CmdNone;
    EdtServer->setText(CmbServer->currentText());
    EdtUser->setText(CmbUser->currentText());
    ModPOP3::LoginUser = EdtUser->text();
    ModPOP3::LoginPassword = EdtPass->text();
    ModPOP3::LoginServer = EdtServer->text();

    // For commands WaitSendComplete clears this flag, but nothing is sent before the greeting, so
    // it is cleared by hand and before the connection starts.
    engine.ReplyArrived = false;  // the greeting is the first answer
    engine.StartConnect(ModPOP3::LoginServer.trimmed(), 110);
    engine.LoggedIn = true;
    main_->SetStatus(QStringLiteral("コネクト待ち"));
    engine.Connected = false;
    QString error;
    if (!engine.WaitConnect(&error)) {
        // No connection: nothing to log out of, and the dialog stays for another try.
        engine.LoggedIn = false;
        engine.ResetSocket();
        main_->EnableButtons();
        BtnOK->setEnabled(true);
        Prompts::Show(this, error, Prompts::Icon::Warning);
        return;
    }
    main_->SetStatus(QStringLiteral("コネクト完了"));
    // The server speaks first in POP3. USER goes out only after this line has come, or the
    // greeting would be counted as the answer to USER.
    engine.WaitReceive();  // the greeting

    const auto bytes = [](const QString &text) { return Codes::toSjis(text); };
    engine.CommandStep(bytes(QStringLiteral("USER ") + ModPOP3::LoginUser + QStringLiteral("\r\n")),
                       QStringLiteral("USER ") + ModPOP3::LoginUser + QStringLiteral("\r\n"), CmdUser,
                       QStringLiteral("USER コマンド送信"));
    // CommandStep takes the bytes to send and the text to log separately. Here the log text is a
    // fixed mask, so the password goes to the socket but not into the log box.
    engine.CommandStep(bytes(QStringLiteral("PASS ") + ModPOP3::LoginPassword + QStringLiteral("\r\n")),
                       QStringLiteral("PASS ******\r\n"), CmdPass, QStringLiteral("PASS コマンド送信"));
    engine.CommandStep("STAT \r\n", QStringLiteral("STAT \r\n"), CmdStat, QStringLiteral("STAT コマンド送信"));
    BtnOK->setEnabled(true);
    // Reached only when none of the waits above has thrown.
    accept();
}

// The main window's buttons are released before the dialog closes. The qualified call runs
// QDialog's own reject and not an override of it.
void FrmLogin::BtnEnd_Click()
{
    main_->EnableButtons();
    QDialog::reject();
}
