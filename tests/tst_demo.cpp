// The demo that scripts/start.sh starts, end to end: its own servers, its
// data folder and its Japanese mailbox; a reply sent through the real sending
// program and the demo SMTP server comes back to the mailbox; the servers are
// gone once the program has ended.
#include "DataFolder.h"
#include "DemoSession.h"
#include "FrmHensin.h"
#include "IniFile.h"
#include "ModPOP3.h"
#include "TestSupport.h"

#include <QProcess>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>

namespace {

const QString Scripts = QStringLiteral(OMBRIX_SCRIPTS);

QString setting(const DemoSession &demo, const QString &file, const QString &section, const QString &key)
{
    return IniFile(demo.DataFolder() + u'/' + file).ReadString(section, key, QString(), 255);
}

// One line or reply from a plain conversation on loopback; empty on a time-out.
QByteArray answer(QTcpSocket &socket, const QByteArray &line = QByteArray())
{
    if (!line.isEmpty())
        socket.write(line + "\r\n");
    while (!socket.canReadLine())
        if (!socket.waitForReadyRead(10000))
            return QByteArray();
    return socket.readLine();
}

QTcpSocket *connected(QTcpSocket &socket, const QString &hostText)
{
    socket.connectToHost(QHostAddress::LocalHost, quint16(hostText.section(u':', 1).toUInt()));
    return socket.waitForConnected(5000) ? &socket : nullptr;
}

// The number of mails in the demo mailbox, as its POP3 server tells it.
int mailCount(const DemoSession &demo)
{
    QTcpSocket pop3;
    if (!connected(pop3, setting(demo, u"POP3.Ini"_qs, u"POP3"_qs, u"POP3Server01"_qs)))
        return -1;
    answer(pop3);
    answer(pop3, "USER " + DemoSession::User.toLatin1());
    if (!answer(pop3, "PASS " + DemoSession::Password.toLatin1()).startsWith("+OK"))
        return -1;
    const QList<QByteArray> stat = answer(pop3, "STAT").split(' ');
    answer(pop3, "QUIT");
    return stat.size() >= 2 && stat[0] == "+OK" ? stat[1].toInt() : -1;
}

// Sends a short mail through the demo SMTP server; its last reply.
QByteArray sendMail(const DemoSession &demo)
{
    QTcpSocket smtp;
    if (!connected(smtp, setting(demo, u"SMTP.Ini"_qs, u"SMTP"_qs, u"Server"_qs)))
        return QByteArray();
    answer(smtp);
    answer(smtp, "HELO test");
    answer(smtp, "MAIL FROM:<hanako@example.jp>");
    answer(smtp, "RCPT TO:<somebody@example.jp>");
    answer(smtp, "DATA");
    const QByteArray accepted = answer(smtp, "Subject: kept\r\n\r\nkept from run to run\r\n.");
    answer(smtp, "QUIT");
    return accepted;
}

} // namespace

class TestDemo : public QObject {
    Q_OBJECT
    QTemporaryDir sharedFolder_;
    std::unique_ptr<DemoSession> shared_;  // the first state, read by the reading test

private slots:
    void initTestCase()
    {
        shared_ = std::make_unique<DemoSession>(sharedFolder_.path(), Scripts);
        QVERIFY2(shared_->StartError().isEmpty(), qPrintable(shared_->StartError()));
    }
    void cleanupTestCase() { shared_.reset(); }

