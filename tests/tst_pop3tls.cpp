// The mailbox program over TLS: a real Dovecot with ssl = required and a
// certificate of the test's own authority, the trust question and its pin, and
// the ways TLS can fail, each against a fake server.
#include "CertificatePins.h"
#include "DovecotServer.h"
#include "MailboxFixture.h"
#include "TcpRelay.h"
#include "TestCertificates.h"

#include <QElapsedTimer>
#include <QHostInfo>
#include <QTest>

namespace {

QString pinIn(const TestEnvironment &env)
{
    return CertificatePins::Pinned(env.Path(QStringLiteral("POP3.Ini")), QStringLiteral("127.0.0.1"));
}

} // namespace

// Qt Test runs the private slots as tests, and a slot with a _data namesake once per row of it. A
// MailboxFixture made inside a test gives it a fresh window, settings and fake server, so no pin
// or history passes from one test to the next.
class TestPop3Tls : public QObject {
    Q_OBJECT
private slots:
    void loginAndFetchOverTls_data()
    {
        QTest::addColumn<ConnectionSecurity>("security");
        QTest::newRow("SSL/TLS on the POP3S port") << ConnectionSecurity::Ssl;
        QTest::newRow("STLS on the POP3 port") << ConnectionSecurity::StartTls;
    }
    // The login goes through a relay that records the raw bytes of both directions. The client's
    // own log shows the conversation after decryption, so only the relay can prove what travelled
    // in the clear.
    void loginAndFetchOverTls()
    {
        QFETCH(ConnectionSecurity, security);
        TestCertificates certs;
        QVERIFY2(certs.Error().isEmpty(), qPrintable(certs.Error()));
        DovecotServer dovecot(&certs);
        QVERIFY2(dovecot.StartError().isEmpty(), qPrintable(dovecot.StartError()));
        // The body is ISO-2022-JP text whose escape sequences must survive the transfer. The mail
        // is 53 bytes long: 20 for the From line, 13 for the Subject line, 2 for the blank line
        // and 18 for the body. The +OK 1 53 expected below rests on this, so changing the text
        // changes that number.
        dovecot.AddMail(QStringLiteral("1.mail"), "From: a@example.jp\r\nSubject: hi\r\n\r\n\x1b$B$3$s$K$A$O\x1b(B\r\n");
        // The relay needs the port that fits the mode: with SSL the handshake comes first, with
        // STLS the talk starts in plain text on the ordinary port.
        TcpRelay wire(security == ConnectionSecurity::Ssl ? dovecot.TlsPort() : dovecot.Port());
        MailboxFixture f;
        f.env.answers = {true};  // trust the certificate of the test's authority
        f.Login(wire.HostText(), DovecotServer::User, DovecotServer::Password, security);
        QCOMPARE(f.env.boxes.size(), 1);
        const QString question = f.env.boxes[0].text;
        QVERIFY2(question.contains(certs.Fingerprint()), qPrintable(question));
        QVERIFY(question.contains(u"サーバー 127.0.0.1 の証明書を確認出来ませんでした"_qs));
        QVERIFY(question.contains(u"発行者: Ombrix Test CA"_qs));
        QVERIFY(question.contains(u"発行先: server"_qs));
        QVERIFY(question.contains(u"発行者が信頼されていません"_qs));
        QVERIFY(question.contains(u"有効期間: "_qs));
        // Nothing was pinned before, so this is the first-time question. The word for a warning
        // belongs to the case where a pinned certificate has changed.
        QVERIFY(!question.contains(u"警告"_qs));
        QCOMPARE(pinIn(f.env), certs.Fingerprint());

        QVERIFY(f.dialog.accepted);
        QVERIFY(f.LoggedIn());
        // Waits instead of checking at once, since the answer may arrive after Login has returned.
        QTRY_VERIFY2(f.Body().endsWith(u"+OK 1 53\r\n"_qs), qPrintable(f.Body()));
        QVERIFY2(f.Log().contains(u"TLS 1.3 で暗号化しました ("_qs), qPrintable(f.Log()));
        QVERIFY(f.statuses.filter(u"TLS 1.3 で暗号化しました"_qs).size() == 1);
        QVERIFY(f.Log().contains(u"PASS ******\r\n"_qs));
        f.window->BtnMail->click();
        // One mail gives 2 rows, so the mail is picked as row 1 and not row 0.
        QCOMPARE(f.window->LstMail->count(), 2);
        f.window->LstMail->setCurrentRow(1);
        f.window->BtnGetHead->click();
        // Finding the greeting as Unicode shows that the escape sequences of the mail were decoded
        // and not just passed through.
        QVERIFY2(f.Body().contains(u"こんにちは"_qs), qPrintable(f.Body()));
        f.window->BtnLogOut->click();
        // The server writes its log in its own time, so the line has to be waited for.
        QTRY_VERIFY(dovecot.Log().contains(u"Disconnected: Logged out"_qs));
        QVERIFY(dovecot.Log().contains(u"TLS"_qs));

        // On the wire: the password, the user and the mail never in the clear.
        const QByteArray sent = wire.FromClients();
        // Without this check the ones below would pass on an empty recording, for example if the
        // login had gone around the relay.
        QVERIFY(!sent.isEmpty());
        QVERIFY(!sent.contains(DovecotServer::Password.toLatin1()));
        QVERIFY(!sent.contains("USER"));
        QVERIFY(!wire.FromServer().contains("Subject: hi"));
        // STLS itself has to be sent before encryption starts, so it is readable on the wire in
        // that mode. In SSL mode it must not show up at all.
        QCOMPARE(sent.contains("STLS\r\n"), security == ConnectionSecurity::StartTls);
    }

