// The sending program as a submission client: a real aiosmtpd with STARTTLS
// required or TLS from the first byte and AUTH for one user, the password
// dialog of the run, and the refusals, each against a fake server.
#include "CertificatePins.h"
#include "HandOff.h"
#include "IniFile.h"
#include "PasswordDialog.h"
#include "SendingFixture.h"
#include "SmtpSink.h"
#include "TcpRelay.h"
#include "TestCertificates.h"

#include <QElapsedTimer>
#include <QJsonObject>
#include <QTest>

namespace {

// The blank and the characters beyond ASCII make sure that the password is turned into UTF-8
// before it is encoded for the server.
const QString SmtpPassword = QStringLiteral("smtp pw 秘密");

// Makes the answer that the fixture gives in place of the dialog. No test here sets remember, so a
// password lives no longer than the run.
Prompts::PasswordAnswer typed(const QString &password, bool remember = false)
{
    return {true, password, remember};
}

// Builds the lines that name the server, the kind of encryption and the user. The security value
// is passed on exactly as the row spells it, so its letter case is tested too.
QByteArray iniFor(const QString &server, const QString &security, const QString &user)
{
    return (u"Server="_qs + server + u"\r\nSecurity="_qs + security + u"\r\nUser="_qs + user + u"\r\n"_qs).toUtf8();
}

// The ways the password could go out: as typed, and in base64 as PLAIN and LOGIN carry it.
QList<QByteArray> passwordForms(const QString &user, const QString &password)
{
    // The third form is needed because base64 works in groups of three bytes. For tim, 5 bytes
    // stand ahead of the password, so its encoding inside PLAIN differs from that of the password
    // alone. For taro there are 6 and the two agree.
    return {password.toUtf8(), password.toUtf8().toBase64(), ('\0' + user.toUtf8() + '\0' + password.toUtf8()).toBase64()};
}

} // namespace

