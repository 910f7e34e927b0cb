// The timed check of the mailbox window: every CheckInterval minutes, while
// the user does nothing with the program, a session of its own looks for new
// mails in the mailbox of POP3Server01 and User01; the tray and a desktop
// notice show what it found, and its failures go to the tray's tooltip only.
#include "FrmPOP3.h"

#include "CheckSettings.h"
#include "ModPOP3.h"
#include "SecretStore.h"

#include <QApplication>

void FrmPOP3::buildTimedCheck()
{
    TimedCheck = new MailCheck(this);
    Tray = new NewMailTray(this);
    Schedule = new CheckSchedule([this] { return BusyForTimedCheck(); }, this);
    connect(Schedule, &CheckSchedule::Due, this, &FrmPOP3::RunTimedCheck);
    connect(TimedCheck, &MailCheck::Finished, this, &FrmPOP3::timedCheckEnded);
    connect(Tray, &NewMailTray::Activated, this, &FrmPOP3::BringUp);
    ReloadCheckInterval();
}

bool FrmPOP3::BusyForTimedCheck() const
{
    return Engine->LoggedIn || TimedCheck->Running() || !BtnLogIn->isEnabled() || ModPOP3::ReplyWindowOpen
           || QApplication::activeModalWidget() || QApplication::activePopupWidget();
}

void FrmPOP3::ReloadCheckInterval()
{
    const int minutes = CheckSettings::IntervalMinutes();
    if (minutes == 0) {
        Schedule->SetIntervalMs(0);
        Tray->Hide();
        return;
    }
    Schedule->SetIntervalMs(testIntervalMs_ > 0 ? testIntervalMs_ : qint64(minutes) * 60 * 1000);
}

void FrmPOP3::SetCheckIntervalMsForTests(qint64 ms)
{
    testIntervalMs_ = ms;
    ReloadCheckInterval();
}

void FrmPOP3::RunTimedCheck()
{
    ReloadCheckInterval();
    if (!Schedule->Running())
        return;  // switched off by hand meanwhile
    const auto failed = [this](const QString &why) {
        MailCheck::Result result;
        result.failure = why;
        Tray->CheckEnded(result);
    };
    const CheckSettings::Account account = CheckSettings::CheckedAccount(ModPOP3::Settings());
    if (account.server.isEmpty())
        return failed(QStringLiteral("POP3.Ini に POP3Server01 と User01 がありません"));
    if (!account.securityKnown)
        return failed(QStringLiteral("POP3.Ini の Security01 の値が使えません"));
    const SecretStore::Lookup password
        = SecretStore::Read(CheckSettings::PasswordKey(account.user, account.server), SecretStore::Pop3Service);
    if (BusyForTimedCheck())
        return;  // the user began something while the store answered: the next tick tries again
    if (password.state == SecretStore::Lookup::NotFound)
        return failed(QStringLiteral("パスワードが保管されていません (ログインの画面で「パスワードを保管する」を選んで下さゐ)"));
    if (password.state != SecretStore::Lookup::Found)
        return failed(password.reason);
    TimedCheck->Start({account.server, account.user, password.password, account.security}, Pop3Engine::TimeoutSeconds());
}

void FrmPOP3::timedCheckEnded()
{
    Tray->CheckEnded(TimedCheck->LastResult());
}

void FrmPOP3::BringUp()
{
    if (ModPOP3::ReplyWindowOpen)
        return;  // the reply window stands in for the main window while it is open
    showNormal();
    raise();
    activateWindow();
}
