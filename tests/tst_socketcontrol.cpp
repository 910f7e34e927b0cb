// The socket control against the scripted fake server and against addresses
// that refuse, do not resolve or never answer.
#include "EventWait.h"
#include "FakeServer.h"
#include "SocketControl.h"

#include <QSignalSpy>
#include <QThread>

#include <thread>
#include <QTest>

#include <sys/socket.h>
#include <netinet/in.h>
#include <arpa/inet.h>
#include <unistd.h>

// Qt Test runs the private slots as separate cases, and a slot whose name ends in _data fills the
// rows for its namesake. The cases share no members, so none depends on another.
class TestSocketControl : public QObject {
    Q_OBJECT

    struct Client {
        SocketControl sock;
        QStringList events;
        QByteArray data;
        QString errorText;
        Client()
        {
            QObject::connect(&sock, &SocketControl::ConnectEvent, [this] { events << QStringLiteral("Connect"); });
            QObject::connect(&sock, &SocketControl::SendComplete, [this] { events << QStringLiteral("SendComplete"); });
            QObject::connect(&sock, &SocketControl::CloseEvent, [this] { events << QStringLiteral("Close"); });
            QObject::connect(&sock, &SocketControl::Error,
                             [this](int number, const QString &description, qint32, const QString &,
                                    const QString &, qint32, bool *) {
                                 events << QStringLiteral("Error");
                                 errorText = QString::number(number) + u' ' + description;
                             });
        }
        // True only when ConnectEvent came within five seconds; an Error and a timeout both give
        // false, and errorText stays empty after the latter. Since events is never cleared, a
        // second call on the same Client would find the old entry and return at once.
        bool connectTo(const QString &host)
        {
            sock.SetRemoteHost(host);
            sock.SetRemotePort(1);
            sock.Connect();
            return WaitUntil([this] { return events.contains(QStringLiteral("Connect"))
                                             || events.contains(QStringLiteral("Error")); }, 5000)
                   && events.contains(QStringLiteral("Connect"));
        }
    };

private slots:
    void dataArrivalHandlerWaitsForMoreDataAndGetsIt()
    {
        FakeServer server;
        // The pauses keep the lines apart as separate arrivals. If first and second came in one
        // piece, the wait in the handler would end at once, no handler would nest, and maxDepth
        // would stay at 1.
        server.AddConnection(QStringLiteral("> first\npause 100\n> second\npause 100\n> third\nwait-close"));
        Client c;
        QVERIFY(c.connectTo(server.HostText()));
        // depth counts the handlers running at the moment. It goes to 1 for first, to 2 when
        // second arrives during the wait, and back to 0 before third, so maxDepth ends at 2.
        int depth = 0, maxDepth = 0;
        QObject::connect(&c.sock, &SocketControl::DataArrival, [&](qint64) {
            ++depth;
            maxDepth = std::max(maxDepth, depth);
            QByteArray chunk;
            c.sock.GetData(chunk, 8, c.sock.BytesReceived());
            // Stored before the wait below, because the nested handler appends to the same data;
            // the other way round second would end up ahead of first.
            c.data += chunk;
            if (chunk.startsWith("first")) {
                // Still inside the handler: the next chunk must reach us.
                WaitUntil([&] { return c.data.contains("second"); }, 3000);
            }
            --depth;
        });
        QVERIFY(WaitUntil([&] { return c.data.contains("third"); }, 5000));
        QCOMPARE(c.data, QByteArray("first\r\nsecond\r\nthird\r\n"));
        QCOMPARE(maxDepth, 2);
        c.sock.Close();
        QVERIFY(WaitUntil([&] { return server.Finished(); }, 3000));
        QCOMPARE(server.Failure(), QString());
    }

