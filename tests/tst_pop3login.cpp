// The POP3 command engine, login and logout against the scripted fake server.
#include "CheckSettings.h"
#include "MailboxFixture.h"

#include "EventWait.h"

#include <QDirIterator>
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>

namespace {

// The status texts without the send-progress figures, which depend on chunking.
QStringList withoutProgress(const QStringList &statuses)
{
    // Progress texts are told by their slash. What is left is a fixed sequence the tests can
    // compare whole or search by position.
    QStringList out;
    for (const QString &s : statuses)
        if (!s.contains(u'/'))
            out << s;
    return out;
}

// One command step gives these six texts in this order. A login with USER, PASS and STAT thus adds
// 18 after the five of the connection.
QStringList stepStatuses(const QString &command)
{
    return {command + QStringLiteral(" コマンド送信"), u"送信待ち"_qs, u"送信が完了しました"_qs, u"送信完了"_qs,
            u"受信待ち"_qs, u"受信完了"_qs};
}

// A window whose header list fails, as a full disk makes the header listing fail.
class FailingHeaderView : public Pop3Engine::View {
public:
    QString log;
    int logouts = 0;
    void SetStatus(const QString &) override {}
    void AppendLog(const QString &text) override { log += text; }
    void AppendBody(const QString &) override {}
    void BodyCaretToEnd() override {}
    // Latin-1 maps each byte to one character, which is enough for the ASCII answers scripted for
    // this view.
    QString DecodeReceived(QByteArray &chunk) override { return QString::fromLatin1(chunk); }
    void FillMailList(const QString &) override {}
    // Thrown from within the engine's data handling, this must come back as the session's end text
    // and not leave the event handler.
    void ListHeaderLines(const QString &) override { throw std::runtime_error("header list failed"); }
    void EnableButtons() override {}
    void RunLogout() override { ++logouts; }
};

} // namespace

class TestPop3Login : public QObject {
    Q_OBJECT
private slots:
    // The three rows give the same greeting at once, after a pause, and in two parts cut inside a
    // word. The test has one set of expectations for all, since timing and splitting must not
    // show.
    void loginConversation_data()
    {
        QTest::addColumn<QString>("greeting");
        QTest::newRow("greeting early") << u"> +OK ready"_qs;
        QTest::newRow("greeting late") << u"pause 300\n> +OK ready"_qs;
        // A ">>" line is sent as written with its own line end, which allows "+OK rea" and
        // "dy\r\n" to go out 150 ms apart; the body must show one "+OK ready".
        QTest::newRow("greeting split") << u">> +OK rea\npause 150\n>> dy\\r\\n"_qs;
    }
    void loginConversation()
    {
        QFETCH(QString, greeting);
        MailboxFixture f;
        f.server.AddConnection(MailboxFixture::LoginScript(greeting) + u"< QUIT\n> +OK bye\nwait-close"_qs);
        f.Login(f.server.HostText());
        QCOMPARE(f.server.Failure(), QString());
        QVERIFY(f.dialog.accepted);
        QVERIFY(f.LoggedIn());
        // Log and body divide the traffic: commands go to the log with the password masked, these
        // positive answers go to the body.
        QCOMPARE(f.Log(), u"USER taro\r\nPASS ******\r\nSTAT \r\n"_qs);
        QCOMPARE(f.Body(), u"+OK ready\r\n+OK user\r\n+OK pass\r\n+OK 2 320\r\n"_qs);
        // Five texts for the connection and greeting, then six for each of three commands: 23
        // entries, compared whole.
        const QStringList expected = QStringList{u"コネクト待ち"_qs, u"接続しました"_qs, u"コネクト完了"_qs,
                                                 u"受信待ち"_qs, u"受信完了"_qs}
                                     + stepStatuses(u"USER"_qs) + stepStatuses(u"PASS"_qs) + stepStatuses(u"STAT"_qs);
        QCOMPARE(withoutProgress(f.statuses), expected);
        QVERIFY(f.window->BtnMail->isEnabled());
        f.window->BtnLogOut->click();
        QVERIFY(!f.LoggedIn());
    }

