// The demo as scripts/start.sh runs it: scripts/demo_servers.py starts the
// private Dovecot and aiosmtpd servers around a stand-in program ("cat", which
// ends when its input is closed), so a test or the screenshot driver can use
// the demo's servers and data folder from its own process, then end the
// "program" and let the script stop the servers.
#pragma once

#include "FrmLogin.h"
#include "FrmPOP3.h"
#include "Prompts.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <signal.h>

class DemoSession {
public:
    static inline const QString User = QStringLiteral("taro");
    static inline const QString Password = QStringLiteral("ombrix");

    // Starts the demo in folder (a new folder gives the first state; so does reset).
    DemoSession(const QString &folder, const QString &scripts, bool reset = false) : folder_(folder)
    {
        // Run by root, the mailbox belongs to "nobody", who must reach it (a
        // temporary folder is closed to others).
        QFile::setPermissions(folder, QFile::permissions(folder) | QFileDevice::ExeOther | QFileDevice::ReadOther);
        script_.setProcessChannelMode(QProcess::MergedChannels);
        QStringList arguments{scripts + QStringLiteral("/demo_servers.py"), QStringLiteral("run"), folder};
        if (reset)
            arguments << QStringLiteral("--reset");
        script_.start(QStringLiteral("/usr/bin/python3"), arguments << QStringLiteral("--") << QStringLiteral("cat"));
        QElapsedTimer t;
        t.start();
        while (!output_.contains("log in as user") && script_.state() != QProcess::NotRunning && t.elapsed() < 30000) {
            script_.waitForReadyRead(200);
            output_ += script_.readAll();
        }
        QFile pids(QDir(folder).filePath(QStringLiteral("servers.pid")));
        if (output_.contains("log in as user") && pids.open(QIODevice::ReadOnly))
            for (const QByteArray &pid : pids.readAll().simplified().split(' '))
                pids_.append(pid.toLongLong());
    }
    ~DemoSession() { End(); }

    // Empty when both servers run.
    QString StartError() const
    {
        return pids_.size() == 2 ? QString() : QStringLiteral("the demo did not start: ") + QString::fromLocal8Bit(output_);
    }
    QString DataFolder() const { return QDir(folder_).filePath(QStringLiteral("data")); }
    QList<qint64> ServerPids() const { return pids_; }

    // Ends the stand-in program; the script stops the servers. Its exit code.
    int End()
    {
        if (script_.state() != QProcess::NotRunning) {
            script_.closeWriteChannel();
            if (!script_.waitForFinished(20000)) {
                script_.kill();
                script_.waitForFinished(5000);
            }
            output_ += script_.readAll();
        }
        return script_.exitStatus() == QProcess::NormalExit ? script_.exitCode() : -1;
    }
    QByteArray Output() const { return output_; }

    static bool ProcessExists(qint64 pid) { return ::kill(pid_t(pid), 0) == 0; }

    // What the login dialog's lists offered when it opened.
    struct Offered {
        QStringList servers, users;
    };
    // Presses the login button, picks the first server and user that the
    // dialog's lists offer, as a person would, types the password, presses OK.
    static Offered Login(FrmPOP3 &window, const QString &password = Password)
    {
        Offered offered;
        Prompts::SetModalRunner([&](QDialog *d) {
            auto *login = qobject_cast<FrmLogin *>(d);
            for (int i = 0; i < login->CmbServer->count(); ++i)
                offered.servers << login->CmbServer->itemText(i);
            for (int i = 0; i < login->CmbUser->count(); ++i)
                offered.users << login->CmbUser->itemText(i);
            login->CmbServer->setCurrentIndex(0);
            login->CmbUser->setCurrentIndex(0);
            login->EdtPass->setText(password);
            login->BtnOK->click();
            return 0;
        });
        window.BtnLogIn->click();
        Prompts::SetModalRunner(nullptr);
        return offered;
    }

private:
    QString folder_;
    QProcess script_;
    QByteArray output_;
    QList<qint64> pids_;
};
