// The remembered SMTP password in a real secret store: a gnome-keyring daemon
// in a private D-Bus session (tests/with_keyring.sh), against aiosmtpd with
// STARTTLS and AUTH; and the whole round as a new user makes it: POP3 over
// SSL/TLS, a reply through submission with STARTTLS, nothing in the clear.
#include "CertificatePins.h"
#include "DovecotServer.h"
#include "FrmHensin.h"
#include "IniFile.h"
#include "JapaneseMails.h"
#include "MailboxFixture.h"
#include "TcpRelay.h"
#include "SecretStore.h"
#include "SendingFixture.h"
#include "SmtpSink.h"
#include "TestCertificates.h"

#include <QJsonObject>
#include <QTest>
#include <QTimer>

namespace {

const QString User = QStringLiteral("taro");
const QString Password = QStringLiteral("keyring pw");
const QString Key = SecretStore::KeyFor(User, QStringLiteral("127.0.0.1"));

} // namespace

class TestSecretStore : public QObject {
    Q_OBJECT

    TestCertificates certs;
    std::unique_ptr<SmtpSink> sink;
    int sent = 0;

    // One run of the sending program: a new window with an empty password of the run.
    bool sendOnce(SendingFixture &f)
    {
        CertificatePins::Pin(f.env.Path(u"SMTP.Ini"_qs), u"127.0.0.1"_qs, certs.Fingerprint());
        f.Fill(u"hanako@y.jp"_qs, u"taro@x.jp"_qs, u"件名"_qs, u"本文"_qs);
        f.window->BtnSend->click();
        return sink->WaitForMail(sent + 1, 5000) && ++sent;
    }
    QByteArray ini() const
    {
        return "Server=" + sink->HostText().toLatin1() + "\r\nSecurity=STARTTLS\r\nUser=" + User.toLatin1() + "\r\n";
    }

private slots:
    void initTestCase()
    {
        if (!qEnvironmentVariableIsSet("OMBRIX_TEST_KEYRING"))
            QSKIP("runs only inside tests/with_keyring.sh, with a secret store of its own");
        QVERIFY2(certs.Error().isEmpty(), qPrintable(certs.Error()));
        SmtpSink::Options options;
        options.tls = SmtpSink::Options::StartTls;
        options.certificates = &certs;
        options.user = User;
        options.password = Password;
        sink = std::make_unique<SmtpSink>(options);
        QVERIFY2(sink->StartError().isEmpty(), qPrintable(sink->StartError()));
    }

    void rememberedPasswordSendsWithoutAsking()
    {
        SecretStore::Remove(Key);
        {
            SendingFixture f(ini());
            f.env.passwords = {{true, Password, true}};
            QVERIFY2(sendOnce(f), qPrintable(f.window->EdtLog->Text() + f.env.BoxTexts().join(u'\n')));
            QCOMPARE(f.env.passwordRequests.size(), 1);
            QVERIFY2(f.env.passwordRequests[0].canRemember, qPrintable(f.env.passwordRequests[0].whyNotRemember));
            QVERIFY(!f.env.ReadFile(u"SMTP.Ini"_qs).contains(Password.toUtf8()));
        }
        const SecretStore::Lookup stored = SecretStore::Read(Key);
        QCOMPARE(stored.state, SecretStore::Lookup::Found);
        QCOMPARE(stored.password, Password);
        // The next run (a reply, say) asks nothing.
        SendingFixture next(ini());
        QVERIFY(sendOnce(next));
        QVERIFY(next.env.passwordRequests.isEmpty());
    }

    void refusedRememberedPasswordIsAskedAgain()
    {
        QString why;
        QVERIFY2(SecretStore::Write(Key, u"outdated"_qs, &why), qPrintable(why));
        SendingFixture f(ini());
        f.env.passwords = {{true, Password, false}};
        QVERIFY2(sendOnce(f), qPrintable(f.window->EdtLog->Text() + f.env.BoxTexts().join(u'\n')));
        QCOMPARE(f.env.passwordRequests.size(), 1);
        QVERIFY(sink->AuthLog().contains(u"PLAIN taro refused\nPLAIN taro ok\n"_qs));
        // The refused password is gone from the store; the new one was not to be kept.
        QCOMPARE(SecretStore::Read(Key).state, SecretStore::Lookup::NotFound);
    }

