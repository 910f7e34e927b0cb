// The mailbox program against a real Dovecot POP3 server.
#include "DovecotServer.h"
#include "EventWait.h"
#include "MailboxFixture.h"

#include <QTest>

class TestPop3Dovecot : public QObject {
    Q_OBJECT
private slots:
    void loginAndLogout()
    {
        DovecotServer dovecot;
        QVERIFY2(dovecot.StartError().isEmpty(), qPrintable(dovecot.StartError()));
        dovecot.AddMail(QStringLiteral("1.mail"), "From: a@example.jp\r\nSubject: hi\r\n\r\nbody\r\n");
        MailboxFixture f;
        f.Login(dovecot.HostText(), DovecotServer::User, DovecotServer::Password);
        QVERIFY(f.env.boxes.isEmpty());
        QVERIFY(f.dialog.accepted);
        QVERIFY(f.LoggedIn());
        QVERIFY(f.Body().startsWith(QStringLiteral("+OK [XCLIENT] Dovecot (Debian) ready.\r\n")));
        QVERIFY2(f.Body().endsWith(QStringLiteral("+OK Logged in.\r\n+OK 1 41\r\n")), qPrintable(f.Body()));
        // Dovecot answers USER with a bare "+OK", which goes to the log.
        QCOMPARE(f.Log(), QStringLiteral("USER taro\r\n+OK\r\nPASS ******\r\nSTAT \r\n"));
        f.window->BtnLogOut->click();
        QVERIFY(!f.LoggedIn());
        QTRY_VERIFY(dovecot.Log().contains(QStringLiteral("Disconnected: Logged out")));
        QVERIFY(dovecot.Log().contains(QStringLiteral("Login: user=<taro>")));
    }

    void wrongPasswordEndsTheSessionAtOnce()
    {
        DovecotServer dovecot;
        QVERIFY2(dovecot.StartError().isEmpty(), qPrintable(dovecot.StartError()));
        MailboxFixture f;
        QElapsedTimer t;
        t.start();
        f.Login(dovecot.HostText(), DovecotServer::User, QStringLiteral("wrong"));
        QVERIFY(t.elapsed() < 5000);
        QVERIFY(!f.LoggedIn());
        QVERIFY(!f.WSockOpen());
        QVERIFY2(f.Log().contains(QStringLiteral("PASS ******\r\nQUIT \r\n+OK Logging out\r\n")), qPrintable(f.Log()));
        QCOMPARE(f.env.boxes.size(), 1);  // STAT could not be written any more
        QTRY_VERIFY(dovecot.Log().contains(QStringLiteral("auth failed")));
        QVERIFY(!dovecot.Log().contains(QStringLiteral("Login: user=<taro>")));
    }
};

QTEST_MAIN(TestPop3Dovecot)
#include "tst_pop3dovecot.moc"