    // Follows one window and one pin store through four logins: refused, accepted, accepted
    // silently, then refused for another certificate. The order matters, because each step starts
    // from the pin the one before left behind.
    void trustedCertificateIsPinnedAndAChangedOneAskedAgain()
    {
        TestCertificates certs;
        QVERIFY2(certs.Error().isEmpty(), qPrintable(certs.Error()));
        // A second certificate under its own name, from the same set, so that a server can later
        // show a different fingerprint for the same host.
        QVERIFY(certs.Make(QStringLiteral("renewed")));
        MailboxFixture f;
        // Empties the box list first, so the counts after each call concern that login only.
        const auto login = [&](const DovecotServer &d) {
            f.env.boxes.clear();
            f.Login(d.TlsHostText(), DovecotServer::User, DovecotServer::Password, ConnectionSecurity::Ssl);
        };
        {
            DovecotServer dovecot(&certs);
            QVERIFY2(dovecot.StartError().isEmpty(), qPrintable(dovecot.StartError()));
            // No: the login ends, nothing is pinned, and the dialog stays for another try.
            f.env.answers = {false};
            login(dovecot);
            // Box 0 is the trust question, box 1 the notice that the login was given up.
            QCOMPARE(f.env.boxes.size(), 2);
            QVERIFY(f.env.boxes[0].isQuestion);
            QCOMPARE(f.env.boxes[1].text, u"証明書を信頼しないため、ログインを取り止めました"_qs);
            QVERIFY(!f.LoggedIn());
            QVERIFY(!f.dialog.accepted && f.dialog.okEnabledAfter);
            QVERIFY(pinIn(f.env).isEmpty());
            // Refusing must stop the login before the user name and password are used, so the
            // server may not have seen a login.
            QVERIFY(!dovecot.Log().contains(u"Login: user=<taro>"_qs));

            // Yes pins the certificate; the next login asks nothing.
            f.env.answers = {true};
            login(dovecot);
            QCOMPARE(f.env.boxes.size(), 1);
            QVERIFY(f.LoggedIn());
            QCOMPARE(pinIn(f.env), certs.Fingerprint());
            f.window->BtnLogOut->click();
            // No new answer is set here: the empty box list afterwards proves that the pin alone
            // settled the question.
            login(dovecot);
            QVERIFY2(f.env.boxes.isEmpty(), qPrintable(f.env.BoxTexts().join(u'\n')));
            QVERIFY(f.LoggedIn());
            f.window->BtnLogOut->click();
        }
        // The server shows another certificate: asked again, with the warning.
        DovecotServer renewed(&certs, QStringLiteral("renewed"));
        QVERIFY2(renewed.StartError().isEmpty(), qPrintable(renewed.StartError()));
        f.env.answers = {false};
        login(renewed);
        QCOMPARE(f.env.boxes.size(), 2);
        QVERIFY(f.env.boxes[0].text.startsWith(u"警告: このサーバーの証明書が、前に信頼したものから変わっています。"_qs));
        QVERIFY(f.env.boxes[0].text.contains(certs.Fingerprint(QStringLiteral("renewed"))));
        QCOMPARE(f.env.boxes[0].icon, Prompts::Icon::Warning);
        QVERIFY(!f.LoggedIn());
        // Refusing the new certificate must leave the old pin in place. If it were replaced or
        // removed, the next login would lose the warning.
        QCOMPARE(pinIn(f.env), certs.Fingerprint());
        QVERIFY(!renewed.Log().contains(u"Login: user=<taro>"_qs));
    }

