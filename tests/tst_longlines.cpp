// Mail lines longer than the body box shows: a line of more than a mebibyte is
// shown cut, with a marker that says how many of its bytes were left out; the
// rest of it is dropped as it comes, so a huge line costs bounded memory and
// the window goes on answering while it arrives.
#include "DesktopPing.h"
#include "FrmHensin.h"
#include "MailboxFixture.h"

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QFile>
#include <QTest>
#include <QTimer>

#include <optional>

namespace {

constexpr qsizetype MiB = 1024 * 1024;

FakeServer::Script fetchScript()
{
    return FakeServer::Parse(MailboxFixture::LoginScript()
                             + u"< LIST \n> +OK 1 messages\n>> 1 240\\r\\n.\\r\\n\n< RETR 1\n"_qs);
}

void fetch(MailboxFixture &f, const QByteArray &mail)
{
    FakeServer::Script script = fetchScript();
    script.append(FakeServer::Step::send("+OK\r\n" + mail + ".\r\n"));
    f.server.AddConnection(script);
    f.Login(f.server.HostText());
    f.window->BtnMail->click();
    f.window->LstMail->setCurrentRow(1);
    f.window->BtnGetHead->click();
}

QByteArray repeated(const QByteArray &unit, qsizetype bytes)
{
    QByteArray out;
    out.reserve(bytes + unit.size());
    while (out.size() < bytes)
        out += unit;
    out.truncate(bytes);
    return out;
}

QString marker(qint64 bytes)
{
    return u"…（以下 %1 バイト省略）"_qs.arg(bytes);
}

const QByteArray Header = "Subject: long\r\n\r\n";

// The reply window's text for the mail on screen; the reply is cancelled.
QString replyText(FrmPOP3 *main)
{
    QString text;
    QTimer::singleShot(0, main, [&] {
        for (FrmHensin *w : main->findChildren<FrmHensin *>())
            if (w->isVisible()) {
                text = w->EdtHensin->Text();
                QTest::keyClick(w, Qt::Key_Escape);
            }
    });
    main->show();
    main->BtnHensin->click();
    return text;
}

} // namespace