    // Rows differ in the answer to USER alone. Case of the prefix doesn't matter, a bare +OK goes
    // to the log and the login continues, and a negative answer, bare or with text, leads to QUIT.
    void answerPrefixes_data()
    {
        QTest::addColumn<QString>("answer");  // the answer to USER
        QTest::addColumn<bool>("logsOut");
        QTest::addColumn<QString>("log");
        QTest::addColumn<QString>("body");
        QTest::newRow("+ok in lower case") << u"+ok fine"_qs << false << u"USER taro\r\nPASS ******\r\nSTAT \r\n"_qs
                                           << u"+OK ready\r\n+ok fine\r\n+OK pass\r\n+OK 2 320\r\n"_qs;
        QTest::newRow("bare +OK is a continuation")
            << u"+OK"_qs << false << u"USER taro\r\n+OK\r\nPASS ******\r\nSTAT \r\n"_qs
            << u"+OK ready\r\n+OK pass\r\n+OK 2 320\r\n"_qs;
        QTest::newRow("bare -ERR ends the session") << u"-ERR"_qs << true << u"USER taro\r\n-ERR\r\nQUIT \r\n+OK bye\r\n"_qs
                                                    << u"+OK ready\r\n"_qs;
        QTest::newRow("-Err ends the session") << u"-Err no such user"_qs << true
                                               << u"USER taro\r\n-Err no such user\r\nQUIT \r\n+OK bye\r\n"_qs
                                               << u"+OK ready\r\n"_qs;
    }
    void answerPrefixes()
    {
        QFETCH(QString, answer);
        QFETCH(bool, logsOut);
        MailboxFixture f;
        // The script follows the expected course: after a negative answer the server waits for
        // QUIT, else for the rest of the login. A wrong turn by the program shows up in Failure().
        QString script = u"> +OK ready\n< USER taro\n> "_qs + answer + u'\n';
        script += logsOut ? u"< QUIT\n> +OK bye\nclose"_qs
                          : u"< PASS secret pw\n> +OK pass\n< STAT \n> +OK 2 320"_qs;
        f.server.AddConnection(script);
        f.Login(f.server.HostText());
        QVERIFY(WaitUntil([&] { return f.server.Finished(); }, 3000));
        QCOMPARE(f.server.Failure(), QString());
        QTEST(f.Log(), "log");
        QTEST(f.Body(), "body");
        QCOMPARE(f.LoggedIn(), !logsOut);
        // Sessions that ended have no STAT to check. In the others the login's last command is
        // still the pending one after its answer.
        if (!answer.startsWith(u'+'))
            return;
        QCOMPARE(f.window->Engine->PendingCommand, int(CmdStat));
    }

    void negativeAnswerToPassLogsOutInsideTheEvent()
    {
        MailboxFixture f;
        f.server.AddConnection(u"> +OK ready\n< USER taro\n> +OK user\n< PASS secret pw\n> -ERR [AUTH] Authentication failed.\n"
                               "< QUIT\n> +OK Logging out\nclose"_qs);
        f.Login(f.server.HostText());
        // Checked with no waiting: by the time Login returns, the refusal, QUIT and the close have
        // all taken place.
        QVERIFY(f.server.Finished());
        QCOMPARE(f.server.Failure(), QString());
        QVERIFY(!f.LoggedIn());
        QVERIFY(!f.WSockOpen());
        // The logout ran while the PASS step was still waiting for its answer.
        const QStringList s = withoutProgress(f.statuses);
        // Positions in the status list prove the nesting: the logout text comes after the PASS
        // text, and a 受信完了 follows later. In the six entries from PASS the logout text stands
        // where a step otherwise has 受信完了.
        const qsizetype pass = s.indexOf(u"PASS コマンド送信"_qs);
        const qsizetype logout = s.indexOf(u"ログアウトします"_qs, pass);
        const qsizetype passReceived = s.indexOf(u"受信完了"_qs, logout + 6);
        QVERIFY(pass >= 0 && logout > pass && passReceived > logout);
        QCOMPARE(s.mid(pass, 6), (QStringList{u"PASS コマンド送信"_qs, u"送信待ち"_qs, u"送信が完了しました"_qs,
                                              u"送信完了"_qs, u"受信待ち"_qs, u"ログアウトします"_qs}));
        // The login stops there and says what the server said; OK is back for another password.
        QCOMPARE(f.env.BoxTexts(), QStringList{u"-ERR [AUTH] Authentication failed."_qs});
        QCOMPARE(f.env.boxes[0].icon, Prompts::Icon::Warning);
        QVERIFY(!f.dialog.accepted);
        QVERIFY(f.dialog.okEnabledAfter);
        QCOMPARE(f.Log(), u"USER taro\r\nPASS ******\r\n-ERR [AUTH] Authentication failed.\r\nQUIT \r\n+OK Logging out\r\n"_qs);
        // The scripts write STAT with a trailing blank, and contains() compares whole lines, so
        // the blank is needed here for the check to find a STAT that was sent.
        QVERIFY(!f.server.ReceivedLines().contains(u"STAT "_qs));
        QVERIFY(f.window->BtnLogIn->isEnabled());
    }