// Tests that need real encryption and login run against SmtpSink. Those that need an exact, odd or
// forged reply use the scripted server of the fixture. Certificates are either trusted by an
// answer in the test or pinned beforehand, which also decides how many boxes are expected.
class TestSmtpTls : public QObject {
    Q_OBJECT
private slots:
    void sendsOverTlsWithAuth_data()
    {
        QTest::addColumn<int>("tls");
        QTest::addColumn<QString>("security");
        QTest::addColumn<QString>("mechanisms");
        QTest::addColumn<QString>("authLine");
        // With both mechanisms on offer PLAIN is taken. Its command line carries the password, so
        // the log must show stars in place of it.
        QTest::newRow("STARTTLS on submission, PLAIN") << int(SmtpSink::Options::StartTls) << u"STARTTLS"_qs
                                                      << u"PLAIN,LOGIN"_qs << u"AUTH PLAIN ******"_qs;
        // The small letters in the security value must work like the capitals of the row above.
        // AUTH LOGIN has no secret on the command line itself, so this line is logged as it is.
        QTest::newRow("STARTTLS on submission, LOGIN only") << int(SmtpSink::Options::StartTls) << u"starttls"_qs
                                                           << u"LOGIN"_qs << u"AUTH LOGIN"_qs;
        QTest::newRow("TLS from the first byte, PLAIN") << int(SmtpSink::Options::Implicit) << u"SSL"_qs
                                                       << u"PLAIN,LOGIN"_qs << u"AUTH PLAIN ******"_qs;
    }
    void sendsOverTlsWithAuth()
    {
        QFETCH(int, tls);
        QFETCH(QString, security);
        QFETCH(QString, mechanisms);
        QFETCH(QString, authLine);
        // Declared ahead of the sink because the options keep a pointer to it: locals are
        // destroyed in reverse order, so the certificates outlast the server that uses them.
        TestCertificates certs;
        QVERIFY2(certs.Error().isEmpty(), qPrintable(certs.Error()));
        SmtpSink::Options options;
        // The column holds a plain int, so the value is turned back into the enum here.
        options.tls = SmtpSink::Options::Tls(tls);
        options.certificates = &certs;
        options.user = u"taro"_qs;
        options.password = SmtpPassword;
        options.mechanisms = mechanisms;
        SmtpSink sink(options);
        QVERIFY2(sink.StartError().isEmpty(), qPrintable(sink.StartError()));
        // The relay stands between client and server and records what the client sends as it
        // appears on the wire. That makes it possible to check below that nothing private was
        // readable on the way.
        TcpRelay wire(sink.Port());
        SendingFixture f(iniFor(wire.HostText(), security, u"taro"_qs));
        f.env.answers = {true};  // trust the test's authority; then the send's own confirmation
        f.env.passwords = {typed(SmtpPassword)};
        f.Fill(u"hanako@y.jp"_qs, u"taro@x.jp"_qs, u"暗号"_qs, u"本文です"_qs);
        f.window->BtnSend->click();
        // Waits for the server to report the mail. On failure the log and the boxes are printed,
        // since the cause may lie in the certificate, the login or the dialogue.
        QVERIFY2(sink.WaitForMail(1), qPrintable(f.window->EdtLog->Text() + f.env.BoxTexts().join(u'\n')));
        QCOMPARE(f.env.boxes.size(), 2);
        QVERIFY(f.env.boxes[0].text.contains(certs.Fingerprint()));
        // The accepted fingerprint is stored in SMTP.Ini under the host alone, without the port.
        QCOMPARE(CertificatePins::Pinned(f.env.Path(u"SMTP.Ini"_qs), u"127.0.0.1"_qs), certs.Fingerprint());
        QCOMPARE(f.env.passwordRequests.size(), 1);
        // The dialog has to say for whom the password is wanted.
        QVERIFY(f.env.passwordRequests[0].text.contains(u"taro"_qs));
        QVERIFY(!f.env.passwordRequests[0].canRemember);  // no secret store runs in this test
        QVERIFY(!f.env.passwordRequests[0].whyNotRemember.isEmpty());
        // Both values come from the server's side, so they show what it received and not just what
        // the client claims in its log.
        QCOMPARE(sink.Envelope(1)[u"tls"_qs].toBool(), true);
        QCOMPARE(sink.Envelope(1)[u"authenticated"_qs].toBool(), true);
        // Only the end of the entry is compared, because the mechanism at its start differs
        // between the rows.
        QVERIFY(sink.AuthLog().endsWith(u" taro ok\n"_qs));
        QCOMPARE(sink.Read(1)[u"Subject"_qs].toString(), u"暗号"_qs);
        const QString log = f.window->EdtLog->Text();
        QVERIFY2(log.contains(authLine), qPrintable(log));
        QVERIFY(log.contains(u"TLS 1.3 で暗号化しました"_qs));
        QVERIFY(f.statuses.contains(u"送信完了"_qs));

        // Another mail in the same run: no question, no password dialog.
        f.env.boxes.clear();
        f.Fill(u"hanako@y.jp"_qs, u"taro@x.jp"_qs, u"二通目"_qs, u"本文"_qs);
        // This send relies on two things left by the first: the pinned certificate and the
        // password kept for the run. Losing either would bring up a further box or a second
        // request.
        f.window->BtnSend->click();
        QVERIFY(sink.WaitForMail(2));
        QCOMPARE(f.env.BoxTexts(), QStringList{u"この内容で送信します "_qs});
        QCOMPARE(f.env.passwordRequests.size(), 1);

        // Looks for every form of the password in the three places where it could leak: the wire,
        // the log window and the settings file. The relay has recorded both sends by now.
        for (const QByteArray &form : passwordForms(u"taro"_qs, SmtpPassword)) {
            QVERIFY(!wire.FromClients().contains(form));
            QVERIFY(!f.window->EdtLog->Text().toUtf8().contains(form));
            QVERIFY(!f.env.ReadFile(u"SMTP.Ini"_qs).contains(form));
        }
        // The login and the recipients may only follow once encryption is up, so in the STARTTLS
        // rows too these words must not be found on the wire.
        QVERIFY(!wire.FromClients().contains("AUTH"));
        QVERIFY(!wire.FromClients().contains("hanako@y.jp"));
    }