    // In the scripts "> " sends a line, "< " expects one and ">> " sends text with its escapes
    // spelled out, so several lines can go in one write. Where a row gives only the first words of
    // the message, both the failure and the timeout wording match.
    void tlsFailuresEndTheLoginWithAMessage_data()
    {
        QTest::addColumn<ConnectionSecurity>("security");
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("message");
        QTest::newRow("STLS refused") << ConnectionSecurity::StartTls
                                      << u"> +OK ready\n< STLS\n> -ERR not here\nwait-close"_qs
                                      << u"サーバーが STLS を受け付けませんでした (-ERR not here)。暗号化しないままログインはしません"_qs;
        // The go-ahead is followed by plain text where the handshake should begin. The login must
        // end there and not go on unencrypted.
        QTest::newRow("STLS answered by a bare +OK line") << ConnectionSecurity::StartTls
                                      << u"> +OK ready\n< STLS\n>> +OK\\r\\nUSER\\r\\n\nwait-close"_qs
                                      << u"TLS の確立"_qs;
        QTest::newRow("plain server on the TLS port") << ConnectionSecurity::Ssl << u"> +OK ready\nwait-close"_qs
                                                      << u"TLS の確立に失敗しました"_qs;
        QTest::newRow("handshake cut short") << ConnectionSecurity::Ssl << u"pause 100\nclose"_qs
                                             << u"TLS の確立"_qs;
        // The server accepts and then says nothing, so only the client's timeout can end this row.
        QTest::newRow("server silent during the handshake") << ConnectionSecurity::Ssl << u"wait-close"_qs
                                                            << u"TLS の確立がタイムアウトしました"_qs;
    }
    void tlsFailuresEndTheLoginWithAMessage()
    {
        QFETCH(ConnectionSecurity, security);
        QFETCH(QString, script);
        QFETCH(QString, message);
        MailboxFixture f;
        // Shortens the wait to 2 seconds, which keeps the silent row well inside the 8 second
        // limit checked below.
        f.window->WSock->SetConnectTimeout(2000);
        f.server.AddConnection(script);
        QElapsedTimer t;
        t.start();
        f.Login(f.server.HostText(), u"taro"_qs, u"secret pw"_qs, security);
        QVERIFY(t.elapsed() < 8000);
        QVERIFY(!f.LoggedIn());
        QVERIFY(!f.dialog.accepted);
        QVERIFY(f.dialog.okEnabledAfter);
        QVERIFY(f.window->BtnLogIn->isEnabled());
        // Exactly one box: a failure is reported once, with no trust question before it.
        QCOMPARE(f.env.boxes.size(), 1);
        QVERIFY2(f.env.boxes[0].text.startsWith(message) || f.env.boxes[0].text.contains(message),
                 qPrintable(f.env.boxes[0].text));
        // Received holds what the client sent, so the USER that one script sends to the client
        // does not disturb this check.
        QVERIFY(!f.server.Received().contains("USER"));
        QVERIFY(!f.server.Received().contains("secret pw"));
        QTRY_VERIFY(!f.server.ClientConnected());
    }

    // The security offered depends on the server text: a known server brings its stored value, a
    // known one without a value gives None, and an unknown one gives Ssl. The lower-case ssl of
    // the third entry shows that case does not matter.
    void securityFollowsTheChosenServer()
    {
        MailboxFixture f("[POP3]\r\nPOP3Server01=pop.a.example\r\nSecurity01=STARTTLS\r\n"
                         "POP3Server02=pop.b.example\r\nPOP3Server03=pop.c.example\r\nSecurity03=ssl\r\n");
        FrmLogin dialog(f.window.get());
        QCOMPARE(dialog.Security(), ConnectionSecurity::Ssl);  // the prompt text is a new server
        const struct { QString server; ConnectionSecurity security; } rows[] = {
            {u"pop.a.example"_qs, ConnectionSecurity::StartTls},
            {u"pop.b.example"_qs, ConnectionSecurity::None},  // no key: as before
            {u"pop.c.example"_qs, ConnectionSecurity::Ssl},
            {u"pop.new.example"_qs, ConnectionSecurity::Ssl},
        };
        for (const auto &row : rows) {
            dialog.CmbServer->setEditText(row.server);
            QCOMPARE(dialog.Security(), row.security);
        }
        // Picking from the list must work like typing. The last row left the dialog at Ssl, so a
        // value that was not refreshed would fail here.
        dialog.CmbServer->setCurrentIndex(0);
        QCOMPARE(dialog.Security(), ConnectionSecurity::StartTls);
    }