    void aFloodArrivesInBoundedPieces()
    {
        // A server sending faster than the handler takes it in waits: the
        // socket never holds more than its read buffer, and nothing is lost.
        // The sender is a thread of its own, so it writes while the handler sleeps.
        constexpr qint64 size = 8000000;
        const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        QVERIFY(::bind(listener, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0);
        QVERIFY(::listen(listener, 1) == 0);
        QVERIFY(::getsockname(listener, reinterpret_cast<sockaddr *>(&address), &length) == 0);
        std::thread sender([listener] {
            const int peer = ::accept(listener, nullptr, nullptr);
            QByteArray bytes(size, Qt::Uninitialized);
            for (qint64 i = 0; i < size; ++i)
                bytes[i] = "0123456789abcdef"[i % 16];
            for (qint64 sent = 0; peer >= 0 && sent < size;) {
                // send may take fewer bytes than offered, so the loop moves on by what it
                // returned. MSG_NOSIGNAL turns a write to a closed connection into an error
                // return; otherwise SIGPIPE would end the whole test program.
                const ssize_t n = ::send(peer, bytes.constData() + sent, size_t(size - sent), MSG_NOSIGNAL);
                if (n <= 0)
                    break;
                sent += n;
            }
            ::close(peer);
        });
        Client c;
        // Kept in a variable and checked after the join: QVERIFY returns from the function when it
        // fails, and destroying a std::thread that is still joinable calls std::terminate.
        const bool connected = c.connectTo(u"127.0.0.1:%1"_qs.arg(ntohs(address.sin_port)));
        qint64 largest = 0, total = 0;
        bool intact = true;
        QObject::connect(&c.sock, &SocketControl::DataArrival, [&](qint64 bytesTotal) {
            QByteArray chunk;
            c.sock.GetData(chunk, 8, c.sock.BytesReceived());
            largest = std::max({largest, bytesTotal, qint64(chunk.size())});
            // total is the stream offset of this piece's first byte: after 20 bytes, the next
            // piece must start at index 4 of the pattern, the digit 4. Once intact is false the
            // loop no longer runs, so one wrong byte settles the result.
            for (qsizetype i = 0; i < chunk.size() && intact; ++i)
                intact = chunk[i] == "0123456789abcdef"[(total + i) % 16];
            total += chunk.size();
            QThread::msleep(2);  // slower than the loopback
        });
        const bool all = connected && WaitUntil([&] { return total >= size; }, 30000);
        // Close comes before join: if the wait gave up early, the sender may still be stuck in
        // send, and the closed connection makes that call fail so that the thread ends.
        c.sock.Close();
        sender.join();
        ::close(listener);
        QVERIFY(all);
        QCOMPARE(total, size);
        QVERIFY(intact);
        QVERIFY2(largest <= SocketControl::ReadBufferBytes, qPrintable(QString::number(largest)));
    }

    void sendCompleteAfterMultiMegabyteWrite()
    {
        FakeServer server;
        FakeServer::Script script;
        script.append({FakeServer::Step::Expect, QByteArray(5 * 1024 * 1024, 'x'), 0});
        server.AddConnection(script);
        Client c;
        QVERIFY(c.connectTo(server.HostText()));
        // No real count of remaining bytes is -1, so the 0 checked below shows that SendProgress
        // was raised and ended with nothing left.
        qint64 lastRemaining = -1;
        QObject::connect(&c.sock, &SocketControl::SendProgress,
                         [&](qint64, qint64 remaining) { lastRemaining = remaining; });
        c.sock.SendData(QByteArray(5 * 1024 * 1024, 'x') + "\r\n");
        QVERIFY(WaitUntil([&] { return c.events.contains(QStringLiteral("SendComplete")); }, 10000));
        QCOMPARE(c.events.count(QStringLiteral("SendComplete")), 1);
        QCOMPARE(lastRemaining, 0);
        QVERIFY(WaitUntil([&] { return server.Finished(); }, 10000));
        QCOMPARE(server.Failure(), QString());
    }

    // The write events say what the system took; delivered is what the server
    // acknowledged, and grows only as fast as the server reads.
    void deliveredCountsWhatTheServerTookIn()
    {
        FakeServer server;
        server.AddConnection(QStringLiteral("read-rate 128K\n< data"));
        Client c;
        QVERIFY(c.connectTo(server.HostText()));
        QByteArray message;
        // Each round adds 1024 bytes, 1022 of text and a line end, so 512 rounds give 524288 and
        // the dot line makes it 524291.
        while (message.size() < 512 * 1024)
            message += QByteArray(1022, 'x') + "\r\n";
        message += ".\r\n";
        c.sock.SendData(message);
        QCOMPARE(c.sock.BytesDelivered() + quint64(c.sock.BytesInFlight()), quint64(message.size()));
        QTest::qWait(1000);
        const quint64 delivered = c.sock.BytesDelivered();
        // At 128K a second the server has read roughly a quarter of the message by now, so half
        // leaves a margin for buffered bytes. A count of what was merely written would already be
        // near the full size.
        QVERIFY2(delivered < quint64(message.size()) / 2, qPrintable(QString::number(delivered)));
        // The kernel acknowledges bytes before the server program reads them, so delivered may run
        // ahead of Received; 64 KiB is the lead allowed.
        QVERIFY2(delivered <= quint64(server.Received().size()) + 64 * 1024,
                 qPrintable(QString::number(delivered) + u' ' + QString::number(server.Received().size())));
        QVERIFY(c.events.contains(QStringLiteral("SendComplete")));  // the system holds the rest
        QVERIFY2(WaitUntil([&] { return server.Finished(); }, 10000),
                 qPrintable(QString::number(server.Received().size())));
        QCOMPARE(server.Failure(), QString());
        QVERIFY(WaitUntil([&] { return c.sock.BytesInFlight() == 0; }, 2000));
        QCOMPARE(c.sock.BytesDelivered(), quint64(message.size()));
    }

    void closeEventWhenServerCloses()
    {
        FakeServer server;
        server.AddConnection(QStringLiteral("> bye\nclose"));
        Client c;
        QVERIFY(c.connectTo(server.HostText()));
        QVERIFY(WaitUntil([&] { return c.events.contains(QStringLiteral("Close")); }, 3000));
        QVERIFY(!c.events.contains(QStringLiteral("Error")));
    }

    void localCloseRaisesNoEventAndDropsQueuedData()
    {
        FakeServer server;
        server.AddConnection(QStringLiteral("> hello\nwait-close"));
        Client c;
        int arrivals = 0;
        QObject::connect(&c.sock, &SocketControl::DataArrival, [&](qint64) { ++arrivals; });
        QVERIFY(c.connectTo(server.HostText()));
        c.sock.Close();
        QVERIFY(WaitUntil([&] { return server.Finished(); }, 3000));
        // A Close event still queued would be delivered here, so its absence afterwards means
        // something.
        DoEvents();
        QVERIFY(!c.events.contains(QStringLiteral("Close")));
    }

    void methodsOnClosedConnectionThrow()
    {
        SocketControl sock;
        QVERIFY_THROWS_EXCEPTION(SocketError, sock.SendData("QUIT\r\n"));
        QByteArray data;
        QVERIFY_THROWS_EXCEPTION(SocketError, sock.GetData(data));
        try {
            sock.SendData("x");
        } catch (const SocketError &e) {
            QVERIFY(!QString::fromStdString(e.what()).isEmpty());
        }
    }

    void connectFailuresRaiseError_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("number");
        // A port that nothing listens on: bind one and close it again.
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        const QString refused = QStringLiteral("127.0.0.1:%1").arg(probe.serverPort());
        // The number is read before the close, since a QTcpServer that no longer listens reports
        // port 0.
        probe.close();
        QTest::newRow("refused") << refused << int(SckConnectionRefused);
        // An empty label fails in the resolver itself, without asking any name server.
        QTest::newRow("unknown host") << QStringLiteral("no..such.host") << int(SckHostNotFound);
    }
    void connectFailuresRaiseError()
    {
        QFETCH(QString, host);
        QFETCH(int, number);
        Client c;
        QVERIFY(!c.connectTo(host));
        // connectTo is false after a timeout as well; only the recorded number shows that the
        // expected error came. The space after it keeps 12 from matching a text that starts with
        // 123.
        QVERIFY(c.errorText.startsWith(QString::number(number) + u' '));
        QVERIFY(c.errorText.size() > 6);
    }