    void untrustedCertificateRefusedSendsNothing()
    {
        TestCertificates certs;
        SmtpSink::Options options;
        options.tls = SmtpSink::Options::Implicit;
        options.certificates = &certs;
        options.user = u"taro"_qs;
        options.password = SmtpPassword;
        SmtpSink sink(options);
        QVERIFY2(sink.StartError().isEmpty(), qPrintable(sink.StartError()));
        SendingFixture f(iniFor(sink.HostText(), u"SSL"_qs, u"taro"_qs));
        // Another certificate was trusted for this server before.
        CertificatePins::Pin(f.env.Path(u"SMTP.Ini"_qs), u"127.0.0.1"_qs, u"00:11:22"_qs);
        f.env.answers = {false};
        // A password is ready although none should be wanted. If the program asked for one, the
        // request would show up in the list checked below.
        f.env.passwords = {typed(SmtpPassword)};
        f.Fill(u"hanako@y.jp"_qs, u"taro@x.jp"_qs, u"件名"_qs, u"元の本文"_qs);
        f.window->BtnSend->click();
        QCOMPARE(f.env.boxes.size(), 2);
        // A host with a different pin gets a warning that the certificate has changed, not the
        // ordinary question for a server seen for the first time.
        QVERIFY(f.env.boxes[0].text.startsWith(u"警告: このサーバーの証明書が、前に信頼したものから変わっています。"_qs));
        QCOMPARE(f.env.boxes[1].text, u"メイルは送信されませんでした: 証明書を信頼しないため、送信を取り止めました"_qs);
        QCOMPARE(f.window->EdtBun->Text(), u"元の本文"_qs);
        QVERIFY(f.env.passwordRequests.isEmpty());
        // Refusing must leave the earlier pin alone, so the next send warns again.
        QCOMPARE(CertificatePins::Pinned(f.env.Path(u"SMTP.Ini"_qs), u"127.0.0.1"_qs), u"00:11:22"_qs);
        QCOMPARE(sink.MailCount(), 0);
        // The send stops between the handshake and the login, so the server has not even seen an
        // attempt to log in.
        QVERIFY(sink.AuthLog().isEmpty());
    }

    void refusedAuthIsReportedAndNothingIsSent()
    {
        TestCertificates certs;
        SmtpSink::Options options;
        options.tls = SmtpSink::Options::StartTls;
        options.certificates = &certs;
        options.user = u"taro"_qs;
        options.password = SmtpPassword;
        SmtpSink sink(options);
        QVERIFY2(sink.StartError().isEmpty(), qPrintable(sink.StartError()));
        SendingFixture f(iniFor(sink.HostText(), u"STARTTLS"_qs, u"taro"_qs));
        // The right fingerprint is pinned in advance, so no certificate question comes up and the
        // failure is the only box.
        CertificatePins::Pin(f.env.Path(u"SMTP.Ini"_qs), u"127.0.0.1"_qs, certs.Fingerprint());
        f.env.passwords = {typed(u"wrong"_qs)};
        f.Fill(u"hanako@y.jp"_qs, u"taro@x.jp"_qs, u"件名"_qs, u"元の本文"_qs);
        f.window->BtnSend->click();
        QCOMPARE(f.env.BoxTexts(),
                 QStringList{u"メイルは送信されませんでした: 認証を拒否されました: 535 5.7.8 Authentication credentials invalid"_qs});
        QCOMPARE(f.window->EdtBun->Text(), u"元の本文"_qs);
        QCOMPARE(sink.MailCount(), 0);
        // Exactly one attempt: a password typed just now and refused ends the send and is not
        // asked for again within it.
        QCOMPARE(sink.AuthLog(), u"PLAIN taro refused\n"_qs);
        // A refused password must not be kept for the run, or the next send would use it without
        // asking.
        QVERIFY(ModSMTP::SessionPassword.isEmpty());
        QVERIFY(!f.window->WSock->IsOpen());

        // The next send asks again, and the right password goes through.
        f.env.boxes.clear();
        f.env.passwords = {typed(SmtpPassword)};
        // The boxes are not filled again: the failed send has left them as they were, so pressing
        // the button once more is enough. The request count below is the total over both sends.
        f.window->BtnSend->click();
        QVERIFY(sink.WaitForMail(1));
        QCOMPARE(f.env.passwordRequests.size(), 2);
    }

