// A sending window in a data folder of its own, talking to a fake SMTP server.
#pragma once

#include "FakeServer.h"
#include "FrmSMTP.h"
#include "ModSMTP.h"
#include "TestSupport.h"

#include <memory>

struct SendingFixture {
    TestEnvironment env;
    FakeServer server;
    std::unique_ptr<FrmSMTP> window;
    QStringList statuses;

    // Keys in extraIni come first and so win over the defaults here.
    explicit SendingFixture(const QByteArray &extraIni = QByteArray(), const QByteArray &sig = "--\r\nTaro")
    {
        ModSMTP::SessionPassword.clear();
        ModSMTP::SessionPasswordKey.clear();
        env.WriteFile(QStringLiteral("SMTP.Ini"),
                      "[SMTP]\r\n" + extraIni + "Server=" + server.HostText().toLatin1() + "\r\nHello=myhost\r\nTimeout=5\r\n");
        env.WriteFile(QStringLiteral("Sig.Txt"), sig);
        window = std::make_unique<FrmSMTP>();
        window->Tim->stop();  // the first tick would only say: sending by hand
        ModSMTP::Interactive = true;
        QObject::connect(window.get(), &FrmSMTP::StatusChanged, [this](const QString &s) { statuses << s; });
    }

    // A new window, started as the mailbox program starts it: the first tick of
    // its timer takes the arguments.
    void StartWithArguments(const QString &arguments)
    {
        ModSMTP::ArgumentText = arguments;
        window = std::make_unique<FrmSMTP>();
        QObject::connect(window.get(), &FrmSMTP::StatusChanged, [this](const QString &s) { statuses << s; });
    }

    ~SendingFixture() { ModSMTP::ArgumentText.clear(); }

    void Fill(const QString &to, const QString &from, const QString &subject, const QString &body)
    {
        window->CmbTo->setEditText(to);
        window->EdtBcc->setText(from);
        window->EdtSubject->setText(subject);
        window->EdtBun->SetText(body);
    }

    // The start of every conversation: greeting, HELO and MAIL FROM accepted.
    static QString Opening(const QString &from = QStringLiteral("taro@x.jp"))
    {
        return QStringLiteral("> 220 fake ESMTP\n< HELO myhost\n> 250 fake\n< MAIL FROM:<%1>\n> 250 OK\n").arg(from);
    }
};
