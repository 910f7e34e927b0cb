// The socket control over TLS: the events a protocol engine sees are those of
// a plain connection, an untrusted certificate fails with its facts, and
// StartTls turns an open connection into TLS without letting plain bytes
// through. The servers are Qt's own TLS sockets with the test's certificates.
#include "EventWait.h"
#include "SocketControl.h"
#include "TestCertificates.h"

#include <QSslKey>
#include <QSslServer>
#include <QTest>
#include <QTimer>

namespace {

// Starts from Qt's defaults and adds the certificate and private key that certs keeps under name;
// the two must belong together or the handshake fails. value(0) yields a null certificate when the
// file holds none, and the key file must hold an elliptic-curve key, as it is read as one.
QSslConfiguration serverConfiguration(const TestCertificates &certs, const QString &name = QStringLiteral("server"))
{
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    config.setLocalCertificate(QSslCertificate::fromPath(certs.CertFile(name)).value(0));
    QFile key(certs.KeyFile(name));
    key.open(QIODevice::ReadOnly);
    config.setPrivateKey(QSslKey(key.readAll(), QSsl::Ec));
    return config;
}

// A plain server whose connections can turn into TLS later (STARTTLS).
class StartTlsServer : public QTcpServer {
public:
    // Set it before the first client connects, as each new socket takes its configuration from
    // here.
    QSslConfiguration config;
protected:
    // Replaces the plain QTcpSocket that QTcpServer would create with a QSslSocket, which sends in
    // the clear until startServerEncryption is called. Queuing it with addPendingConnection is
    // what lets nextPendingConnection hand it out, and makes the cast to QSslSocket in the
    // STARTTLS case valid.
    void incomingConnection(qintptr descriptor) override
    {
        auto *socket = new QSslSocket(this);
        socket->setSocketDescriptor(descriptor);
        socket->setSslConfiguration(config);
        addPendingConnection(socket);
    }
};

struct Client {
    SocketControl sock;
    QStringList events;
    QString errorText;
    int errorNumber = 0;
    Client()
    {
        QObject::connect(&sock, &SocketControl::ConnectEvent, [this] { events << QStringLiteral("Connect"); });
        QObject::connect(&sock, &SocketControl::EncryptedEvent, [this] { events << QStringLiteral("Encrypted"); });
        QObject::connect(&sock, &SocketControl::SendComplete, [this] { events << QStringLiteral("SendComplete"); });
        QObject::connect(&sock, &SocketControl::CloseEvent, [this] { events << QStringLiteral("Close"); });
        QObject::connect(&sock, &SocketControl::Error,
                         [this](int number, const QString &description, qint32, const QString &, const QString &,
                                qint32, bool *) {
                             events << QStringLiteral("Error");
                             errorNumber = number;
                             errorText = description;
                         });
    }
    // TLS and the pin are set before Connect, as the handshake follows from it. An empty pin means
    // that none is stored. False stands for an Error as well as for five seconds without either
    // event, so the failing cases look at errorNumber next.
    bool connectTls(quint16 port, const QString &pin)
    {
        sock.SetTls(true);
        sock.SetPinnedFingerprint(pin);
        sock.SetRemoteHost(QStringLiteral("127.0.0.1:%1").arg(port));
        sock.Connect();
        return WaitUntil([this] { return events.contains(QStringLiteral("Connect")) || events.contains(QStringLiteral("Error")); }, 5000)
               && events.contains(QStringLiteral("Connect"));
    }
};

} // namespace

class TestSocketTls : public QObject {
    Q_OBJECT
    TestCertificates certs;

private slots:
    // Qt Test calls this before the other cases and skips them when it fails, so no case runs
    // without certificates.
    void initTestCase() { QVERIFY2(certs.Error().isEmpty(), qPrintable(certs.Error())); }

    void eventsOverTlsAreThoseOfAPlainConnection()
    {
        QSslServer server;
        server.setSslConfiguration(serverConfiguration(certs));
        QVERIFY(server.listen(QHostAddress::LocalHost, 0));
        QSslSocket *peer = nullptr;
        QByteArray fromClient;
        connect(&server, &QSslServer::pendingConnectionAvailable, this, [&] {
            peer = static_cast<QSslSocket *>(server.nextPendingConnection());
            connect(peer, &QSslSocket::readyRead, this, [&] { fromClient += peer->readAll(); });
            peer->write("first\r\n");
            // The delay makes second arrive while the handler for first is waiting, and that is
            // where the depth of 2 comes from.
            QTimer::singleShot(100, peer, [&] { peer->write("second\r\n"); });
        });
        Client c;
        QByteArray data;
        int depth = 0, maxDepth = 0;
        QObject::connect(&c.sock, &SocketControl::DataArrival, [&](qint64) {
            ++depth;
            maxDepth = std::max(maxDepth, depth);
            QByteArray chunk;
            c.sock.GetData(chunk, 8, c.sock.BytesReceived());
            data += chunk;
            // The handler waits for more data and gets it, as over a plain connection.
            if (chunk.startsWith("first"))
                WaitUntil([&] { return data.contains("second"); }, 5000);
            --depth;
        });
        // The pinned fingerprint is what gets this certificate accepted; the case after this one
        // shows it refused with no pin.
        QVERIFY2(c.connectTls(server.serverPort(), certs.Fingerprint()), qPrintable(c.errorText));
        QVERIFY(c.sock.IsEncrypted());
        QVERIFY2(c.sock.TlsText().startsWith(u"TLS 1.3 で暗号化しました ("_qs), qPrintable(c.sock.TlsText()));
        QTRY_COMPARE(data, QByteArray("first\r\nsecond\r\n"));
        QCOMPARE(maxDepth, 2);
        c.sock.SendData("hello\r\n");
        QTRY_VERIFY(c.events.contains(u"SendComplete"_qs));
        QTRY_COMPARE(fromClient, QByteArray("hello\r\n"));
        peer->disconnectFromHost();
        QTRY_VERIFY(c.events.contains(u"Close"_qs));
        QCOMPARE(c.events.first(), u"Connect"_qs);
        QVERIFY(!c.events.contains(u"Error"_qs));
    }

