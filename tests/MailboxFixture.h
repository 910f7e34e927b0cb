// A mailbox window in a data folder of its own, a fake POP3 server, and the
// login dialog filled in and confirmed without a person.
#pragma once

#include "FakeServer.h"
#include "FrmLogin.h"
#include "FrmPOP3.h"
#include "ModPOP3.h"
#include "TestSupport.h"

#include <QStringList>

#include <functional>
#include <optional>
#include <memory>

struct MailboxFixture {
    TestEnvironment env;
    FakeServer server;
    std::unique_ptr<FrmPOP3> window;
    QStringList statuses;

    // What the login dialog showed and left: filled in by Login().
    struct DialogSeen {
        QString server, user, password;  // the boxes when the dialog opened
        std::optional<ConnectionSecurity> security;  // the security choice when it opened
        QStringList servers, users;      // the history lists
        bool okEnabledAfter = false;
        bool accepted = false;           // the login finished and closed the dialog
    } dialog;
    // Runs in the dialog after the boxes are filled in, before OK is pressed.
    std::function<void(FrmLogin *)> beforeOk;

    // A short time-out, so that a broken conversation fails a test in seconds; the
    // scripted conversations leave out the mail list's header pass unless they ask for it.
    explicit MailboxFixture(const QByteArray &pop3Ini = QByteArray("[POP3]\r\nTimeout=5\r\nListHeaders=0\r\n"))
    {
        ModPOP3::LoginServer.clear();
        ModPOP3::LoginUser.clear();
        ModPOP3::LoginPassword.clear();
        ModPOP3::PlainPasswordWarned = false;
        env.WriteFile(QStringLiteral("POP3.Ini"), pop3Ini);
        window = std::make_unique<FrmPOP3>();
        QObject::connect(window.get(), &FrmPOP3::StatusChanged,
                         [this](const QString &s) { statuses.append(s); });
    }

    // Presses the login button; the dialog gets these texts (a null text keeps
    // what the dialog offered) and this security (none for the fake servers;
    // nullopt keeps the dialog's choice), and its OK button is pressed.
    void Login(const QString &serverText, const QString &user = QStringLiteral("taro"),
               const QString &password = QStringLiteral("secret pw"),
               std::optional<ConnectionSecurity> security = ConnectionSecurity::None)
    {
        Prompts::SetModalRunner([=, this](QDialog *d) {
            auto *login = qobject_cast<FrmLogin *>(d);
            dialog.server = login->CmbServer->currentText();
            dialog.user = login->CmbUser->currentText();
            dialog.password = login->EdtPass->text();
            dialog.security = login->Security();
            dialog.servers.clear();
            dialog.users.clear();
            for (int i = 0; i < login->CmbServer->count(); ++i)
                dialog.servers << login->CmbServer->itemText(i);
            for (int i = 0; i < login->CmbUser->count(); ++i)
                dialog.users << login->CmbUser->itemText(i);
            if (!serverText.isNull())
                login->CmbServer->setEditText(serverText);
            if (!user.isNull())
                login->CmbUser->setEditText(user);
            if (!password.isNull())
                login->EdtPass->setText(password);
            if (security)
                login->SetSecurity(*security);
            if (beforeOk)
                beforeOk(login);
            login->BtnOK->click();
            dialog.okEnabledAfter = login->BtnOK->isEnabled();
            dialog.accepted = login->result() == QDialog::Accepted;
            return 0;
        });
        window->BtnLogIn->click();
        Prompts::SetModalRunner(nullptr);
    }

    QString Log() const { return window->EdtLog->Text(); }
    QString Body() const { return window->EdtBun->Text(); }
    bool LoggedIn() const { return window->Engine->LoggedIn; }
    bool WSockOpen() const { return window->WSock->IsOpen(); }

    // The greeting and the three login steps, with their positive answers.
    static QString LoginScript(const QString &greeting = QStringLiteral("> +OK ready"))
    {
        return greeting + QStringLiteral("\n< USER taro\n> +OK user\n< PASS secret pw\n> +OK pass\n< STAT \n> +OK 2 320\n");
    }
};