    // Each row breaks off before the login. Where the server still talks plain SMTP, the script
    // expects a QUIT; where the client waits for TLS, it only waits for the connection to close.
    void refusalsStopTheSendWithAMessage_data()
    {
        QTest::addColumn<QString>("security");
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("message");
        QTest::newRow("STARTTLS not offered")
            << u"STARTTLS"_qs << u"> 220 fake ESMTP\n< EHLO myhost\n> 250-fake\n> 250 AUTH PLAIN\n< QUIT\n> 221 bye"_qs
            << u"サーバーが STARTTLS を提供していません。暗号化しないままでは送信しません"_qs;
        QTest::newRow("STARTTLS refused")
            << u"STARTTLS"_qs
            << u"> 220 fake ESMTP\n< EHLO myhost\n> 250-fake\n> 250 STARTTLS\n< STARTTLS\n> 454 4.7.0 not now\n< QUIT\n> 221 bye"_qs
            << u"サーバーが STARTTLS を受け付けませんでした: 454 4.7.0 not now"_qs;
        // Both mechanisms would show the password to anyone on the line. A challenge mechanism may
        // be used without encryption, as cramMd5MayCarryThePasswordInTheClear shows.
        QTest::newRow("only PLAIN and LOGIN in the clear")
            << u"NONE"_qs << u"> 220 fake ESMTP\n< EHLO myhost\n> 250-fake\n> 250 AUTH PLAIN LOGIN\n< QUIT\n> 221 bye"_qs
            << u"暗号化されていない接続では、パスワードを送れません"_qs;
        // The greeting arrives where the client expects the server's part of the TLS handshake, so
        // setting up the connection must fail and the text must not be taken as an SMTP reply.
        QTest::newRow("plain server on the TLS port") << u"SSL"_qs << u"> 220 fake ESMTP\nwait-close"_qs
                                                      << u"TLS の確立に失敗しました"_qs;
        QTest::newRow("handshake cut short") << u"SSL"_qs << u"pause 100\nclose"_qs << u"TLS の確立"_qs;
        // The server accepts the connection and then sends nothing, so only a timeout can end the
        // handshake.
        QTest::newRow("server silent during the handshake") << u"SSL"_qs << u"wait-close"_qs
                                                            << u"TLS の確立がタイムアウトしました"_qs;
        // The go-ahead and a further reply come in one write, and then no handshake follows. The
        // extra line must not be taken for an answer that lets the client go on in the clear.
        QTest::newRow("TLS does not come up after STARTTLS")
            << u"STARTTLS"_qs
            << u"> 220 fake ESMTP\n< EHLO myhost\n> 250-fake\n> 250 STARTTLS\n< STARTTLS\n>> 220 go\\r\\n250 injected\\r\\n\nwait-close"_qs
            << u"TLS の確立"_qs;
    }
    void refusalsStopTheSendWithAMessage()
    {
        QFETCH(QString, security);
        QFETCH(QString, script);
        QFETCH(QString, message);
        SendingFixture f(u"Security="_qs.toUtf8() + security.toUtf8() + "\r\nUser=taro\r\n");
        // Shortened so that the rows in which the server just waits stay within the 8000 ms
        // checked below.
        f.window->WSock->SetConnectTimeout(2000);
        f.server.AddConnection(script);
        f.env.passwords = {typed(SmtpPassword)};
        f.Fill(u"hanako@y.jp"_qs, u"taro@x.jp"_qs, u"件名"_qs, u"元の本文"_qs);
        QElapsedTimer t;
        t.start();
        f.window->BtnSend->click();
        QVERIFY(t.elapsed() < 8000);
        QCOMPARE(f.env.boxes.size(), 1);
        QVERIFY2(f.env.boxes[0].text.startsWith(u"メイルは送信されませんでした: "_qs + message),
                 qPrintable(f.env.boxes[0].text));
        QCOMPARE(f.window->EdtBun->Text(), u"元の本文"_qs);
        // The refusal comes before the user is asked, so nobody types a password that cannot be
        // used.
        QVERIFY(f.env.passwordRequests.isEmpty());
        QCOMPARE(f.server.Failure(), QString());
        for (const QByteArray &form : passwordForms(u"taro"_qs, SmtpPassword))
            QVERIFY(!f.server.Received().contains(form));
        QVERIFY(!f.server.Received().contains("MAIL FROM"));
        QVERIFY(!f.server.Received().contains("AUTH"));
        // The server learns of the disconnection through the event loop, which may be after
        // click() has returned, so the check is repeated for a while.
        QTRY_VERIFY(!f.server.ClientConnected());
    }

