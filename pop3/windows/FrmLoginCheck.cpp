// The timed check's part of the login dialog: how often it runs (POP3.Ini
// [POP3] CheckInterval, written when a login starts and the value changed),
// and whether the password of this login goes to the desktop's secret store,
// where the timed check finds it (opt-in; stored once the login succeeded).
#include "FrmLogin.h"

#include "CheckSettings.h"
#include "Controls.h"
#include "FrmPOP3.h"
#include "ModPOP3.h"
#include "Prompts.h"
#include "SecretStore.h"
#include "TextFile.h"

void FrmLogin::buildCheckChoice()
{
    const QFont mincho = MinchoFont(10.8);
    LblInterval = Controls::Label(this, QStringLiteral("LblInterval"), QStringLiteral("自動チェックの間隔 (分、0 でしない)"),
                                  {60, 2520, 2892, 312}, mincho);
    SpnInterval = new QSpinBox(this);
    SpnInterval->setObjectName(QStringLiteral("SpnInterval"));
    SpnInterval->setFont(mincho);
    SpnInterval->setRange(0, CheckSettings::MaxMinutes);
    Place(SpnInterval, 3000, 2520, 1512, 312);
    LblInterval->setBuddy(SpnInterval);
    ChkRemember = new QCheckBox(QStringLiteral("パスワードを保管する (自動チェックに使います)"), this);
    ChkRemember->setObjectName(QStringLiteral("ChkRemember"));
    ChkRemember->setFont(mincho);
    Place(ChkRemember, 60, 2880, 4452, 312);
    intervalRead_ = CheckSettings::IntervalMinutes();
    SpnInterval->setValue(intervalRead_);
    ChkRemember->setChecked(KeepPasswordChosen);
}

void FrmLogin::saveCheckInterval()
{
    KeepPasswordChosen = ChkRemember->isChecked();
    if (SpnInterval->value() == intervalRead_)
        return;  // POP3.Ini stays untouched
    try {
        CheckSettings::WriteIntervalMinutes(SpnInterval->value());
        intervalRead_ = SpnInterval->value();
    } catch (const FileError &e) {
        // The login goes on; only the setting is lost.
        Prompts::Show(this, QString::fromStdString(e.what()), Prompts::Icon::Warning);
    }
}

void FrmLogin::keepPassword()
{
    if (!ChkRemember->isChecked())
        return;
    QString why;
    if (SecretStore::Write(CheckSettings::PasswordKey(ModPOP3::LoginUser, ModPOP3::LoginServer), ModPOP3::LoginPassword,
                           &why, SecretStore::Pop3Service))
        return;
    const QString text = QStringLiteral("パスワードを保管出来ませんでした: ") + why;
    main_->AppendLog(text + QStringLiteral("\r\n"));
    main_->SetStatus(text);
}
