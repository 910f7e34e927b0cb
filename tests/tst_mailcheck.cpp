// The timed check end to end, on a desktop of the test's own: a private D-Bus
// session with a gnome-keyring daemon (tests/with_keyring.sh) that keeps the
// POP3 password, a recorder in place of the notification service
// (notification_recorder.py), and the real Dovecot of the tests. The interval
// is shortened through the window's test setter; POP3.Ini says CheckInterval=1,
// and with OMBRIX_TEST_REAL_INTERVAL set the test runs on that minute itself
// (about two minutes: a mail delivered after the first check is noticed by the
// second, within 70 seconds).
#include "CheckSettings.h"
#include "DesktopNotice.h"
#include "DovecotServer.h"
#include "EventWait.h"
#include "MailboxFixture.h"
#include "SecretStore.h"
#include "SeenMails.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The notices the recorder took, in order.
QList<QJsonObject> notices(const QString &path)
{
    QFile f(path);
    QList<QJsonObject> list;
    if (!f.open(QIODevice::ReadOnly))
        return list;
    for (const QByteArray &line : f.readAll().split('\n')) {
        if (!line.isEmpty())
            list << QJsonDocument::fromJson(line).object();
    }
    return list;
}

QByteArray mail(const QByteArray &from, const QByteArray &subject)
{
    return "From: " + from + "\r\nTo: taro@example.jp\r\nSubject: " + subject
           + "\r\nDate: Sat, 2 Jan 2027 10:00:00 +0900\r\n\r\nbody\r\n";
}

} // namespace

class TestMailCheck : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    QProcess recorder;
    QString recorded;