    // An unknown value must stop the send and must not fall back to an unencrypted connection.
    // Letter case, blanks and quotes are overlooked, but a value that is present and empty is an
    // error, while a missing key means NONE.
    void securityValueThatNamesNoSecurityConnectsNowhere_data()
    {
        // The Security line as written (none: the key is missing), the security it
        // gives (-1: none), and the value as the message names it.
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<int>("security");
        QTest::addColumn<QString>("shown");
        QTest::newRow("TLS") << QByteArray("Security=TLS") << -1 << u"TLS"_qs;
        QTest::newRow("STLS") << QByteArray("Security=STLS") << -1 << u"STLS"_qs;
        QTest::newRow("yes") << QByteArray("Security=yes") << -1 << u"yes"_qs;
        QTest::newRow("empty") << QByteArray("Security=") << -1 << QString();
        QTest::newRow("a typo") << QByteArray("Security=STARTLS") << -1 << u"STARTLS"_qs;
        QTest::newRow("ssl") << QByteArray("Security=ssl") << int(ConnectionSecurity::Ssl) << QString();
        QTest::newRow("StartTLS among blanks") << QByteArray("Security= StartTLS ") << int(ConnectionSecurity::StartTls)
                                               << QString();
        QTest::newRow("StartTLS quoted with blanks") << QByteArray("Security=\" StartTLS \"")
                                                     << int(ConnectionSecurity::StartTls) << QString();
        QTest::newRow("NONE quoted") << QByteArray("Security=\"NONE\"") << int(ConnectionSecurity::None) << QString();
        QTest::newRow("missing key: NONE") << QByteArray() << int(ConnectionSecurity::None) << QString();
    }
    void securityValueThatNamesNoSecurityConnectsNowhere()
    {
        QFETCH(QByteArray, line);
        QFETCH(int, security);
        QFETCH(QString, shown);
        // The row without a key holds a null array, so the settings get no Security line at all,
        // which is different from one with nothing after the equals sign.
        SendingFixture f(line.isNull() ? QByteArray() : line + "\r\n");
        // Rows with a usable value end here: what counts is the security the window has read from
        // the settings, and no send is needed for that.
        if (security >= 0) {
            QCOMPARE(f.window->Security, ConnectionSecurity(security));
            return;
        }
        f.Fill(u"hanako@y.jp"_qs, u"taro@x.jp"_qs, u"件名"_qs, u"元の本文"_qs);
        f.window->BtnSend->click();
        QCOMPARE(f.env.BoxTexts(), QStringList{u"メイルは送信されませんでした: SMTP.Ini の Security の値「"_qs + shown
                                               + u"」は使えません。SSL、STARTTLS、NONE のどれかを書いて下さゐ"_qs});
        QCOMPARE(f.server.Failure(), QString());  // it would say that a connection came unscripted
        QCOMPARE(f.server.Connections(), 0);
        QCOMPARE(f.window->EdtBun->Text(), u"元の本文"_qs);
        QVERIFY(!f.window->WSock->IsOpen());
    }

