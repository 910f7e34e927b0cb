// The remembered SMTP password in a real secret store: a gnome-keyring daemon
// in a private D-Bus session (tests/with_keyring.sh), against aiosmtpd with
// STARTTLS and AUTH.
#include "CertificatePins.h"
#include "SecretStore.h"
#include "SendingFixture.h"
#include "SmtpSink.h"
#include "TestCertificates.h"

#include <QTest>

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
};

QTEST_MAIN(TestSecretStore)
#include "tst_secretstore.moc"