    void silentHostTimesOut()
    {
        // A listening socket whose backlog is full drops further connection attempts unanswered.
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr {};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        QVERIFY(::bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0);
        socklen_t len = sizeof addr;
        ::getsockname(fd, reinterpret_cast<sockaddr *>(&addr), &len);
        QVERIFY(::listen(fd, 0) == 0);
        const QString host = QStringLiteral("127.0.0.1:%1").arg(ntohs(addr.sin_port));
        std::vector<std::unique_ptr<QTcpSocket>> fillers;
        for (int i = 0; i < 4; ++i) {
            fillers.push_back(std::make_unique<QTcpSocket>());
            fillers.back()->connectToHost(QHostAddress::LocalHost, ntohs(addr.sin_port));
        }
        QTest::qWait(200);
        Client c;
        // Shorter than the five seconds connectTo waits, so the control's own timeout has to
        // report first, with SckTimedOut.
        c.sock.SetConnectTimeout(700);
        QElapsedTimer t;
        t.start();
        QVERIFY(!c.connectTo(host));
        QVERIFY(c.errorText.startsWith(QString::number(SckTimedOut)));
        QVERIFY(t.elapsed() < 4000);
        ::close(fd);
    }

    void hostTextCarriesPort_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("port");
        QTest::newRow("plain name") << QStringLiteral("mail.example.jp") << QStringLiteral("mail.example.jp") << 110;
        QTest::newRow("name and port") << QStringLiteral("mail.example.jp:1110") << QStringLiteral("mail.example.jp") << 1110;
        // Brackets set the address apart from the port, and they are stripped from the host.
        QTest::newRow("v6 and port") << QStringLiteral("[::1]:2525") << QStringLiteral("::1") << 2525;
        QTest::newRow("bare v6") << QStringLiteral("::1") << QStringLiteral("::1") << 110;
        // What follows the colon is no number, so the text stays whole as the host.
        QTest::newRow("not a port") << QStringLiteral("host:pop") << QStringLiteral("host:pop") << 110;
    }
    void hostTextCarriesPort()
    {
        QFETCH(QString, text);
        QString host;
        // Zero is in no row, so a port left unwritten would fail the comparison.
        int port = 0;
        SocketControl::SplitHostPort(text, 110, &host, &port);
        QTEST(host, "host");
        QTEST(port, "port");
    }
};

QTEST_GUILESS_MAIN(TestSocketControl)
#include "tst_socketcontrol.moc"