    void passwordOfTheRunIsNotOfferedToAnotherServer()
    {
        const QString otherKey = SecretStore::KeyFor(User, u"localhost"_qs);
        SecretStore::Remove(Key);
        SecretStore::Remove(otherKey);
        SendingFixture f(ini());
        f.env.passwords = {{true, Password, false}, {true, Password, false}};
        QVERIFY2(sendOnce(f), qPrintable(f.window->EdtLog->Text() + f.env.BoxTexts().join(u'\n')));
        QVERIFY(sendOnce(f));  // the same server: the password of the run
        QCOMPARE(f.env.passwordRequests.size(), 1);
        // The same sink under another name: neither the run nor the store has a password for it.
        f.window->EdtSMTPIP->setText(u"localhost:"_qs + QString::number(sink->Port()));
        QVERIFY2(sendOnce(f), qPrintable(f.window->EdtLog->Text() + f.env.BoxTexts().join(u'\n')));
        QCOMPARE(f.env.passwordRequests.size(), 2);
        QVERIFY2(f.env.passwordRequests[1].text.contains(u"localhost のユーザー taro"_qs),
                 qPrintable(f.env.passwordRequests[1].text));
        QCOMPARE(SecretStore::Read(otherKey).state, SecretStore::Lookup::NotFound);
    }

    void secureRoundTripWithTheRememberedPassword()
    {
        DovecotServer dovecot(&certs);
        QVERIFY2(dovecot.StartError().isEmpty(), qPrintable(dovecot.StartError()));
        dovecot.AddMail(u"1.a"_qs, MailA);
        TcpRelay popWire(dovecot.TlsPort());
        TcpRelay smtpWire(sink->Port());
        MailboxFixture f("[POP3]\r\nFromAddress=taro@example.jp\r\nFromName=Taro Yamada\r\nTimeout=20\r\n");
        f.env.WriteFile(u"SMTP.Ini"_qs, "[SMTP]\r\nServer=" + smtpWire.HostText().toLatin1()
                                        + "\r\nSecurity=STARTTLS\r\nUser=taro\r\nHello=roundtrip\r\n"
                                          "MessageID=@example.jp\r\nTimeout=20\r\n");
        // Remembered at an earlier send: the sending program, a process of its own, asks nothing.
        QString why;
        QVERIFY2(SecretStore::Write(Key, Password, &why), qPrintable(why));
        // The certificate question of the mailbox program, then the sending program's
        // own certificate question and its confirmation.
        f.env.answers = {true};
        qputenv("OMBRIX_PROMPT_ANSWERS", "yes,yes");

        f.Login(popWire.HostText(), DovecotServer::User, DovecotServer::Password, ConnectionSecurity::Ssl);
        QVERIFY(f.LoggedIn());
        f.window->BtnMail->click();
        f.window->LstMail->setCurrentRow(1);
        f.window->BtnGetHead->click();
        QVERIFY(f.Body().contains(u"こんにちは"_qs));
        int shownAgain = 0;
        QTimer::singleShot(0, f.window.get(), [&] {
            FrmHensin *reply = f.window->findChild<FrmHensin *>();
            QVERIFY(reply);
            reply->EdtHensin->AppendText(u"お返事です。\r\n"_qs);
            reply->BtnOK->click();  // runs the real sending program and waits for its end
            if (reply->isVisible()) {
                ++shownAgain;
                reply->BtnCancel->click();
            }
        });
        f.window->BtnHensin->click();
        qunsetenv("OMBRIX_PROMPT_ANSWERS");
        f.window->BtnLogOut->click();

        QCOMPARE(shownAgain, 0);
        QCOMPARE(IniFile(f.env.Path(u"SMTP.Ini"_qs)).ReadString(u"SMTP2"_qs, u"MiSousin"_qs, QString(), 127), u"0"_qs);
        QVERIFY(sink->WaitForMail(sent + 1));
        ++sent;
        const QJsonObject mail = sink->Read(sent);
        QCOMPARE(mail[u"Subject"_qs].toString(), u"Re: こんにちは"_qs);
        QVERIFY(mail[u"body"_qs].toString().contains(u"お返事です。"_qs));
        QCOMPARE(sink->Envelope(sent)[u"tls"_qs].toBool(), true);
        QCOMPARE(sink->Envelope(sent)[u"authenticated"_qs].toBool(), true);
        QCOMPARE(CertificatePins::Pinned(f.env.Path(u"SMTP.Ini"_qs), u"127.0.0.1"_qs), certs.Fingerprint());
        QCOMPARE(CertificatePins::Pinned(f.env.Path(u"POP3.Ini"_qs), u"127.0.0.1"_qs), certs.Fingerprint());
        // Nowhere, on the wire or on disk, a password in the clear.
        for (const QByteArray &secret : {DovecotServer::Password.toUtf8(), Password.toUtf8(), Password.toUtf8().toBase64()}) {
            QVERIFY(!popWire.FromClients().contains(secret));
            QVERIFY(!smtpWire.FromClients().contains(secret));
            for (const QString &file : {u"POP3.Ini"_qs, u"SMTP.Ini"_qs, u"Mail.Tmp"_qs})
                QVERIFY(!f.env.ReadFile(file).contains(secret));
        }
        QVERIFY(!smtpWire.FromClients().contains("list@example.jp"));
    }
};

QTEST_MAIN(TestSecretStore)
#include "tst_secretstore.moc"