    // One row for each point where the login reads an answer, the greeting included. Each script
    // stops at the refusal; the test adds the QUIT exchange that must follow in every case.
    void negativeAnswerDuringLoginIsShownAndOkComesBack_data()
    {
        QTest::addColumn<QString>("script");  // the first connection, up to the negative answer
        QTest::addColumn<QString>("answer");
        QTest::newRow("greeting") << u"> -ERR too busy"_qs << u"-ERR too busy"_qs;
        QTest::newRow("USER") << u"> +OK ready\n< USER taro\n> -ERR unknown user"_qs << u"-ERR unknown user"_qs;
        QTest::newRow("PASS") << u"> +OK ready\n< USER taro\n> +OK\n< PASS wrong\n> -ERR [AUTH] Authentication failed."_qs
                              << u"-ERR [AUTH] Authentication failed."_qs;
        QTest::newRow("STAT") << u"> +OK ready\n< USER taro\n> +OK\n< PASS wrong\n> +OK\n< STAT \n> -ERR [SYS/TEMP] mailbox locked"_qs
                              << u"-ERR [SYS/TEMP] mailbox locked"_qs;
    }
    void negativeAnswerDuringLoginIsShownAndOkComesBack()
    {
        QFETCH(QString, script);
        QFETCH(QString, answer);
        MailboxFixture f;
        f.server.AddConnection(script + u"\n< QUIT\n> +OK bye\nclose"_qs);
        // The retry opens a new connection, which gets the second script with the full login.
        f.server.AddConnection(MailboxFixture::LoginScript() + u"wait-close"_qs);
        QStringList boxesAfterFirst;
        // The starting values are the opposite of what is expected, so the checks fail if the
        // runner never gets to set them.
        bool okAfterFirst = false, loggedInAfterFirst = true, openAfterFirst = true;
        bool accepted = false;
        // The runner stands in for the modal loop and presses OK twice in one dialog. State after
        // the first press must be noted in there, since the second login changes it before the
        // runner returns.
        Prompts::SetModalRunner([&](QDialog *d) {
            auto *login = qobject_cast<FrmLogin *>(d);
            login->CmbServer->setEditText(f.server.HostText());
            login->SetSecurity(ConnectionSecurity::None);  // the fake server speaks in the clear
            login->CmbUser->setEditText(u"taro"_qs);
            login->EdtPass->setText(u"wrong"_qs);
            login->BtnOK->click();
            boxesAfterFirst = f.env.BoxTexts();
            okAfterFirst = login->BtnOK->isEnabled();
            loggedInAfterFirst = f.LoggedIn();
            openAfterFirst = f.WSockOpen();
            // The same dialog, the password retyped.
            login->EdtPass->setText(u"secret pw"_qs);
            login->BtnOK->click();
            accepted = login->result() == QDialog::Accepted;
            return 0;
        });
        f.window->BtnLogIn->click();
        // Taken out before the checks: the runner refers to locals of this test, and a failed
        // check leaves the function at once.
        Prompts::SetModalRunner(nullptr);
        QCOMPARE(boxesAfterFirst, QStringList{answer});
        QVERIFY(okAfterFirst);
        QVERIFY(!loggedInAfterFirst);
        QVERIFY(!openAfterFirst);
        QVERIFY(f.Log().contains(answer + u"\r\n"_qs));
        QVERIFY(accepted);
        QVERIFY(f.LoggedIn());
        QCOMPARE(f.server.Failure(), QString());
        QCOMPARE(f.env.boxes.size(), 1);
    }

    void failureInsideTheDataEventEndsTheSessionWithItsText()
    {
        TestEnvironment env;
        env.WriteFile(u"POP3.Ini"_qs, "[POP3]\r\nTimeout=5\r\n");
        FakeServer server;
        // The TOP answer is scripted as one send with header, body line and final dot, so the
        // exception is raised while the engine handles that data.
        server.AddConnection(u"> +OK ready\n< TOP 1 1\n>> +OK\\r\\nTo: a@x.jp\\r\\n\\r\\nx\\r\\n.\\r\\n\nwait-close"_qs);
        SocketControl socket;
        FailingHeaderView view;
        Pop3Engine engine(&socket, &view);
        engine.StartConnect(u"127.0.0.1"_qs, server.Port());
        // Set by hand because this test drives the engine without the login dialog; the failure
        // must reset it.
        engine.LoggedIn = true;
        QString error;
        QVERIFY(engine.WaitConnect(&error));
        engine.WaitReceive();
        // Arguments are the bytes for the wire, the log text, the command whose answer is
        // expected, and the status text.
        engine.CommandStep("TOP 1 1\r\n", u"TOP 1 1\r\n"_qs, CmdTop, u"TOP コマンド送信"_qs);
        engine.WaitAnswerComplete();  // returns: the session is over
        // The text of the exception itself comes out as the reason for the end.
        QCOMPARE(engine.TakeSessionEnd(), u"header list failed"_qs);
        QVERIFY(!engine.LoggedIn);
        QVERIFY(!engine.InAnswer());
        QVERIFY(!socket.IsOpen());
        QTRY_VERIFY(server.Finished());  // the server saw the connection close
        QCOMPARE(server.Failure(), QString());
    }