class TestLongLines : public QObject {
    Q_OBJECT
private slots:
    void longLinesAreShownCut_data()
    {
        QTest::addColumn<QByteArray>("body");   // the mail after its header block
        QTest::addColumn<QString>("shown");     // what the body box shows of it
        const QString a = u"a"_qs.repeated(MiB);
        QTest::newRow("exactly a MiB") << repeated("a", MiB) + "\r\n" << a + u"\r\n"_qs;
        QTest::newRow("a MiB and a byte") << repeated("a", MiB + 1) + "\r\n" << a + marker(1) + u"\r\n"_qs;
        QTest::newRow("a MiB and a bare LF") << repeated("a", MiB) + "\n" << a + u"\r\n"_qs;
        QTest::newRow("between normal lines")
            << "before\r\n" + repeated("a", 3 * MiB) + "\r\nafter\r\n"
            << u"before\r\n"_qs + a + marker(2 * MiB) + u"\r\nafter\r\n"_qs;
        QTest::newRow("two in a row")
            << repeated("a", MiB + 5) + "\r\n" + repeated("a", MiB + 7) + "\r\n"
            << a + marker(5) + u"\r\n"_qs + a + marker(7) + u"\r\n"_qs;
        // こ pairs after a 3-byte escape: the pair at the limit is not split,
        // and the line after it, in ASCII and in a run of its own, reads right.
        const QByteArray jis = "\x1b$B" + repeated("$3", MiB + 100) + "\x1b(B";
        QTest::newRow("ISO-2022-JP")
            << jis + "\r\nafter \x1b$B$3$s\x1b(B\r\n"
            << u"こ"_qs.repeated((MiB - 4) / 2) + marker(jis.size() - (MiB - 1)) + u"\r\nafter こん\r\n"_qs;
        // あ after one ASCII byte: the limit falls between the pair's two bytes.
        const QByteArray sjis = "a" + repeated("\x82\xa0", MiB + 100);
        QTest::newRow("Shift_JIS")
            << sjis + "\r\n\x82\xa2\r\n"
            << u"a"_qs + u"あ"_qs.repeated((MiB - 2) / 2) + marker(sjis.size() - (MiB - 1)) + u"\r\nい\r\n"_qs;
        // あ in three bytes: a MiB is one byte past a whole number of them.
        const QByteArray utf8 = repeated("\xe3\x81\x82", MiB + 101);
        QTest::newRow("UTF-8") << utf8 + "\r\n\xe3\x81\x84\r\n"
                               << u"あ"_qs.repeated(MiB / 3) + marker(utf8.size() - (MiB - 1)) + u"\r\nい\r\n"_qs;
    }
    void longLinesAreShownCut()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, shown);
        MailboxFixture f;
        fetch(f, Header + body);
        QCOMPARE(f.server.Failure(), QString());
        QVERIFY(f.env.boxes.isEmpty());
        const QString expected = u"+OK\r\nSubject: long\r\n\r\n"_qs + shown + u".\r\n"_qs;
        const QString box = f.Body();
        QVERIFY2(box == expected, qPrintable(box.left(80) + u" ... "_qs + box.right(120)));
        // The reply quotes what the box shows, and a copy takes it too.
        const QString reply = replyText(f.window.get());
        for (QStringView line : QStringView(shown).split(u"\r\n"_qs, Qt::SkipEmptyParts))
            QVERIFY2(reply.contains(u"\r\n>"_qs + line.toString() + u"\r\n"_qs), qPrintable(reply.right(120)));
        // The copy is made when another program asks for it: that must not hold the window.
        f.window->EdtBun->selectAll();
        f.window->EdtBun->copy();
        QElapsedTimer t;
        t.start();
        QString copied = QApplication::clipboard()->text();
        QVERIFY2(t.elapsed() < 1000 * SanitizerFactor, qPrintable(QString::number(t.elapsed())));
        QVERIFY(copied.replace(u"\n"_qs, u"\r\n"_qs) == expected);
    }

    // A body in a declared charset is cut and read by that charset, as its
    // other lines are.
    void longLineInADeclaredCharsetIsReadByIt()
    {
        MailboxFixture f;
        const QByteArray header = "Subject: long\r\nContent-Type: text/plain; charset=iso-8859-1\r\n\r\n";
        fetch(f, header + repeated("\xe9", MiB + 10) + "\r\ncaf\xe9\r\n");
        QCOMPARE(f.server.Failure(), QString());
        const QString box = f.Body();
        const QString expected = u"é"_qs.repeated(MiB) + marker(10) + u"\r\ncafé\r\n.\r\n"_qs;
        QVERIFY2(box.endsWith(expected), qPrintable(box.right(60)));
    }

    // A header line too long to show is cut like any other; the header list
    // reads what was kept, and the header lines after it as always.
    void longHeaderLineIsCut()
    {
        MailboxFixture f;
        fetch(f, "Subject: " + repeated("a", 2 * MiB) + "\r\nTo: t@x.jp\r\n\r\nbody\r\n");
        QCOMPARE(f.server.Failure(), QString());
        const QString subject = u"Subject: "_qs + u"a"_qs.repeated(MiB - 9) + marker(MiB + 9);
        QVERIFY(f.Body() == u"+OK\r\n"_qs + subject + u"\r\nTo: t@x.jp\r\n\r\nbody\r\n.\r\n"_qs);
        QStringList headers;
        for (int i = 0; i < f.window->LstHead->count(); ++i)
            headers << f.window->LstHead->item(i)->text();
        QVERIFY2(headers == (QStringList{subject, u"To: t@x.jp"_qs}), qPrintable(QString::number(headers.size())));
    }

    // A base64 text part whose decoded text holds a line too long to show: the
    // readable view cuts it by the same rule.
    void longDecodedLineInTheReadableViewIsCut()
    {
        ModPOP3::DecodeMime = true;
        const QByteArray text = "before\n" + repeated("\xe3\x81\x82", 3 * MiB) + "\nafter\n";
        QByteArray body = text.toBase64();
        for (qsizetype at = 76; at < body.size(); at += 78)
            body.insert(at, "\r\n");
        MailboxFixture f;
        fetch(f, "Subject: b64\r\nMIME-Version: 1.0\r\nContent-Type: text/plain; charset=UTF-8\r\n"
                 "Content-Transfer-Encoding: base64\r\n\r\n" + body + "\r\n");
        QCOMPARE(f.server.Failure(), QString());
        QVERIFY(f.window->Mail.hasView);
        const QString box = f.Body();
        const QString shown = u"before\r\n"_qs + u"あ"_qs.repeated(MiB / 3)
                              + marker(2 * MiB + 1) + u"\r\nafter\r\n.\r\n"_qs;
        QVERIFY2(box.endsWith(shown), qPrintable(box.left(200) + u" ... "_qs + box.right(120)));
        QVERIFY(replyText(f.window.get()).contains(marker(2 * MiB + 1)));
    }

    // One line of 50 MiB, written by the server a piece at a time as the client
    // reads. On an X display the desktop pings the window all the while.
    void hugeLineIsShownCutWithinBoundedMemoryAndTheWindowAnswers()
    {
        constexpr qint64 size = 50 * MiB;
        MailboxFixture f("[POP3]\r\nTimeout=30\r\nListHeaders=0\r\n");
        FakeServer::Script script = fetchScript();
        script.append(FakeServer::Step::send("+OK\r\nSubject: long\r\n\r\nbefore\r\n"));
        script.append({FakeServer::Step::Flood, "0123456789abcdef", 0, size});
        script.append(FakeServer::Step::send("\r\nafter\r\n.\r\n"));
        f.server.AddConnection(script);
        f.window->show();
        f.Login(f.server.HostText());
        f.window->BtnMail->click();
        f.window->LstMail->setCurrentRow(1);
        QCoreApplication::processEvents();
        // The longest time the event loop did not come round, from the click to the box drawn.
        QElapsedTimer sinceTick;
        qint64 longestGap = 0;
        QTimer tick;
        tick.setInterval(50);
        QObject::connect(&tick, &QTimer::timeout, [&] {
            longestGap = std::max(longestGap, sinceTick.restart());
        });
        std::optional<DesktopPing> ping;
        if (QGuiApplication::platformName() == u"xcb")
            ping.emplace(quint32(f.window->winId()), 100);
        ResetPeak();
        const qint64 before = PeakKiB();
        QElapsedTimer t;
        t.start();
        sinceTick.start();
        tick.start();
        f.window->BtnGetHead->click();
        QTest::qWait(300);  // the box lays out and paints what the fetch left
        longestGap = std::max(longestGap, sinceTick.elapsed());
        tick.stop();
        if (ping) {
            ping->Stop();
            qInfo("desktop pings answered %d, longest wait %lld ms", ping->Answered(), ping->LongestWaitMs());
            QVERIFY(ping->Connected());
            QVERIFY(ping->Answered() >= 3);
            QVERIFY2(ping->LongestWaitMs() < 1000 * SanitizerFactor, qPrintable(QString::number(ping->LongestWaitMs())));
        }
        const qint64 usedKiB = PeakKiB() - before;
        qInfo("fetch %lld ms, peak %lld KiB above rest, longest gap %lld ms", qlonglong(t.elapsed()), usedKiB, longestGap);
        QCOMPARE(f.server.Failure(), QString());
        QVERIFY(f.env.boxes.isEmpty());
        const QString body = f.Body();
        const QString cut = u"0123456789abcdef"_qs.repeated(MiB / 16) + u"…（以下 %1 バイト省略）\r\n"_qs.arg(size - MiB);
        QVERIFY(body.endsWith(u"before\r\n"_qs + cut + u"after\r\n.\r\n"_qs));
        QVERIFY2(usedKiB < 3 * size / 1024 * SanitizerFactor && usedKiB < 512 * 1024 * SanitizerFactor, qPrintable(QString::number(usedKiB)));
        QVERIFY2(longestGap < 1000 * SanitizerFactor, qPrintable(QString::number(longestGap)));
    }
};

QTEST_MAIN(TestLongLines)
#include "tst_longlines.moc"