private slots:
    void initTestCase()
    {
        if (!qEnvironmentVariableIsSet("OMBRIX_TEST_KEYRING"))
            QSKIP("runs only inside tests/with_keyring.sh, with a session bus and a secret store of its own");
        recorded = dir.filePath(u"notices.jsonl"_qs);
        recorder.start(u"/usr/bin/python3"_qs, {QStringLiteral(OMBRIX_TEST_SCRIPTS "/notification_recorder.py"), recorded});
        QVERIFY(recorder.waitForStarted(5000));
        QVERIFY(WaitUntil([&] { return recorder.canReadLine(); }, 10000));
        QCOMPARE(recorder.readLine().trimmed(), QByteArray("ready"));
    }
    void cleanupTestCase()
    {
        if (recorder.state() != QProcess::NotRunning) {
            recorder.closeWriteChannel();
            recorder.waitForFinished(5000);
        }
    }

    // A mail delivered between two timed checks shows in the tray's count and
    // in a notice naming it, without a click; the store has it new, not seen;
    // the window's boxes never see the check; a click on the notice brings the window up.
    void mailDeliveredBetweenChecksIsNoticed()
    {
        DovecotServer dovecot;
        QVERIFY2(dovecot.StartError().isEmpty(), qPrintable(dovecot.StartError()));
        dovecot.AddMail(u"1.mail"_qs, mail("=?UTF-8?B?5bGx55Sw?= <yamada@example.jp>", "=?UTF-8?B?5LyB55S7?="));
        MailboxFixture f("[POP3]\r\nTimeout=5\r\nPOP3Server01=" + dovecot.HostText().toLatin1()
                         + "\r\nSecurity01=NONE\r\nUser01=taro\r\nCheckInterval=1\r\n");
        const QString key = CheckSettings::PasswordKey(DovecotServer::User, dovecot.HostText());
        SecretStore::Remove(key, SecretStore::Pop3Service);
        QSignalSpy checks(f.window->TimedCheck, &MailCheck::Finished);
        QCOMPARE(f.window->Schedule->IntervalMs(), 60000);
        const bool realMinute = qEnvironmentVariableIsSet("OMBRIX_TEST_REAL_INTERVAL");
        const int checkWait = realMinute ? 70000 : 20000;
        if (!realMinute) {
            f.window->SetCheckIntervalMsForTests(500);
            // No password kept yet: the tooltip says so, and no box pops up.
            QVERIFY(WaitUntil([&] { return f.window->Tray->ToolTip().contains(u"パスワードが保管されていません"_qs); }, 10000));
            QVERIFY(f.env.boxes.isEmpty());
            QCOMPARE(checks.count(), 0);
        }

        // A login with the password kept; while logged in no check runs.
        f.beforeOk = [](FrmLogin *login) { login->ChkRemember->setChecked(true); };
        f.Login(dovecot.HostText(), DovecotServer::User, DovecotServer::Password);
        QVERIFY(f.dialog.accepted);
        const SecretStore::Lookup kept = SecretStore::Read(key, SecretStore::Pop3Service);
        QCOMPARE(kept.state, SecretStore::Lookup::Found);
        QCOMPARE(kept.password, DovecotServer::Password);
        QVERIFY(SecretStore::Read(key).state != SecretStore::Lookup::Found);  // not the sending program's
        if (!realMinute) {
            const int skippedBefore = f.window->Schedule->Skipped();
            QVERIFY(WaitUntil([&] { return f.window->Schedule->Skipped() >= skippedBefore + 2; }, 10000));
            QCOMPARE(checks.count(), 0);
        }
        f.window->BtnLogOut->click();
        const QString log = f.Log(), body = f.Body();

        // The first check finds the waiting mail.
        QVERIFY2(WaitUntil([&] { return notices(recorded).size() >= 1; }, checkWait), qPrintable(f.window->Tray->ToolTip()));
        QCOMPARE(f.window->Tray->NewCount(), 1);
        QCOMPARE(f.window->Tray->ToolTip(), u"新着 1 通"_qs);
        QJsonObject first = notices(recorded).at(0);
        QCOMPARE(first[u"summary"_qs].toString(), u"新着 1 通"_qs);
        QCOMPARE(first[u"body"_qs].toString(), u"山田: 企画"_qs);
        QVERIFY(first[u"actions"_qs].toVariant().toStringList().contains(u"default"_qs));

        // A mail delivered now shows up at the next check, named alone.
        QElapsedTimer clock;
        clock.start();
        dovecot.AddMail(u"2.mail"_qs, mail("hanako@example.jp", "=?ISO-2022-JP?B?GyRCPzckNyQkJWElJCVrGyhC?="));
        QVERIFY(WaitUntil([&] { return notices(recorded).size() >= 2; }, 70000));
        QVERIFY(clock.elapsed() < 70000);
        const QJsonObject second = notices(recorded).at(1);
        QCOMPARE(second[u"summary"_qs].toString(), u"新着 2 通"_qs);
        QCOMPARE(second[u"body"_qs].toString(), u"hanako@example.jp: 新しいメイル"_qs);
        QCOMPARE(f.window->Tray->NewCount(), 2);
        // Checks that find nothing new name nothing.
        if (!realMinute) {
            const int checksSoFar = checks.count();
            QVERIFY(WaitUntil([&] { return checks.count() >= checksSoFar + 2; }, 10000));
            QCOMPARE(notices(recorded).size(), 2);
        }

        // The store has both mails new, neither seen, both headers cached.
        const SeenMails store = SeenMails::Load(SeenMails::PathFor(key), key);
        QCOMPARE(store.Mails().size(), size_t(2));
        QCOMPARE(store.NewCount(), 2);
        QCOMPARE(store.Mails()[1].header->subject, u"新しいメイル"_qs);
        // Nothing of the checks reached the window.
        QCOMPARE(f.Log(), log);
        QCOMPARE(f.Body(), body);
        QCOMPARE(f.window->LstHead->count(), 0);
        QVERIFY(f.env.boxes.isEmpty());

        // A click on the notice brings the window up.
        f.window->hide();
        recorder.write("invoke " + QByteArray::number(second[u"id"_qs].toInt()) + "\n");
        QVERIFY(WaitUntil([&] { return f.window->isVisible(); }, 10000));
    }

    // A sender's markup in a subject is text: a service that reads markup in
    // the body gets it escaped, one that does not gets it as it is.
    void noticeBodyIsTextToEveryService_data()
    {
        QTest::addColumn<QByteArray>("capabilities");
        QTest::addColumn<QString>("body");
        const QString line = u"<a href=\"http://x.example/\">花子</a> & co: <b>件名</b>"_qs;
        QTest::newRow("body markup") << QByteArray("actions,body,body-markup") << line.toHtmlEscaped();
        QTest::newRow("plain body") << QByteArray("actions,body") << line;
    }
    void noticeBodyIsTextToEveryService()
    {
        QFETCH(QByteArray, capabilities);
        QFETCH(QString, body);
        recorder.write("caps " + capabilities + "\n");
        QVERIFY(WaitUntil([&] { return recorder.canReadLine(); }, 5000));
        QCOMPARE(recorder.readLine().trimmed(), QByteArray("caps"));
        const qsizetype before = notices(recorded).size();
        DesktopNotice notice;
        notice.Show(u"新着 1 通"_qs, {u"<a href=\"http://x.example/\">花子</a> & co: <b>件名</b>"_qs});
        QVERIFY(WaitUntil([&] { return notices(recorded).size() > before; }, 5000));
        const QJsonObject shown = notices(recorded).last();
        QCOMPARE(shown[u"summary"_qs].toString(), u"新着 1 通"_qs);
        QCOMPARE(shown[u"body"_qs].toString(), body);
        recorder.write("caps actions,body\n");
        QVERIFY(WaitUntil([&] { return recorder.canReadLine(); }, 5000));
        recorder.readLine();
    }
};

QTEST_MAIN(TestMailCheck)
#include "tst_mailcheck.moc"
