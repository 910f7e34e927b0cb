// The unattended send: started by the mailbox program with arguments, the
// sending window fills itself from them and from Mail.Tmp, sends the reply
// after one confirmation, records in SMTP.Ini whether it went out, and ends.
#include "FrmSMTP.h"

#include "DataFolder.h"
#include "HandOff.h"
#include "HandOffText.h"
#include "IniFile.h"
#include "ModSMTP.h"
#include "Prompts.h"
#include "TextFile.h"

void FrmSMTP::writeNotSent(const QString &value)
{
    IniFile(ModSMTP::IniPath()).WriteString(HandOff::Section, HandOff::Key, value);
}

void FrmSMTP::Tim_Timer()
{
    Tim->stop();
    const QString arguments = ModSMTP::ArgumentText;
    ModSMTP::Interactive = true;
    if (arguments.trimmed().isEmpty())
        return;  // started by the user: the window waits for the user
    try {
        // "Not sent" first of all: whatever ends this run early, the mailbox
        // program brings the reply back.
        writeNotSent(QStringLiteral("1"));
    } catch (const std::exception &e) {
        Prompts::Show(this, QString::fromStdString(e.what()), Prompts::Icon::Warning);
        unload();
        return;
    }
    if (!SetFromAndTo(arguments) || !SetHonbun())
        return;
    Typed->Reset();  // the reply as handed over: what the user types into it from now on counts
    ModSMTP::Interactive = false;
    BtnPSend_Click();
    unload();
}

bool FrmSMTP::SetFromAndTo(const QString &arguments)
{
    const HandOffArguments values = ReadArgumentText(arguments);
    if (!values.hasTo || !values.hasFrom) {
        Prompts::Show(this, QStringLiteral("引数が足りません"), Prompts::Icon::Warning);
        unload();
        return false;
    }
    for (const QString &value : {values.toAddress, values.fromAddress, values.fromName, values.toName, values.subject}) {
        if (value.contains(u'\r') || value.contains(u'\n') || value.contains(QChar(0))) {
            Prompts::Show(this, QStringLiteral("引数に改行などの制御文字が含まれています。送信出来ません"),
                          Prompts::Icon::Warning);
            unload();
            return false;
        }
    }
    CmbTo->setEditText(values.toAddress);
    EdtBcc->setText(values.fromAddress);
    EdtFromName->setText(values.fromName);
    EdtToName->setText(values.toName);
    if (values.hasSubject)
        EdtSubject->setText(values.subject);
    return true;
}

bool FrmSMTP::SetHonbun()
{
    const QString path = DataPath(HandOff::MailFile);
    if (!TextFile::Exists(path)) {
        Prompts::Show(this, HandOff::MailFile + QStringLiteral(" がありません。返信を送信出来ません"),
                      Prompts::Icon::Warning);
        unload();
        return false;
    }
    try {
        EdtBun->SetText(HandOff::ReadMailFile(path));
    } catch (const std::exception &e) {
        Prompts::Show(this, QString::fromStdString(e.what()), Prompts::Icon::Warning);
        unload();
        return false;
    }
    return true;
}

void FrmSMTP::BtnPSend_Click()
{
    // The steps of the send button first: a reply without a recipient is
    // refused before any connection, and MiSousin stays "1".
    if (!PrepareSend() || !sendTransaction(false))
        return;
    try {
        writeNotSent(QStringLiteral("0"));  // only now has the mail really gone out
    } catch (const std::exception &e) {
        Prompts::Show(this, QString::fromStdString(e.what()), Prompts::Icon::Warning);
    }
}