    // Each mail of the first state as the mailbox program shows it: subject
    // and body decoded, whatever their encodings.
    void everyDemoMailReadsDecoded_data()
    {
        QTest::addColumn<int>("number");
        QTest::addColumn<QString>("subject");
        QTest::addColumn<QString>("bodyLine");
        QTest::newRow("ISO-2022-JP subject and body") << 1 << u"ようこそ Ombrix へ"_qs << u"Ombrix のデモへようこそ。"_qs;
        QTest::newRow("UTF-8 subject and body") << 2 << u"会議の日程について"_qs << u"お疲れさまです。佐藤です。"_qs;
        QTest::newRow("Shift_JIS subject and body, circled digits") << 3 << u"見積書送付のお知らせ"_qs << u"  ① 保守契約（一年）  120,000 円"_qs;
        QTest::newRow("thread: the first") << 4 << u"来週の打ち合わせ"_qs << u"来週の打ち合わせですが、火曜と水曜のどちらが良いですか。"_qs;
        QTest::newRow("thread: the answer") << 5 << u"Re: 来週の打ち合わせ"_qs << u"水曜の午後でお願いします。"_qs;
        QTest::newRow("thread: the answer to the answer") << 6 << u"Re: Re: 来週の打ち合わせ"_qs << u"了解しました。水曜の十五時に伺ひます。"_qs;
        QTest::newRow("long mail, its last line") << 7 << u"年末の保守作業のお知らせ（長文）"_qs << u"以上、長文失礼いたしました。"_qs;
        QTest::newRow("Cc and Reply-To") << 8 << u"忘年会のご案内"_qs << u"幹事 鈴木"_qs;
        QTest::newRow("UTF-8 Q subject with half-width kana") << 9 << u"ﾃｽﾄ送信 と 全角"_qs << u"半角カナ ﾃｽﾄ と 全角 テスト が混じつたメイルです。"_qs;
        QTest::newRow("EUC-JP subject and body") << 10 << u"EUC-JP のメイル"_qs << u"漢字: 亜 唖 娃 阿 哀"_qs;
        QTest::newRow("subject folded over four encoded-words") << 11
            << u"とても長い件名のメイルです。件名が複数の符号化語に分かれて折り返されてゐます"_qs
            << u"件名が長いので、ヘッダの中で何行かに折り返されてゐます。"_qs;
        QTest::newRow("UTF-8 8bit body") << 12 << u"写真を送ります"_qs << u"先日の写真です。（デモなので添付はありません）"_qs;
    }
    void everyDemoMailReadsDecoded()
    {
        QFETCH(int, number);
        QFETCH(QString, subject);
        QFETCH(QString, bodyLine);
        TestEnvironment env;
        qputenv(DataFolderVariable, shared_->DataFolder().toUtf8());
        FrmPOP3 window;
        DemoSession::Login(window);
        window.BtnMail->click();
        QVERIFY(window.LstMail->count() > number);
        window.LstMail->setCurrentRow(number);
        window.BtnGetHead->click();
        const QString mail = window.EdtBun->Text();
        window.BtnLogOut->click();
        QVERIFY2(mail.contains(u"\r\nSubject: "_qs + subject + u"\r\n"_qs), qPrintable(mail.left(2000)));
        QVERIFY2(mail.contains(u"\r\n"_qs + bodyLine + u"\r\n"_qs), qPrintable(mail.left(2000)));
        QVERIFY2(env.boxes.isEmpty(), qPrintable(env.BoxTexts().join(u'\n')));
    }

    void readReplyAndFetchTheReplyBack()
    {
        QTemporaryDir folder;
        DemoSession demo(folder.path(), Scripts);
        QVERIFY2(demo.StartError().isEmpty(), qPrintable(demo.StartError()));
        const QString pop3Server = setting(demo, u"POP3.Ini"_qs, u"POP3"_qs, u"POP3Server01"_qs);
        QVERIFY(pop3Server.startsWith(u"127.0.0.1:"_qs));
        {
            TestEnvironment env;  // boxes answered and recorded; the demo's data folder in use
            qputenv(DataFolderVariable, demo.DataFolder().toUtf8());
            ModPOP3::LoginServer.clear();
            ModPOP3::LoginUser.clear();
            ModPOP3::LoginPassword.clear();
            FrmPOP3 window;
            const DemoSession::Offered offered = DemoSession::Login(window);
            QCOMPARE(offered.servers, QStringList{pop3Server});
            QCOMPARE(offered.users, QStringList{DemoSession::User});
            QVERIFY2(window.Engine->LoggedIn, qPrintable(window.EdtLog->Text()));

            window.BtnMail->click();
            const int demoMails = window.LstMail->count() - 1;  // the first line is the +OK line
            QVERIFY2(demoMails >= 10, qPrintable(window.EdtLog->Text()));
            window.LstMail->setCurrentRow(1);  // the welcome mail, ISO-2022-JP throughout
            window.BtnGetHead->click();
            const QString mail = window.EdtBun->Text();
            QVERIFY2(mail.contains(u"\r\nSubject: ようこそ Ombrix へ\r\n"_qs), qPrintable(mail));
            QVERIFY(mail.contains(u"From: Ombrix 案内係 <guide@example.jp>\r\n"_qs));
            QVERIFY(mail.contains(u"Ombrix のデモへようこそ。\r\n"_qs));

            // The real sending program answers its one question Yes, without a person.
            qputenv("OMBRIX_PROMPT_ANSWERS", "yes");
            QTimer::singleShot(0, &window, [&] {
                FrmHensin *reply = window.findChild<FrmHensin *>();
                QVERIFY(reply);
                reply->EdtHensin->AppendText(u"デモの返事です。\r\n"_qs);
                reply->BtnOK->click();  // runs the real sending program and waits for its end
                if (reply->isVisible())
                    reply->BtnCancel->click();
            });
            window.BtnHensin->click();
            qunsetenv("OMBRIX_PROMPT_ANSWERS");
            QCOMPARE(IniFile(demo.DataFolder() + QStringLiteral("/SMTP.Ini"))
                         .ReadString(u"SMTP2"_qs, u"MiSousin"_qs, QString(), 127), u"0"_qs);

            // A new session lists the reply that the demo SMTP server delivered.
            window.BtnLogOut->click();
            DemoSession::Login(window);
            window.LstMail->clear();
            window.BtnMail->click();
            QCOMPARE(window.LstMail->count() - 1, demoMails + 1);
            window.LstMail->setCurrentRow(demoMails + 1);
            window.BtnGetHead->click();
            const QString reply = window.EdtBun->Text();
            QVERIFY2(reply.contains(u"\r\nSubject: Re: ようこそ Ombrix へ\r\n"_qs), qPrintable(reply));
            QVERIFY(reply.contains(u"\r\nIn-Reply-To: <demo01@example.jp>\r\n"_qs));
            QVERIFY(reply.contains(u"デモの返事です。\r\n"_qs));
            QVERIFY(reply.contains(u">Ombrix のデモへようこそ。\r\n"_qs));
            window.BtnLogOut->click();
            QVERIFY2(env.boxes.isEmpty(), qPrintable(env.BoxTexts().join(u'\n')));
        }

        const QList<qint64> pids = demo.ServerPids();
        QCOMPARE(demo.End(), 0);
        QVERIFY(demo.Output().contains("servers stopped"));
        QVERIFY(!QFile::exists(folder.filePath(u"servers.pid"_qs)));
        for (qint64 pid : pids)
            QVERIFY2(!DemoSession::ProcessExists(pid), qPrintable(QString::number(pid)));
        QTcpSocket probe;
        probe.connectToHost(QHostAddress::LocalHost, quint16(pop3Server.section(u':', 1).toUInt()));
        QVERIFY(!probe.waitForConnected(2000));
    }