    void repliesInTheClearAfterTheGoAheadAreDropped()
    {
        TestCertificates certs;
        QVERIFY2(certs.Error().isEmpty(), qPrintable(certs.Error()));
        SendingFixture f("Security=STARTTLS\r\nUser=tim\r\n");
        f.server.UseTls(certs.CertFile(), certs.KeyFile());
        // Pinned beforehand, so the handshake raises no question and the test can follow the
        // replies alone.
        CertificatePins::Pin(f.env.Path(u"SMTP.Ini"_qs), u"127.0.0.1"_qs, certs.Fingerprint());
        // A forged reply behind the go-ahead, in the same write: taken for the answer
        // to EHLO over TLS, it would hide the AUTH the real answer offers.
        f.server.AddConnection(u"> 220 fake ESMTP\n< EHLO myhost\n> 250-fake\n> 250 STARTTLS\n< STARTTLS\n"
                               u">> 220 go ahead\\r\\n250 forged\\r\\n\nstarttls\n"
                               u"< EHLO myhost\n> 250-over TLS\n> 250 AUTH PLAIN\n< AUTH PLAIN "_qs
                               + QString::fromLatin1(PlainResponse(u"tim"_qs, SmtpPassword))
                               + u"\n> 235 ok\n< MAIL FROM:<taro@x.jp>\n> 250 OK\n< RCPT TO:<hanako@y.jp>\n> 250 OK\n"
                                 u"< DATA\n> 354 go\n< data\n> 250 ok\n< QUIT\n> 221 bye"_qs);
        // The script allows AUTH only after a second EHLO inside TLS. What the server offered
        // before the encryption must not be relied on.
        f.env.passwords = {typed(SmtpPassword)};
        f.Fill(u"hanako@y.jp"_qs, u"taro@x.jp"_qs, u"件名"_qs, u"本文"_qs);
        f.window->BtnSend->click();
        const QString log = f.window->EdtLog->Text();
        QCOMPARE(f.server.Failure(), QString());
        QVERIFY2(f.server.Finished(), qPrintable(log + f.env.BoxTexts().join(u'\n')));
        QVERIFY(f.statuses.contains(u"送信完了"_qs));
        QVERIFY2(!log.contains(u"forged"_qs), qPrintable(log));
        // The lines have to follow one another without a gap: the go-ahead, the note that data in
        // the clear was dropped, the new EHLO and the reply that came over TLS. The forged text
        // itself is left out of the log.
        QVERIFY2(log.contains(u"STARTTLS\r\n220 go ahead\r\n"_qs + PlainDataDroppedText(u"STARTTLS"_qs)
                              + u"\r\nEHLO myhost\r\n250-over TLS\r\n"_qs),
                 qPrintable(log));
    }

    void cramMd5MayCarryThePasswordInTheClear()
    {
        // The example exchange of RFC 2195.
        SendingFixture f("Security=NONE\r\nUser=tim\r\n");
        // PLAIN and LOGIN stand ahead of CRAM-MD5 in the offer, so the client must choose by what
        // is allowed without encryption and not by the order of the list.
        f.server.AddConnection(u"> 220 fake ESMTP\n< EHLO myhost\n> 250-fake\n> 250 AUTH PLAIN LOGIN CRAM-MD5\n"
                               u"< AUTH CRAM-MD5\n> 334 PDE4OTYuNjk3MTcwOTUyQHBvc3RvZmZpY2UucmVzdG9uLm1jaS5uZXQ+\n"
                               u"< dGltIGI5MTNhNjAyYzdlZGE3YTQ5NWI0ZTZlNzMzNGQzODkw\n> 235 ok\n"
                               u"< MAIL FROM:<taro@x.jp>\n> 250 OK\n< RCPT TO:<hanako@y.jp>\n> 250 OK\n"
                               u"< DATA\n> 354 go\n< data\n> 250 ok\n< QUIT\n> 221 bye"_qs);
        f.env.passwords = {typed(u"tanstaaftanstaaf"_qs)};
        f.Fill(u"hanako@y.jp"_qs, u"taro@x.jp"_qs, u"件名"_qs, u"本文"_qs);
        f.window->BtnSend->click();
        QCOMPARE(f.server.Failure(), QString());
        QVERIFY(f.server.Finished());
        QVERIFY(f.statuses.contains(u"送信完了"_qs));
        // Looks for just half of the password, so a part of it would be found as well.
        QVERIFY(!f.server.Received().contains("tanstaaf"));
        // The challenge may appear in the log, but the client's response, whose beginning is
        // looked for in the next check, may not.
        QVERIFY(f.window->EdtLog->Text().contains(u"AUTH CRAM-MD5\r\n334 PDE4"_qs));
        QVERIFY(!f.window->EdtLog->Text().contains(u"dGltIGI5"_qs));
    }