    void closeEventEndsTheSession()
    {
        MailboxFixture f;
        f.server.AddConnection(MailboxFixture::LoginScript() + u"pause 100\nclose"_qs);
        f.Login(f.server.HostText());
        QVERIFY(f.LoggedIn());
        // The server closes 100 ms after the login without being asked; the program must notice
        // while only events are processed.
        QVERIFY(WaitUntil([&] { return !f.LoggedIn(); }, 3000));
        QCOMPARE(f.window->Status(), u"接続が切れました"_qs);
        QCOMPARE(f.window->WSock->RemoteHost(), QString());
        QCOMPARE(f.window->WSock->RemotePort(), 0);
    }

    void errorEventText_data()
    {
        QTest::addColumn<int>("number");
        QTest::addColumn<qint32>("scode");
        QTest::addColumn<qint32>("context");
        QTest::addColumn<QString>("status");
        // Each number brings its own separator: a positive one or zero is preceded by a blank, a
        // negative one by its minus sign alone. So 10061 gives "-ERR 10061", -5 gives "-ERR-5",
        // and a context of 0 gives "help 0".
        QTest::newRow("positive number") << 10061 << qint32(-2146818227) << 0
                                         << u"-ERR 10061 refused-2146818227 WSock help 0"_qs;
        QTest::newRow("negative number") << -5 << qint32(7) << -1 << u"-ERR-5 refused 7 WSock help-1"_qs;
    }
    void errorEventText()
    {
        QFETCH(int, number);
        QFETCH(qint32, scode);
        QFETCH(qint32, context);
        MailboxFixture f;
        // Buttons off, an address set and LoggedIn true give the handler something to change or
        // keep; it is then called directly, with no connection behind it.
        f.window->DisableButtons();
        f.window->WSock->SetRemoteHost(u"host"_qs);
        f.window->Engine->LoggedIn = true;
        bool cancel = false;
        f.window->Engine->WSock_Error(number, u"refused"_qs, scode, u"WSock"_qs, u"help"_qs, context, &cancel);
        QTEST(f.window->Status(), "status");
        QVERIFY(f.window->BtnLogIn->isEnabled());
        QCOMPARE(f.window->WSock->RemoteHost(), QString());
        QVERIFY(f.window->Engine->LoggedIn);  // an error alone does not end the session
    }