    // The run command without a display: one line, a non-zero status, and
    // nothing built or started (the check comes first).
    void startWithoutADisplaySaysSoInOneLine_data()
    {
        QTest::addColumn<QString>("display");
        QTest::newRow("neither DISPLAY nor WAYLAND_DISPLAY") << QString();
        int free = 900;
        while (QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(free)))
            ++free;
        QTest::newRow("DISPLAY without an X server") << QStringLiteral(":%1").arg(free);
    }
    void startWithoutADisplaySaysSoInOneLine()
    {
        QFETCH(QString, display);
        QProcess start;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            env.remove(QString::fromLatin1(name));
        if (!display.isEmpty())
            env.insert(u"DISPLAY"_qs, display);
        start.setProcessEnvironment(env);
        start.start(u"/bin/bash"_qs, {Scripts + u"/start.sh"_qs});
        QVERIFY(start.waitForFinished(30000));
        const QString out = QString::fromLocal8Bit(start.readAllStandardOutput());
        const QString err = QString::fromLocal8Bit(start.readAllStandardError());
        QCOMPARE(start.exitStatus(), QProcess::NormalExit);
        QVERIFY(start.exitCode() != 0);
        QCOMPARE(out, QString());
        QCOMPARE(err.count(u'\n'), 1);
        QVERIFY2(err.startsWith(u"start.sh: no "_qs) && err.contains(u"display"_qs, Qt::CaseInsensitive), qPrintable(err));
    }

    // Whatever the SMTP server delivered stays in the mailbox from run to run
    // (each run on new ports); --reset brings back the first state.
    void mailboxIsKeptUntilReset()
    {
        QTemporaryDir folder;
        int first = 0;
        {
            DemoSession demo(folder.path(), Scripts);
            QVERIFY2(demo.StartError().isEmpty(), qPrintable(demo.StartError()));
            first = mailCount(demo);
            QVERIFY(first >= 10);
            QVERIFY(sendMail(demo).startsWith("250"));
            QCOMPARE(mailCount(demo), first + 1);
        }
        {
            DemoSession demo(folder.path(), Scripts);
            QVERIFY2(demo.StartError().isEmpty(), qPrintable(demo.StartError()));
            QCOMPARE(mailCount(demo), first + 1);
        }
        DemoSession demo(folder.path(), Scripts, true);
        QVERIFY2(demo.StartError().isEmpty(), qPrintable(demo.StartError()));
        QCOMPARE(mailCount(demo), first);
    }
};

QTEST_MAIN(TestDemo)
#include "tst_demo.moc"