    void passwordRefusedLaterIsAskedAgainInTheSameSend()
    {
        SendingFixture f("Security=NONE\r\nUser=tim\r\n");
        // The line with the star takes whatever response the client works out. This test is about
        // when the password is asked for, not about the digest.
        const QString auth = u"> 220 fake ESMTP\n< EHLO myhost\n> 250-fake\n> 250 AUTH CRAM-MD5\n< AUTH CRAM-MD5\n> 334 PDE+\n< *\n"_qs;
        const QString rest = u"< MAIL FROM:<taro@x.jp>\n> 250 OK\n< RCPT TO:<hanako@y.jp>\n> 250 OK\n"
                             u"< DATA\n> 354 go\n< data\n> 250 ok\n< QUIT\n> 221 bye"_qs;
        f.server.AddConnection(auth + u"> 235 ok\n"_qs + rest);
        // The password of the run is refused the next time: asked again, once.
        f.server.AddConnection(auth + u"> 535 5.7.8 changed\n< AUTH CRAM-MD5\n> 334 PDE+\n< *\n> 235 ok\n"_qs + rest);
        // The first send asks and keeps "old". The second uses it without asking, gets the 535,
        // asks once and repeats AUTH with "new" on the same connection. A password kept from
        // before thus gets a second chance that a freshly typed one does not.
        f.env.passwords = {typed(u"old"_qs), typed(u"new"_qs)};
        f.Fill(u"hanako@y.jp"_qs, u"taro@x.jp"_qs, u"件名"_qs, u"本文"_qs);
        f.window->BtnSend->click();
        QCOMPARE(f.env.passwordRequests.size(), 1);
        f.Fill(u"hanako@y.jp"_qs, u"taro@x.jp"_qs, u"件名"_qs, u"本文"_qs);
        f.window->BtnSend->click();
        QCOMPARE(f.server.Failure(), QString());
        QVERIFY(f.server.Finished());
        QCOMPARE(f.env.passwordRequests.size(), 2);
        // The accepted password takes the place of the refused one for the rest of the run.
        QCOMPARE(ModSMTP::SessionPassword, u"new"_qs);
        QCOMPARE(f.server.MessageData().size(), 2);
    }

    void passwordOfTheRunIsForOneUserAtOneServer_data()
    {
        QTest::addColumn<bool>("otherUser");  // else another server box
        QTest::newRow("another server box") << false;
        QTest::newRow("another user") << true;
    }
    void passwordOfTheRunIsForOneUserAtOneServer()
    {
        QFETCH(bool, otherUser);
        SendingFixture f("Security=NONE\r\nUser=tim\r\n");
        // Each send must answer the challenge with its own user's password.
        const auto session = [](const QString &user, const QString &password) {
            // The expected response is computed from the user and the password, so a send that
            // reused the first password would not match the second script.
            return u"> 220 fake ESMTP\n< EHLO myhost\n> 250-fake\n> 250 AUTH CRAM-MD5\n< AUTH CRAM-MD5\n> 334 PDE+\n< "_qs
                   + QString::fromLatin1(CramMd5Response(user, password, "PDE+"))
                   + u"\n> 235 ok\n< MAIL FROM:<taro@x.jp>\n> 250 OK\n< RCPT TO:<hanako@y.jp>\n> 250 OK\n"
                     u"< DATA\n> 354 go\n< data\n> 250 ok\n< QUIT\n> 221 bye"_qs;
        };
        const QString user = otherUser ? u"hanako"_qs : u"tim"_qs;
        f.server.AddConnection(session(u"tim"_qs, u"first pw"_qs));
        f.server.AddConnection(session(user, u"second pw"_qs));
        f.env.passwords = {typed(u"first pw"_qs), typed(u"second pw"_qs)};
        f.Fill(u"hanako@y.jp"_qs, u"taro@x.jp"_qs, u"件名"_qs, u"本文"_qs);
        f.window->BtnSend->click();
        QCOMPARE(f.env.passwordRequests.size(), 1);
        if (otherUser) {
            // SMTP.Ini is read at load: another user comes with another window of the run.
            f.env.WriteFile(u"SMTP.Ini"_qs, "[SMTP]\r\nSecurity=NONE\r\nUser=hanako\r\nServer="
                                                 + f.server.HostText().toLatin1() + "\r\nHello=myhost\r\nTimeout=5\r\n");
            // The settings must be written before this, because the new window reads them as it is
            // built. It is complete before the assignment destroys the old one.
            f.window = std::make_unique<FrmSMTP>();
            f.window->Tim->stop();
        } else {
            // The same server and port under another name. The password kept for the run belongs
            // to the name of the server as entered, so it must be asked for again.
            f.window->EdtSMTPIP->setText(u"localhost:"_qs + QString::number(f.server.Port()));
        }
        f.Fill(u"hanako@y.jp"_qs, u"taro@x.jp"_qs, u"件名"_qs, u"本文"_qs);
        f.window->BtnSend->click();
        QCOMPARE(f.server.Failure(), QString());
        QVERIFY2(f.server.Finished(), qPrintable(f.env.BoxTexts().join(u'\n')));
        QCOMPARE(f.env.passwordRequests.size(), 2);
        // The new request has to name the host and the user it is for, because two passwords are
        // now in play.
        QVERIFY2(f.env.passwordRequests[1].text.contains(otherUser ? u"127.0.0.1 のユーザー hanako"_qs
                                                                   : u"localhost のユーザー tim"_qs),
                 qPrintable(f.env.passwordRequests[1].text));
        QCOMPARE(f.server.MessageData().size(), 2);
    }