    void securityValueThatNamesNoSecurityConnectsNowhere_data()
    {
        // The Security01 line as written (none: the key is missing), the security it
        // gives (-1: none), and the value as the message names it.
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<int>("security");
        QTest::addColumn<QString>("shown");
        QTest::newRow("TLS") << QByteArray("Security01=TLS") << -1 << u"TLS"_qs;
        QTest::newRow("STLS") << QByteArray("Security01=STLS") << -1 << u"STLS"_qs;
        QTest::newRow("yes") << QByteArray("Security01=yes") << -1 << u"yes"_qs;
        QTest::newRow("empty") << QByteArray("Security01=") << -1 << QString();
        QTest::newRow("a typo") << QByteArray("Security01=STARTLS") << -1 << u"STARTLS"_qs;
        QTest::newRow("ssl") << QByteArray("Security01=ssl") << int(ConnectionSecurity::Ssl) << QString();
        QTest::newRow("StartTLS among blanks") << QByteArray("Security01= StartTLS ") << int(ConnectionSecurity::StartTls)
                                               << QString();
        QTest::newRow("StartTLS quoted with blanks") << QByteArray("Security01=\" StartTLS \"")
                                                     << int(ConnectionSecurity::StartTls) << QString();
        QTest::newRow("NONE quoted") << QByteArray("Security01=\"NONE\"") << int(ConnectionSecurity::None) << QString();
        QTest::newRow("missing key: NONE") << QByteArray() << int(ConnectionSecurity::None) << QString();
    }
    // Rows with a valid value check only what the dialog offers and return. The -1 rows go on to a
    // real login attempt: Security01=STLS, for instance, must give one box naming STLS and no
    // connection.
    void securityValueThatNamesNoSecurityConnectsNowhere()
    {
        QFETCH(QByteArray, line);
        QFETCH(int, security);
        QFETCH(QString, shown);
        MailboxFixture f;
        const QString host = f.server.HostText();
        // Written after the fixture is made, because the history entry must carry the address of
        // its fake server.
        f.env.WriteFile(u"POP3.Ini"_qs, "[POP3]\r\nTimeout=5\r\nPOP3Server01=" + host.toLatin1() + "\r\n" + line + "\r\n");
        if (security >= 0) {
            FrmLogin dialog(f.window.get());
            dialog.CmbServer->setEditText(host);
            QCOMPARE(dialog.Security(), ConnectionSecurity(security));
            return;
        }
        // The dialog's own choice is the history's value: OK refuses, and nothing connects.
        f.Login(host, u"taro"_qs, u"secret pw"_qs, std::nullopt);
        QCOMPARE(f.env.BoxTexts(), QStringList{u"POP3.Ini の Security01 の値「"_qs + shown
                                               + u"」は使えません。SSL、STARTTLS、NONE のどれかを書いて下さゐ"_qs});
        QCOMPARE(f.server.Failure(), QString());  // it would say that a connection came unscripted
        QCOMPARE(f.server.Connections(), 0);
        QVERIFY(!f.WSockOpen());
        QVERIFY(!f.dialog.accepted && f.dialog.okEnabledAfter);
        QVERIFY(f.window->BtnLogIn->isEnabled());

        // A security chosen in the dialog is the user's own: that login goes ahead.
        f.env.boxes.clear();
        // Scripted only now, so that a connection during the refused attempt would have counted as
        // a failure.
        f.server.AddConnection(MailboxFixture::LoginScript());
        f.Login(host, u"taro"_qs, u"secret pw"_qs, ConnectionSecurity::None);
        QVERIFY2(f.LoggedIn(), qPrintable(f.env.BoxTexts().join(u'\n')));
        QCOMPARE(f.server.Failure(), QString());
    }