    void untrustedCertificateFailsWithItsFacts_data()
    {
        QTest::addColumn<QString>("pin");
        QTest::addColumn<bool>("changed");
        // With no pin there is nothing the certificate could differ from, so changed stays false;
        // a pin that does not match, in the next row, sets it.
        QTest::newRow("nothing pinned") << QString() << false;
        QTest::newRow("another certificate pinned") << u"00:11:22"_qs << true;
    }
    void untrustedCertificateFailsWithItsFacts()
    {
        QFETCH(QString, pin);
        QFETCH(bool, changed);
        QSslServer server;
        server.setSslConfiguration(serverConfiguration(certs));
        QVERIFY(server.listen(QHostAddress::LocalHost, 0));
        Client c;
        QVERIFY(!c.connectTls(server.serverPort(), pin));
        QCOMPARE(c.errorNumber, int(SckCertificateUntrusted));
        QVERIFY2(c.errorText.contains(u"発行者が信頼されていません"_qs), qPrintable(c.errorText));
        QVERIFY(c.sock.Untrusted().has_value());
        const UntrustedCertificate &u = *c.sock.Untrusted();
        QCOMPARE(u.changed, changed);
        QCOMPARE(u.facts.fingerprint, certs.Fingerprint());
        QCOMPARE(u.facts.issuer, u"Ombrix Test CA"_qs);
        QVERIFY(!u.facts.validFrom.isEmpty() && !u.facts.validUntil.isEmpty());
        // The control may still be closing when the Error is raised, so this waits for it. The two
        // checks after it demand that a refused certificate raises neither Connect nor Close.
        QTRY_VERIFY(!c.sock.IsOpen());
        QVERIFY(!c.events.contains(u"Connect"_qs));
        QVERIFY(!c.events.contains(u"Close"_qs));
    }

    void certificateForAnotherNameIsToldSo()
    {
        QVERIFY(certs.Make(QStringLiteral("elsewhere"), QStringLiteral("DNS:mail.example.test")));
        QSslServer server;
        server.setSslConfiguration(serverConfiguration(certs, QStringLiteral("elsewhere")));
        QVERIFY(server.listen(QHostAddress::LocalHost, 0));
        Client c;
        QVERIFY(!c.connectTls(server.serverPort(), QString()));
        QCOMPARE(c.errorNumber, int(SckCertificateUntrusted));
        QVERIFY(c.sock.Untrusted().has_value());
        QVERIFY2(c.sock.Untrusted()->facts.problems.contains(u"証明書の名前がサーバー名と一致しません"_qs),
                 qPrintable(c.sock.Untrusted()->facts.problems.join(u'/')));
        QCOMPARE(c.sock.Untrusted()->facts.subject, u"elsewhere"_qs);
    }

    void startTlsDropsWhatCameInTheClear()
    {
        StartTlsServer server;
        server.config = serverConfiguration(certs);
        QVERIFY(server.listen(QHostAddress::LocalHost, 0));
        connect(&server, &QTcpServer::newConnection, this, [&] {
            auto *peer = static_cast<QSslSocket *>(server.nextPendingConnection());
            // A go-ahead with a forged answer behind it, both in the clear.
            peer->write("220 go\r\n250 forged\r\n");
            // The write above comes first, so it leaves unencrypted; the answer in the encrypted
            // handler waits for the handshake and can only travel inside TLS.
            peer->startServerEncryption();
            connect(peer, &QSslSocket::encrypted, peer, [peer] { peer->write("250 over TLS\r\n"); });
        });
        Client c;
        QByteArray afterTls;
        // Splits the handler in two: before it is set the plain greeting is handled, and
        // afterwards whatever arrives goes to afterTls, where a forged line that slipped through
        // would spoil the final comparison.
        bool started = false;
        QObject::connect(&c.sock, &SocketControl::DataArrival, [&](qint64) {
            QByteArray chunk;
            if (!started) {
                // The two lines are 8 and 12 bytes long, 20 together. With fewer than that the
                // handler leaves the buffer alone and waits for the next arrival; reading 8 then
                // leaves 12 for StartTls to drop.
                if (c.sock.BytesReceived() < 20)
                    return;  // both lines are there: only the first is read
                c.sock.GetData(chunk, 8, 8);
                QCOMPARE(chunk, QByteArray("220 go\r\n"));
                started = true;
                // Pinned before StartTls, because the handshake it starts checks the certificate.
                c.sock.SetPinnedFingerprint(certs.Fingerprint());
                QCOMPARE(c.sock.StartTls(), qint64(12));  // "250 forged\r\n", dropped unread
                return;
            }
            c.sock.GetData(chunk, 8, c.sock.BytesReceived());
            afterTls += chunk;
        });
        // SetTls is not called, so the connection opens plain and Encrypted follows Connect.
        c.sock.SetRemoteHost(QStringLiteral("127.0.0.1:%1").arg(server.serverPort()));
        c.sock.Connect();
        QTRY_VERIFY(c.events.contains(u"Encrypted"_qs) || c.events.contains(u"Error"_qs));
        QVERIFY2(c.events.contains(u"Encrypted"_qs), qPrintable(c.errorText));
        QTRY_COMPARE(afterTls, QByteArray("250 over TLS\r\n"));
        QVERIFY(c.sock.IsEncrypted());
    }
};

QTEST_MAIN(TestSocketTls)
#include "tst_sockettls.moc"