    void unreachableServers_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("refused") << u"refused"_qs;
        QTest::newRow("unknown host") << u"unknown"_qs;
        QTest::newRow("silent server") << u"silent"_qs;
        // The connection attempt keeps to a Timeout shorter than its own 30 seconds.
        QTest::newRow("connection attempt unanswered") << u"unanswered"_qs;
    }
    void unreachableServers()
    {
        QFETCH(QString, kind);
        // Timeout is in seconds; the silent row's message repeats the 1.
        MailboxFixture f("[POP3]\r\nTimeout=1\r\n");
        QString host;
        QTcpServer probe;
        // Held here so that the host lives on until the login attempt is over.
        std::unique_ptr<SilentHost> unanswered;
        if (kind == u"unanswered") {
            host = (unanswered = std::make_unique<SilentHost>())->HostText();
        } else if (kind == u"refused") {
            // Port 0 lets the system pick a free port. Closing the probe before the login leaves a
            // port nobody listens on, so the connection is refused.
            probe.listen(QHostAddress::LocalHost, 0);
            host = u"127.0.0.1:%1"_qs.arg(probe.serverPort());
            probe.close();
        } else if (kind == u"unknown") {
            host = u"no..such.host"_qs;  // fails in the resolver itself, no name server is asked
        } else {
            f.server.AddConnection(u"wait-close"_qs);  // accepts and never greets
            host = f.server.HostText();
        }
        QElapsedTimer t;
        t.start();
        f.Login(host);
        QVERIFY(t.elapsed() < 10000);
        QVERIFY(!f.LoggedIn());
        QCOMPARE(f.env.boxes.size(), 1);
        QCOMPARE(f.env.boxes[0].icon, Prompts::Icon::Warning);
        // Each kind of failure has its own text. Only the silent server's is compared in full; the
        // others are checked by their beginning.
        if (kind == u"silent")
            QCOMPARE(f.env.boxes[0].text, u"受信待ち中に 1 秒応答がありませんでした"_qs);
        else if (kind == u"unanswered")
            QVERIFY(f.env.boxes[0].text.startsWith(u"接続がタイムアウトしました"_qs));
        else
            QVERIFY(f.env.boxes[0].text.startsWith(kind == u"refused" ? u"接続を拒否されました"_qs : u"ホストが見つかりません"_qs));
        QVERIFY(!f.dialog.accepted);
        QVERIFY(f.dialog.okEnabledAfter);
        QVERIFY(f.window->BtnLogIn->isEnabled());
        QCOMPARE(f.window->WSock->RemoteHost(), QString());
    }

    // Cancel, Esc or the close box while the login connects, sets up TLS or
    // waits for the greeting ends the attempt at once: the socket closes, no time-out of it
    // follows, and the window is ready for the next login.
    void cancelEndsTheAttemptAtOnce_data()
    {
        QTest::addColumn<QString>("stage");
        QTest::addColumn<QString>("press");  // the Cancel button, the Esc key or the close box
        QTest::newRow("connection attempt unanswered, Cancel") << u"connect"_qs << u"Cancel"_qs;
        QTest::newRow("connection attempt unanswered, Esc") << u"connect"_qs << u"Esc"_qs;
        QTest::newRow("no greeting, Cancel") << u"greeting"_qs << u"Cancel"_qs;
        QTest::newRow("no greeting, Esc") << u"greeting"_qs << u"Esc"_qs;
        QTest::newRow("no greeting, close box") << u"greeting"_qs << u"close box"_qs;
        QTest::newRow("TLS from the first byte unanswered, Cancel") << u"ssl"_qs << u"Cancel"_qs;
        QTest::newRow("TLS from the first byte unanswered, Esc") << u"ssl"_qs << u"Esc"_qs;
        QTest::newRow("TLS after STLS unanswered, Cancel") << u"stls"_qs << u"Cancel"_qs;
    }
    void cancelEndsTheAttemptAtOnce()
    {
        QFETCH(QString, stage);
        QFETCH(QString, press);
        MailboxFixture f("[POP3]\r\nTimeout=2\r\n");
        std::unique_ptr<SilentHost> silent;
        QString host = f.server.HostText();
        ConnectionSecurity security = ConnectionSecurity::None;
        // Each branch makes the attempt hang at one place: before the connection, before the
        // greeting, in the TLS handshake, or in the handshake after a plain STLS exchange.
        if (stage == u"connect") {
            host = (silent = std::make_unique<SilentHost>())->HostText();
        } else if (stage == u"greeting") {
            f.server.AddConnection(u"wait-close"_qs);  // accepts and never greets
        } else if (stage == u"ssl") {
            f.server.AddConnection(u"wait-close"_qs);  // takes the ClientHello and never answers it
            security = ConnectionSecurity::Ssl;
        } else {
            f.server.AddConnection(u"> +OK ready\n< STLS\n> +OK begin TLS\nwait-close"_qs);
            security = ConnectionSecurity::StartTls;
        }
        QElapsedTimer t;
        qint64 pressedAt = -1, endedAt = -1;
        bool visibleAfter = true;
        Prompts::SetModalRunner([&](QDialog *d) {
            auto *login = qobject_cast<FrmLogin *>(d);
            // Shown for real, as the key press, the click and the later visibility check need a
            // visible dialog.
            login->show();
            login->CmbServer->setEditText(host);
            login->SetSecurity(security);
            login->CmbUser->setEditText(u"taro"_qs);
            login->EdtPass->setText(u"secret pw"_qs);
            // Queued before OK is pressed, because the click returns only when the attempt ends;
            // the timer fires from the events processed meanwhile. login is copied as it is a
            // local of the runner, and as context it cancels the timer if the dialog is destroyed.
            QTimer::singleShot(300, login, [&, login] {
                pressedAt = t.elapsed();
                if (press == u"Esc")
                    QTest::keyClick(login, Qt::Key_Escape);
                else if (press == u"Cancel")
                    QTest::mouseClick(login->BtnEnd, Qt::LeftButton);
                else
                    login->close();
            });
            t.start();
            login->BtnOK->click();
            endedAt = t.elapsed();
            visibleAfter = login->isVisible();
            return login->result();
        });
        f.window->BtnLogIn->click();
        Prompts::SetModalRunner(nullptr);
        QVERIFY(pressedAt >= 0);
        // Measured from the press, not from OK. The press comes about 300 ms in, so an end within
        // another second lies before the 2 second time-out and must be the cancel's doing.
        QVERIFY2(endedAt - pressedAt < 1000, qPrintable(QString::number(endedAt - pressedAt) + u" ms"_qs));
        QVERIFY(!visibleAfter);
        QVERIFY(!f.LoggedIn());
        QVERIFY(!f.WSockOpen());
        // In the connect stage the fake server is never contacted and has no script yet.
        if (stage != u"connect") {
            QVERIFY(WaitUntil([&] { return f.server.Finished(); }, 1000));  // the server saw the close
            QCOMPARE(f.server.Failure(), QString());
        }
        QVERIFY(f.window->BtnLogIn->isEnabled());
        QCOMPARE(f.window->Status(), u"ログインを取り止めました"_qs);
        // Past every time-out of the attempt nothing more comes.
        QTest::qWait(2500);
        QCOMPARE(f.env.BoxTexts(), QStringList());
        QCOMPARE(f.window->Status(), u"ログインを取り止めました"_qs);
        // The next login connects anew (a socket still connecting could not).
        f.server.AddConnection(MailboxFixture::LoginScript() + u"wait-close"_qs);
        f.Login(f.server.HostText());
        QVERIFY(f.dialog.accepted);
        QVERIFY(f.LoggedIn());
        QCOMPARE(f.server.Failure(), QString());
        QCOMPARE(f.env.BoxTexts(), QStringList());
    }

    // The spin box shows CheckInterval and a login writes it back, only its own
    // line and only when it changed; a value that is no number of minutes shows as 0.
    void checkIntervalIsWrittenByTheLogin_data()
    {
        // A null value leaves the key out of the file. shown is what the dialog makes of it:
        // blanks are trimmed, text gives 0, and 99999 is limited to 1440, the minutes of a day (24
        // × 60).
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<int>("shown");
        QTest::addColumn<int>("typed");
        QTest::newRow("off, switched on") << QByteArray("0") << 0 << 15;
        QTest::newRow("missing, switched on") << QByteArray() << 0 << 1;
        QTest::newRow("on, switched off") << QByteArray("5") << 5 << 0;
        QTest::newRow("unchanged") << QByteArray(" 7 ") << 7 << 7;
        QTest::newRow("no number") << QByteArray("often") << 0 << 0;
        QTest::newRow("more than a day") << QByteArray("99999") << 1440 << 1440;
    }
    void checkIntervalIsWrittenByTheLogin()
    {
        QFETCH(QByteArray, value);
        QFETCH(int, shown);
        QFETCH(int, typed);
        // The comment line holds bytes outside ASCII and the last line ends in LF alone, so a
        // write that re-encoded the file or evened out line ends would fail the comparison of
        // bytes.
        const QByteArray ini = "[POP3]\r\nTimeout=5\r\n; \x82\xa0 comment\r\n"
                               + (value.isNull() ? QByteArray() : "CheckInterval=" + value + "\r\n") + "User01=taro\n";
        MailboxFixture f(ini);
        f.server.AddConnection(MailboxFixture::LoginScript());
        int seen = -1;
        // Runs on the open dialog ahead of OK: first the value shown is noted, then the new one
        // entered.
        f.beforeOk = [&](FrmLogin *login) {
            seen = login->SpnInterval->value();
            login->SpnInterval->setValue(typed);
        };
        f.Login(f.server.HostText());
        QVERIFY(f.dialog.accepted);
        QCOMPARE(seen, shown);
        QByteArray expected = ini;
        // Three outcomes. Equal values leave the file untouched, even 99999. A missing key is
        // appended after the last line with CR LF. An existing one is changed in place:
        // "CheckInterval=5" becomes "CheckInterval=0".
        if (typed != shown) {
            expected = value.isNull() ? "[POP3]\r\nTimeout=5\r\n; \x82\xa0 comment\r\nUser01=taro\nCheckInterval="
                                            + QByteArray::number(typed) + "\r\n"
                                      : QByteArray(ini).replace("CheckInterval=" + value, "CheckInterval=" + QByteArray::number(typed));
        }
        QCOMPARE(f.env.ReadFile(u"POP3.Ini"_qs), expected);
        QCOMPARE(CheckSettings::IntervalMinutes(), typed);
    }

    void loginHistory_data()
    {
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<QStringList>("servers");
        QTest::addColumn<QStringList>("users");
        QTest::newRow("no history keys") << QByteArray() << QStringList() << QStringList();
        // Reading stops at the first missing number, so server 03 is not offered when 02 is
        // absent.
        QTest::newRow("gap ends the list")
            << QByteArray("[POP3]\r\nPOP3Server01=a\r\nPOP3Server03=c\r\nUser01=u\r\nUser02=v\r\n")
            << QStringList{u"a"_qs} << QStringList{u"u"_qs, u"v"_qs};
        // An empty value counts as an entry and the list goes on, while NO ends it: User02 is not
        // read.
        QTest::newRow("empty value and NO")
            << QByteArray("[POP3]\r\nPOP3Server01=\r\nPOP3Server02=b\r\nUser01=NO\r\nUser02=v\r\n")
            << QStringList{QString(), u"b"_qs} << QStringList();
    }
    void loginHistory()
    {
        QFETCH(QByteArray, ini);
        MailboxFixture f(ini.isEmpty() ? QByteArray("[POP3]\r\n") : ini);
        QStringList servers, users;
        QString serverText, userText;
        // Reads both boxes inside the dialog and leaves through BtnEnd, so no connection is tried.
        Prompts::SetModalRunner([&](QDialog *d) {
            auto *login = qobject_cast<FrmLogin *>(d);
            for (int i = 0; i < login->CmbServer->count(); ++i)
                servers << login->CmbServer->itemText(i);
            for (int i = 0; i < login->CmbUser->count(); ++i)
                users << login->CmbUser->itemText(i);
            serverText = login->CmbServer->currentText();
            userText = login->CmbUser->currentText();
            login->BtnEnd->click();
            return 0;
        });
        f.window->BtnLogIn->click();
        Prompts::SetModalRunner(nullptr);
        QTEST(servers, "servers");
        QTEST(users, "users");
        // The prompts stay in the boxes.
        QCOMPARE(serverText, FrmLogin::ServerPrompt);
        QCOMPARE(userText, FrmLogin::UserPrompt);
        QVERIFY(f.window->BtnLogIn->isEnabled());
    }

    // The history is read from one reading of POP3.Ini: thousands of entries open the dialog at once.
    void thousandsOfHistoryEntriesOpenAtOnce()
    {
        QByteArray ini = "[POP3]\r\nTimeout=5\r\n";
        // arg() fills both %1 with the number padded to two digits and then both %2 with the plain
        // number: 7 gives the key User07 with the value user7, while 5000 keeps its four digits.
        for (int n = 1; n <= 5000; ++n)
            ini += QStringLiteral("POP3Server%1=pop%2.example.jp\r\nUser%1=user%2\r\n")
                       .arg(n, 2, 10, QChar(u'0')).arg(n).toLatin1();
        MailboxFixture f(ini);
        int servers = 0, users = 0;
        Prompts::SetModalRunner([&](QDialog *d) {
            auto *login = qobject_cast<FrmLogin *>(d);
            servers = login->CmbServer->count();
            users = login->CmbUser->count();
            login->BtnEnd->click();
            return 0;
        });
        QElapsedTimer t;
        t.start();
        f.window->BtnLogIn->click();
        const qint64 elapsed = t.elapsed();
        Prompts::SetModalRunner(nullptr);
        QCOMPARE(servers, 5000);
        QCOMPARE(users, 5000);
        QVERIFY2(elapsed < 1000, qPrintable(QString::number(elapsed) + u" ms"_qs));
    }

    void inputChecks_data()
    {
        QTest::addColumn<QString>("server");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("message");
        // Blanks alone count as no input, for server and password alike.
        QTest::newRow("no server") << u"  "_qs << u"taro"_qs << u"pw"_qs << u"ｻｰﾊﾞ名を入力して下さゐ"_qs;
        QTest::newRow("no user") << u"host"_qs << QString() << u"pw"_qs << u"ﾕｰｻﾞ名を入力して下さゐ"_qs;
        QTest::newRow("blank password") << u"host"_qs << u"taro"_qs << u"   "_qs << u"ﾊﾟｽﾜｰﾄﾞを入力して下さゐ"_qs;
    }
    void inputChecks()
    {
        QFETCH(QString, server);
        QFETCH(QString, user);
        QFETCH(QString, password);
        MailboxFixture f;
        // A null string tells Login to leave the field alone, so the empty user of the second row
        // is turned into an empty but non-null string.
        f.Login(server, user.isNull() ? u""_qs : user, password);
        QTEST(f.env.BoxTexts().value(0), "message");
        QCOMPARE(f.env.boxes.size(), 1);
        QVERIFY(f.dialog.okEnabledAfter);
        QCOMPARE(ModPOP3::LoginServer, QString());  // nothing was attempted
        QCOMPARE(f.window->WSock->RemoteHost(), QString());
    }

    void leadingBlanksOfThePasswordAreSent()
    {
        MailboxFixture f;
        // Three blanks after PASS: one separates the argument, two belong to the password.
        f.server.AddConnection(u"> +OK ready\n< USER taro\n> +OK u\n< PASS   pw\n> +OK p\n< STAT \n> +OK 0 0"_qs);
        f.Login(f.server.HostText(), u"taro"_qs, u"  pw"_qs);
        QCOMPARE(f.server.Failure(), QString());
        QVERIFY(f.LoggedIn());
    }

    void loginWhileLoggedInLogsOutFirst()
    {
        MailboxFixture f;
        // The first script expects the QUIT that the second login sends for the old session; the
        // second script serves the new connection.
        f.server.AddConnection(MailboxFixture::LoginScript() + u"< QUIT\n> +OK bye\nwait-close"_qs);
        f.server.AddConnection(MailboxFixture::LoginScript() + u"wait-close"_qs);
        f.Login(f.server.HostText());
        // The second dialog offers the last attempt's values; they are kept as they are.
        f.Login(QString(), QString(), QString());
        QCOMPARE(f.dialog.server, f.server.HostText());
        QCOMPARE(f.dialog.user, u"taro"_qs);
        QCOMPARE(f.dialog.password, u"secret pw"_qs);
        QCOMPARE(f.server.Connections(), 2);
        QCOMPARE(f.server.Failure(), QString());
        QVERIFY(f.LoggedIn());
        QVERIFY(f.statuses.contains(u"既にログイン中なので、ログアウトします"_qs));
    }

    // Both ways ask for the program's end once, but only the button sends QUIT. The inner blocks
    // destroy the first window and server before the second pair is created.
    void endButtonLogsOutAndCloseBoxDoesNot()
    {
        {
            MailboxFixture f;
            f.server.AddConnection(MailboxFixture::LoginScript() + u"< QUIT\n> +OK bye\nwait-close"_qs);
            f.Login(f.server.HostText());
            f.window->BtnEnd->click();
            QTRY_VERIFY(f.server.Finished());  // the program is ending: the test waits by itself
            QCOMPARE(f.server.Failure(), QString());
            QCOMPARE(f.env.endRequests, 1);
        }
        {
            MailboxFixture f;
            f.server.AddConnection(MailboxFixture::LoginScript() + u"wait-close"_qs);
            f.Login(f.server.HostText());
            f.window->close();
            QCOMPARE(f.env.endRequests, 1);
            QVERIFY(!f.server.ReceivedLines().contains(u"QUIT"_qs));
        }
    }

    void logoutWithTheConnectionGoneGoesOnQuietly()
    {
        MailboxFixture f;
        f.server.AddConnection(MailboxFixture::LoginScript() + u"wait-close"_qs);
        f.Login(f.server.HostText());
        f.window->WSock->Close();  // the connection is gone, LoggedIn still says otherwise
        f.window->BtnLogOut->click();
        QVERIFY(!f.LoggedIn());
        QVERIFY(f.env.boxes.isEmpty());
        QVERIFY(f.window->BtnLogIn->isEnabled());
        QCOMPARE(f.window->LstMail->count(), 0);
    }

    void negativeAnswerToQuitEndsTheLogoutOnce()
    {
        MailboxFixture f;
        f.server.AddConnection(MailboxFixture::LoginScript() + u"< QUIT\n> -ERR cannot commit the deletions\nwait-close"_qs);
        f.Login(f.server.HostText());
        f.window->BtnLogOut->click();
        QVERIFY(!f.LoggedIn());
        QTRY_VERIFY(f.server.Finished());
        QCOMPARE(f.server.Failure(), QString());
        // A negative answer otherwise starts a logout with a QUIT of its own. Here the logout is
        // already running, so exactly one QUIT may reach the server.
        QCOMPARE(f.server.ReceivedLines().count(u"QUIT"_qs), 1);
        QVERIFY(f.Log().endsWith(u"QUIT \r\n-ERR cannot commit the deletions\r\n"_qs));
        QVERIFY(f.window->BtnLogIn->isEnabled());
    }

    void passwordIsNeverShownOrWritten()
    {
        MailboxFixture f;
        f.server.AddConnection(MailboxFixture::LoginScript() + u"< QUIT\n> +OK bye\nwait-close"_qs);
        f.Login(f.server.HostText());
        f.window->BtnLogOut->click();
        // Shows that the password did go over the wire, without which its absence elsewhere would
        // prove little.
        QVERIFY(f.server.ReceivedLines().contains(u"PASS secret pw"_qs));
        QVERIFY(!f.Log().contains(u"secret"_qs));
        for (const QString &s : f.statuses)
            QVERIFY(!s.contains(u"secret"_qs));
        QDirIterator files(f.env.Path(QString()), QDir::Files, QDirIterator::Subdirectories);
        while (files.hasNext())
            QVERIFY(!f.env.ReadFile(QFileInfo(files.next()).fileName()).contains("secret"));
    }
};

// The macro's main runs each private slot, taking those ending in _data as row sources for the
// test of the same name. The .moc include below is needed as the Q_OBJECT class is defined in a
// .cpp file.
QTEST_MAIN(TestPop3Login)
#include "tst_pop3login.moc"
