// The session procedures of the mailbox window: login, logout, the end button,
// the button gating, and what the command engine writes into the window.
#include "FrmPOP3.h"

#include "Codes.h"
#include "FrmLogin.h"
#include "ModPOP3.h"
#include "Prompts.h"

void FrmPOP3::DisableButtons()
{
    for (QPushButton *b : {BtnDel, BtnEdtCls, BtnEnd, BtnGetHead, BtnLogIn, BtnLogOut, BtnMail})
        b->setEnabled(false);
}

void FrmPOP3::EnableButtons()
{
    if (checkPassRunning_)
        return;  // the pass enables them when it ends
    for (QPushButton *b : {BtnDel, BtnEdtCls, BtnEnd, BtnGetHead, BtnLogIn, BtnLogOut, BtnMail})
        b->setEnabled(true);
}

void FrmPOP3::caretsToEnd()
{
    EdtLog->CaretToEnd();
    EdtBun->CaretToEnd();
}

void FrmPOP3::AppendLog(const QString &text)
{
    EdtLog->AppendText(text);
}

void FrmPOP3::AppendBody(const QString &text)
{
    EdtBun->AppendText(text);
}


void FrmPOP3::BtnLogIn_Click()
{
    TimedCheck->Abort();  // the user's own login goes first
    DisableButtons();
    if (Engine->LoggedIn) {
        SetStatus(QStringLiteral("既にログイン中なので、ログアウトします"));
        BtnLogOut_Click();
    }
    FrmLogin dialog(this);
    Prompts::RunModal(&dialog);
    caretsToEnd();
    EnableButtons();
    BtnMail->setFocus();
    ReloadCheckInterval();  // the dialog may have changed it
}

void FrmPOP3::BtnLogOut_Click()
{
    DisableButtons();
    LstMail->clear();
    if (Engine->LoggedIn) {
        SetStatus(QStringLiteral("ログアウトします"));
        try {
            Engine->CommandStep("QUIT\r\n", QStringLiteral("QUIT \r\n"), CmdQuit, QStringLiteral("ログアウトします"));
        } catch (const std::exception &) {
            // The connection is already gone: there is nothing left to say goodbye to.
        }
        Engine->ResetSocket();
        Engine->LoggedIn = false;
    }
    caretsToEnd();
    EnableButtons();
}

void FrmPOP3::BtnEnd_Click()
{
    if (Engine->LoggedIn) {
        SetStatus(QStringLiteral("ログイン中なので、ログアウトします"));
        BtnLogOut_Click();
    }
    close();
}