    void passwordDialogIsMaskedAndSaysWhyItCannotRemember_data()
    {
        QTest::addColumn<bool>("canRemember");
        QTest::newRow("a store runs") << true;
        QTest::newRow("no store runs") << false;
    }
    void passwordDialogIsMaskedAndSaysWhyItCannotRemember()
    {
        QFETCH(bool, canRemember);
        PasswordDialog dialog(nullptr, u"SMTP サーバー smtp.example.jp のユーザー taro のパスワードを入力して下さゐ"_qs,
                              canRemember, u"パスワードの保管場所 (Secret Service) が動いていません"_qs);
        QCOMPARE(dialog.windowTitle(), u"パスワード"_qs);
        QCOMPARE(dialog.EdtPass->echoMode(), QLineEdit::Password);
        QCOMPARE(dialog.ChkRemember->isEnabled(), canRemember);
        // The dialog is never shown, so isVisible() would be false in both rows. isVisibleTo()
        // tells whether the label would appear together with the dialog.
        QCOMPARE(dialog.LblRemember->isVisibleTo(&dialog), !canRemember);
        QCOMPARE(dialog.BtnCancel->text(), u"キャンセル"_qs);
        // Makes Enter in the password field work like OK.
        QVERIFY(dialog.BtnOK->isDefault());
    }

    void unattendedSendWithRefusedAuthBringsTheReplyBack()
    {
        SendingFixture f("Security=NONE\r\nUser=tim\r\n");
        // The body and the signature come from the handed-over file and the addresses from the
        // arguments, so nothing is typed into the window and no button is pressed.
        HandOff::WriteMailFile(f.env.Path(u"Mail.Tmp"_qs), u"\r\n了解です。"_qs, u"--\r\n山田"_qs);
        f.server.AddConnection(u"> 220 fake ESMTP\n< EHLO myhost\n> 250-fake\n> 250 AUTH CRAM-MD5\n< AUTH CRAM-MD5\n"
                               u"> 334 PDE+\n< *\n> 535 5.7.8 no\n< QUIT\n> 221 bye"_qs);
        f.env.passwords = {typed(u"wrong"_qs)};
        f.StartWithArguments(u"-FROM:taro@x.jp -TO:hanako@y.jp -SUBJECT:Re: 会議"_qs);
        // The program asks to end by itself after the failed send, so the test waits for that
        // request instead of for a click to return.
        QTRY_COMPARE(f.env.endRequests, 1);
        QCOMPARE(f.server.Failure(), QString());
        QCOMPARE(f.env.passwordRequests.size(), 1);
        // The failure is the only box. An unattended send goes ahead without the question whether
        // to send, yet it still asks for the password.
        QCOMPARE(f.env.BoxTexts(), QStringList{u"メイルは送信されませんでした: 認証を拒否されました: 535 5.7.8 no"_qs});
        // The failure is left in SMTP.Ini as the value 1, where it can be read after the program
        // has ended.
        QCOMPARE(IniFile(f.env.Path(u"SMTP.Ini"_qs)).ReadString(HandOff::Section, HandOff::Key, QString(), 127), u"1"_qs);
    }
};

// The password dialog and the sending window are widgets, so this main function sets up a
// QApplication before it runs the tests.
QTEST_MAIN(TestSmtpTls)
#include "tst_smtptls.moc"