    void answersInTheClearAfterTheGoAheadAreDropped()
    {
        TestCertificates certs;
        QVERIFY2(certs.Error().isEmpty(), qPrintable(certs.Error()));
        MailboxFixture f;
        f.server.UseTls(certs.CertFile(), certs.KeyFile());
        // Pinned beforehand so that no trust question comes up and the login runs straight through
        // the handshake.
        CertificatePins::Pin(f.env.Path(u"POP3.Ini"_qs), u"127.0.0.1"_qs, certs.Fingerprint());
        // A forged answer behind the go-ahead, in the same write: taken for the
        // answer to USER, every later answer would be one step behind.
        f.server.AddConnection(MailboxFixture::LoginScript(u"> +OK ready\n< STLS\n>> +OK go ahead\\r\\n+OK forged\\r\\n\n"
                                                           u"starttls\n"_qs));
        f.Login(f.server.HostText(), u"taro"_qs, u"secret pw"_qs, ConnectionSecurity::StartTls);
        QCOMPARE(f.server.Failure(), QString());
        QVERIFY2(f.LoggedIn(), qPrintable(f.env.BoxTexts().join(u'\n')));
        QVERIFY(f.dialog.accepted);
        QVERIFY2(!f.Log().contains(u"forged"_qs) && !f.Body().contains(u"forged"_qs), qPrintable(f.Log() + f.Body()));
        // The log must show the real answer to STLS and then the notice about the dropped data, so
        // the loss is visible to the user.
        QVERIFY2(f.Log().contains(u"STLS\r\n+OK go ahead\r\n"_qs + PlainDataDroppedText(u"STLS"_qs) + u"\r\n"_qs),
                 qPrintable(f.Log()));
        // The answers to USER, PASS and the mailbox query stand in their proper order, which shows
        // that none was shifted by the forged line.
        QVERIFY2(f.Body().endsWith(u"+OK user\r\n+OK pass\r\n+OK 2 320\r\n"_qs), qPrintable(f.Body()));
    }

    void unencryptedLoginToAnotherHostWarnsOnce()
    {
        // This machine's own name stands for a server elsewhere: a name, not a loopback address.
        const QString name = QHostInfo::localHostName();
        const QList<QHostAddress> addresses = QHostInfo::fromName(name).addresses();
        // The login by name has to reach the fake server on 127.0.0.1. Where the name leads
        // elsewhere the test cannot run and is skipped.
        if (!addresses.contains(QHostAddress(QHostAddress::LocalHost)))
            QSKIP("the host name does not lead to 127.0.0.1 here");
        MailboxFixture f;
        const QString host = name + u':' + QString::number(f.server.Port());
        const QString warning = u"注意: 暗号化なしの接続です。パスワードは暗号化されずに送られます"_qs;
        // Two logins in the same window: the second must not repeat the warning. The script
        // includes QUIT so that the first session ends properly before the second begins.
        for (int i = 0; i < 2; ++i) {
            f.server.AddConnection(MailboxFixture::LoginScript() + u"< QUIT\n> +OK bye\nwait-close"_qs);
            f.Login(host);
            QVERIFY(f.LoggedIn());
            f.window->BtnLogOut->click();
        }
        // The status list is searched for whole entries, the log for the text anywhere in it. Both
        // must come to 1 after two logins.
        QCOMPARE(f.statuses.count(warning), 1);
        QCOMPARE(f.Log().count(warning), 1);
        // The loopback itself is no reason to warn.
        MailboxFixture local;
        local.server.AddConnection(MailboxFixture::LoginScript());
        local.Login(local.server.HostText());
        QVERIFY(local.LoggedIn());
        QVERIFY(!local.statuses.contains(warning));
    }

    // None is a telling value for this test, because an unknown server would be offered Ssl.
    // Seeing None means the security of the last login was remembered.
    void nextDialogOffersTheLastSecurity()
    {
        MailboxFixture f;
        f.server.AddConnection(MailboxFixture::LoginScript());
        f.Login(f.server.HostText());
        QVERIFY(f.LoggedIn());
        // Nothing is given for server, user, password or security, so the values recorded are
        // those the dialog offers by itself.
        f.Login(QString(), QString(), QString(), std::nullopt);
        QCOMPARE(f.dialog.server, f.server.HostText());
        QCOMPARE(f.dialog.security, ConnectionSecurity::None);
    }
};

// Supplies main() with the application object that the windows need. The class is declared in a
// .cpp file, so its moc code has to be included after it.
QTEST_MAIN(TestPop3Tls)
#include "tst_pop3tls.moc"
