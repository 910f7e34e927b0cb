// Both programs' procedures against servers that misbehave: early answers,
// replies whose lines disagree, floods, trickles, garbage and NUL bytes, and a
// close at every step. Each case checks what the user sees: the message,
// nothing reported as sent that the server did not accept, the body kept, no
// wait past its limit, and memory bounded.
#include "HandOff.h"
#include "IniFile.h"
#include "MailboxFixture.h"
#include "SendingFixture.h"
#include "SocketControl.h"

#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QTest>

namespace {

// 65536 KiB, or 64 MiB, of growth allowed during one conversation; the checks multiply it by
// SanitizerFactor.
constexpr qint64 MemoryBoundKiB = 64 * 1024;

// Logs in to the scripted server, lists, and fetches the first mail: how long the fetch took.
qint64 timedFetch(MailboxFixture &f, const FakeServer::Script &script)
{
    f.server.AddConnection(script);
    f.Login(f.server.HostText());
    f.window->BtnMail->click();
    f.window->LstMail->setCurrentRow(1);
    QElapsedTimer t;
    t.start();
    f.window->BtnGetHead->click();
    return t.elapsed();
}

// The half-width kana are there to be changed on the way: after a failed send the edit box holds
// the form below, not the text as typed.
const QString SmtpBody = u"本文 ｶﾅ"_qs;
const QString SmtpBodyKept = u"本文 カナ"_qs;  // widened, without the signature

// The text ends with a line end after the client's DATA, so a row appends the server's next step
// directly. In these scripts "<" is a line awaited from the client, ">" a line sent to it, and
// ">>" raw text that spells out its own line ends and so can carry several replies at once.
QString smtpUpToData()
{
    return SendingFixture::Opening() + u"< RCPT TO:<hana@y.jp>\n> 250 OK\n< DATA\n"_qs;
}

// The POP3 conversation up to the point where `procedure` waits for its answer.
// ("whole": the script of the row is the whole conversation of a fetch.)
QString pop3UpTo(const QString &procedure)
{
    // Nothing is put in front for these two: a login row starts at the greeting, and a "whole" row
    // already contains the login, the listing and the fetch.
    if (procedure == u"login" || procedure == u"whole")
        return QString();
    const QString list = MailboxFixture::LoginScript() + u"< LIST \n"_qs;
    if (procedure == u"list")
        return list;
    // Every other name gets the fetch: the listing holds one mail, number 1 of 240 bytes, and the
    // script then waits for RETR 1.
    return list + u">> +OK 1 messages\\r\\n1 240\\r\\n.\\r\\n\n< RETR 1\n"_qs;
}

// Each procedure runs only while the session stands: the user sees one message.
void runPop3(MailboxFixture &f, const QString &procedure)
{
    // Goes as far as `procedure` asks and stops sooner if the session ends. "fetch" and "whole"
    // both run to the last click, which is how a row that closes at an early step uses the same
    // path as one that closes inside the mail.
    f.Login(f.server.HostText());
    if (procedure == u"login" || !f.LoggedIn())
        return;
    f.window->BtnMail->click();
    if (procedure == u"list" || !f.LoggedIn())
        return;
    // Rows count from 0, and the mail the server numbers 1 is at row 1; the scripts expect RETR 1
    // after this choice.
    f.window->LstMail->setCurrentRow(1);
    f.window->BtnGetHead->click();
}

// `count` numbered lines of 1 KiB, CR LF included.
QByteArray numberedLines(int count)
{
    QByteArray lines;
    for (int i = 1; i <= count; ++i)
        lines += QByteArray::number(i).rightJustified(8, '0') + QByteArray(1014, 'b') + "\r\n";
    return lines;
}

} // namespace

class TestHostile : public QObject {
    Q_OBJECT
private slots:
    void hostileSmtpServers_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("message");  // a part of the message box; empty: any message
        const QString greeting = u"> 220 fake ESMTP\n"_qs;
        QTest::newRow("DATA answered with the message's reply at once")
            << smtpUpToData() + u">> 354 go ahead\\r\\n250 queued\\r\\n\nwait-close"_qs
            << u"コマンドを送る前にサーバーが応答しました: 250 queued"_qs;
        QTest::newRow("every reply with the greeting")
            << u">> 220 fake\\r\\n250 hello\\r\\n250 ok\\r\\n250 ok\\r\\n354 go\\r\\n250 queued\\r\\n221 bye\\r\\n\nwait-close"_qs
            << u"コマンドを送る前にサーバーが応答しました: 250 hello"_qs;
        QTest::newRow("an answer to HELO before HELO")
            << u"> 220 fake\n> 250 early\n< HELO myhost\n> 250 fake\nwait-close"_qs
            << u"コマンドを送る前にサーバーが応答しました"_qs;
        QTest::newRow("reply to the message whose lines disagree")
            << smtpUpToData() + u"> 354 go\n< data\n>> 250-first\\r\\n554 last\\r\\n\nwait-close"_qs
            << u"コードが一致しません (250 と 554)"_qs;
        QTest::newRow("greeting whose lines disagree")
            << u">> 220-hello\\r\\n554 go away\\r\\n\nwait-close"_qs << u"コードが一致しません"_qs;
        QTest::newRow("greeting flood without a line end") << u"flood 50M 220 xxxxxxxxxxxxxxx"_qs
                                                           << u"行が長すぎます"_qs;
        QTest::newRow("endless continuation lines") << greeting + u"< HELO myhost\nflood 50M 250-more\\r\\n"_qs
                                                    << u"応答が長すぎます"_qs;
        QTest::newRow("trickling greeting") << u"trickle 50 220 a greeting that comes one byte at a time\\r\\n"_qs
                                            << u"秒経っても終わりませんでした"_qs;
        QTest::newRow("trickling reply to the message")
            << smtpUpToData() + u"> 354 go\n< data\ntrickle 50 250 queued, but only very slowly\\r\\n"_qs
            << u"秒経っても終わりませんでした"_qs;
        QTest::newRow("garbage and NUL bytes for a reply")
            << greeting + u"< HELO myhost\n>> \\x00\\x01\\xffgarbage\\r\\n\nwait-close"_qs << u"応答が読めません"_qs;
        QTest::newRow("silence after the message") << smtpUpToData() + u"> 354 go\n< data\nwait-close"_qs
                                                   << u"1 秒応答がありませんでした"_qs;
        // A close at every step up to the reply to the message.
        const QStringList steps = (smtpUpToData() + u"> 354 go\n< data"_qs).split(u'\n');
        for (int i = 0; i <= steps.size(); ++i)
            QTest::addRow("close after %d steps", i) << QStringList(steps.mid(0, i)).join(u'\n') + u"\nclose"_qs
                                                     << QString();
    }
    void hostileSmtpServers()
    {
        QFETCH(QString, script);
        QFETCH(QString, message);
        SendingFixture f("Timeout=1\r\n");
        f.server.AddConnection(script);
        f.Fill(u"hana@y.jp"_qs, u"taro@x.jp"_qs, u"件名"_qs, SmtpBody);
        ResetPeak();
        const qint64 before = PeakKiB();
        QElapsedTimer t;
        t.start();
        f.window->BtnSend->click();
        QVERIFY2(t.elapsed() < 4000, qPrintable(QString::number(t.elapsed())));
        QVERIFY2(PeakKiB() - before < MemoryBoundKiB * SanitizerFactor, qPrintable(QString::number(PeakKiB() - before)));
        QVERIFY(!f.env.boxes.isEmpty());
        const Prompts::Box box = f.env.boxes.last();
        QCOMPARE(box.icon, Prompts::Icon::Warning);
        QVERIFY2(box.text.startsWith(u"メイルは送信されませんでした"_qs), qPrintable(box.text));
        QVERIFY2(box.text.contains(message), qPrintable(box.text));
        QVERIFY(f.window->Status().startsWith(u"メイルは送信されませんでした"_qs));
        QCOMPARE(f.window->EdtBun->Text(), SmtpBodyKept);
        QVERIFY(f.window->EdtHead->IsEmpty());
        QVERIFY(!f.window->Engine->IsOpen());
        QVERIFY(f.window->EdtLog->Text().size() < 64 * 1024);  // no raw flood in the log box
        QVERIFY(f.server.FloodSent() < 50 * 1024 * 1024);      // the flood was given up on early
    }

    // The same early answer, met by a reply handed over from the mailbox program through Mail.Tmp
    // and arguments: the result must also reach SMTP.Ini, where it outlives the window.
    void earlyReplyLeavesTheReplyNotSent()
    {
        SendingFixture f;
        HandOff::WriteMailFile(f.env.Path(u"Mail.Tmp"_qs), u"返信の本文"_qs, u"--\r\n山田"_qs);
        f.server.AddConnection(smtpUpToData() + u">> 354 go ahead\\r\\n250 queued\\r\\n\nwait-close"_qs);
        f.StartWithArguments(u"-FROM:taro@x.jp -TO:hana@y.jp -SUBJECT:Re: x"_qs);
        // The program asks to end by itself some time after the start, so the count is polled
        // while events run.
        QTRY_COMPARE(f.env.endRequests, 1);
        // The default "missing" tells an absent entry from one with another value; only a written
        // 1 passes.
        QCOMPARE(IniFile(f.env.Path(u"SMTP.Ini"_qs)).ReadString(u"SMTP2"_qs, u"MiSousin"_qs, u"missing"_qs, 127), u"1"_qs);
        QVERIFY(f.env.BoxTexts().last().contains(u"コマンドを送る前にサーバーが応答しました"_qs));
        // A line with a single dot ends an SMTP message, so without it the server cannot have
        // taken one.
        QVERIFY(!f.server.ReceivedLines().contains(u"."_qs));  // the message never went out
    }

    // A NUL inside the text of a reply does no harm as long as the code can be read: "fa", NUL,
    // "ke" is logged as "fa ke" and the mail goes out. In the garbage row above the NUL stands
    // where the code should be, and the send fails.
    void replyWithNulBytesIsShownWithBlanks()
    {
        SendingFixture f;
        f.server.AddConnection(u">> 220 fa\\x00ke\\r\\n\n< HELO myhost\n> 250 fake\n< MAIL FROM:<taro@x.jp>\n> 250 OK\n"
                               "< RCPT TO:<hana@y.jp>\n> 250 OK\n< DATA\n> 354 go\n< data\n> 250 ok\n< QUIT\n> 221 bye"_qs);
        f.Fill(u"hana@y.jp"_qs, u"taro@x.jp"_qs, u"s"_qs, u"b"_qs);
        f.window->BtnSend->click();
        QCOMPARE(f.server.Failure(), QString());
        QCOMPARE(f.window->Status(), u"送信完了"_qs);
        QVERIFY(f.window->EdtLog->Text().startsWith(u"220 fa ke\r\n"_qs));
    }

    void hostilePop3Servers_data()
    {
        QTest::addColumn<QString>("procedure");  // login, list or fetch
        QTest::addColumn<QString>("script");     // what follows the procedure's last command
        QTest::addColumn<QString>("message");
        QTest::newRow("every answer with the greeting")
            << u"login"_qs << u">> +OK ready\\r\\n+OK user\\r\\n+OK pass\\r\\n+OK 2 320\\r\\n\nwait-close"_qs
            << u"コマンドを送る前にサーバーが応答しました: +OK user"_qs;
        QTest::newRow("the mail answered twice")
            << u"fetch"_qs << u">> +OK\\r\\nFrom: a@x.jp\\r\\n\\r\\nbody\\r\\n.\\r\\n+OK again\\r\\n\nwait-close"_qs
            << u"コマンドを送る前にサーバーが応答しました: +OK again"_qs;
        QTest::newRow("greeting flood without a line end") << u"login"_qs << u"flood 50M +OK xxxxxxxxxxxxxxxx"_qs
                                                           << u"行が長すぎます"_qs;
        QTest::newRow("status line flood") << u"list"_qs << u"flood 50M +OK xxxxxxxxxxxxxxx"_qs << u"行が長すぎます"_qs;
        // A listing holds up to ten million mails (tst_answerreaders), but never a line longer than a listing line.
        QTest::newRow("listing line flood") << u"list"_qs << u">> +OK\\r\\n\nflood 50M 1 100 "_qs
                                            << u"行が長すぎます (512 バイトまで)"_qs;
        QTest::newRow("trickling greeting") << u"login"_qs << u"trickle 50 +OK a greeting one byte at a time\\r\\n"_qs
                                            << u"秒経っても終わりませんでした"_qs;
        QTest::newRow("trickling mail") << u"fetch"_qs
                                        << u">> +OK\\r\\n\ntrickle 50 From: a@x.jp\\r\\n\\r\\nslowly, slowly\\r\\n.\\r\\n"_qs
                                        << u"秒経っても終わりませんでした"_qs;
        QTest::newRow("silent in the middle of the mail") << u"fetch"_qs << u">> +OK\\r\\nFrom: a\\r\\n\nwait-close"_qs
                                                          << u"1 秒応答がありませんでした"_qs;
        QTest::newRow("close before the greeting") << u"login"_qs << u"close"_qs << u"接続が切れました"_qs;
        QTest::newRow("close for the answer to USER") << u"login"_qs << u"> +OK\n< USER taro\nclose"_qs
                                                      << u"接続が切れました"_qs;
        QTest::newRow("close for the answer to PASS")
            << u"login"_qs << u"> +OK\n< USER taro\n> +OK\n< PASS secret pw\nclose"_qs << u"接続が切れました"_qs;
        QTest::newRow("close for the answer to STAT")
            << u"login"_qs << u"> +OK\n< USER taro\n> +OK\n< PASS secret pw\n> +OK\n< STAT \nclose"_qs
            << u"接続が切れました"_qs;
        QTest::newRow("close for the answer to LIST") << u"list"_qs << u"close"_qs << u"接続が切れました"_qs;
        QTest::newRow("close inside the listing") << u"list"_qs << u">> +OK\\r\\n1 100\\r\\n\nclose"_qs
                                                  << u"接続が切れました"_qs;
        QTest::newRow("close for the answer to RETR") << u"fetch"_qs << u"close"_qs << u"接続が切れました"_qs;
        QTest::newRow("close inside the mail") << u"fetch"_qs << u">> +OK\\r\\nFrom: a\\r\\n\nclose"_qs
                                               << u"接続が切れました"_qs;
        // A close at every step up to the end of the mail.
        const QStringList steps = (pop3UpTo(u"fetch"_qs) + u">> +OK\\r\\nFrom: a\\r\\n\\r\\nbody\\r\\n"_qs).split(u'\n');
        for (int i = 0; i <= steps.size(); ++i)
            QTest::addRow("close after %d steps", i)
                << u"whole"_qs << QStringList(steps.mid(0, i)).join(u'\n') + u"\nclose"_qs << QString();
    }
    void hostilePop3Servers()
    {
        QFETCH(QString, procedure);
        QFETCH(QString, script);
        QFETCH(QString, message);
        MailboxFixture f("[POP3]\r\nTimeout=1\r\nListHeaders=0\r\n");
        f.server.AddConnection(pop3UpTo(procedure) + script);
        ResetPeak();
        const qint64 before = PeakKiB();
        QElapsedTimer t;
        t.start();
        runPop3(f, procedure);
        QVERIFY2(t.elapsed() < 4000, qPrintable(QString::number(t.elapsed())));
        QVERIFY2(PeakKiB() - before < MemoryBoundKiB * SanitizerFactor, qPrintable(QString::number(PeakKiB() - before)));
        QVERIFY2(f.env.boxes.size() == 1, qPrintable(f.env.BoxTexts().join(u" | "_qs)));
        QCOMPARE(f.env.boxes[0].icon, Prompts::Icon::Warning);
        QVERIFY2(f.env.boxes[0].text.contains(message), qPrintable(f.env.boxes[0].text));
        QVERIFY(!f.LoggedIn());
        QVERIFY(!f.WSockOpen());
        QVERIFY(f.window->BtnLogIn->isEnabled());
        QVERIFY(f.server.FloodSent() < 50 * 1024 * 1024);
        QVERIFY(f.Log().size() < 64 * 1024);
    }

    void negativeAnswerAfterLoginEndsTheSession_data()
    {
        QTest::addColumn<QString>("procedure");
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("message");
        QTest::newRow("-ERR to STAT") << u"login"_qs
                                      << u"> +OK\n< USER taro\n> +OK\n< PASS secret pw\n> +OK\n< STAT \n> -ERR locked"_qs
                                      << u"-ERR locked"_qs;
        QTest::newRow("-ERR to LIST") << u"list"_qs << u"> -ERR no listing"_qs << u"-ERR no listing"_qs;
        QTest::newRow("-ERR to RETR") << u"fetch"_qs << u"> -ERR no such message"_qs << u"-ERR no such message"_qs;
    }
    void negativeAnswerAfterLoginEndsTheSession()
    {
        QFETCH(QString, procedure);
        QFETCH(QString, script);
        MailboxFixture f("[POP3]\r\nTimeout=1\r\nListHeaders=0\r\n");
        f.server.AddConnection(pop3UpTo(procedure) + script + u"\n< QUIT\n> +OK bye\nclose"_qs);
        QElapsedTimer t;
        t.start();
        runPop3(f, procedure);
        QVERIFY(t.elapsed() < 4000);
        QCOMPARE(f.server.Failure(), QString());
        QVERIFY(f.server.Finished());
        QVERIFY(!f.LoggedIn());
        QCOMPARE(f.window->LstMail->count(), 0);
        QVERIFY(f.window->BtnLogIn->isEnabled());
        QCOMPARE(f.env.boxes.size(), 1);
        QTEST(f.env.boxes[0].text, "message");
    }

    // Bytes no mail should hold are the mail's own business: the fetch ends
    // normally, the lines around them are shown, and the session goes on.
    void garbageAndNulBytesInTheMailKeepTheSession()
    {
        // No time-out is set here, since nothing in this conversation has to run out.
        MailboxFixture f;
        f.server.AddConnection(pop3UpTo(u"fetch"_qs)
                               + u">> +OK\\r\\nSubject: x\\r\\n\\r\\nbefore\\r\\n\\x00\\x01\\xff\\x80\\x00\\r\\nafter\\r\\n.\\r\\n\n"
                                 "< QUIT\n> +OK bye"_qs);
        f.Login(f.server.HostText());
        f.window->BtnMail->click();
        f.window->LstMail->setCurrentRow(1);
        f.window->BtnGetHead->click();
        QVERIFY(f.env.boxes.isEmpty());
        QVERIFY(f.LoggedIn());
        QVERIFY(f.Body().contains(u"before\r\n"_qs));
        // The closing dot of the answer is shown as the last line of the body, so it belongs to
        // the expected text.
        QVERIFY(f.Body().endsWith(u"after\r\n.\r\n"_qs));
        // The logout sends the QUIT the script still waits for; without it the server would not
        // finish.
        f.window->BtnLogOut->click();
        QCOMPARE(f.server.Failure(), QString());
        QVERIFY(f.server.Finished());
    }

    // Longer than the time-out, but 64 KiB every 100 ms: far above the speed floor.
    void steadyTransferLongerThanTheTimeoutFinishes()
    {
        MailboxFixture f("[POP3]\r\nTimeout=1\r\nListHeaders=0\r\n");
        FakeServer::Script script = FakeServer::Parse(pop3UpTo(u"fetch"_qs) + u">> +OK\\r\\nSubject: slow\\r\\n\\r\\n"_qs);
        QByteArray piece;
        while (piece.size() < 64 * 1024)
            piece += QByteArray(1022, 'b') + "\r\n";
        for (int i = 0; i < 20; ++i) {
            script.append(FakeServer::Step::send(piece));
            script.append({FakeServer::Step::Pause, {}, 100});
        }
        script.append(FakeServer::Step::send(".\r\n"));
        const qint64 elapsed = timedFetch(f, script);
        QVERIFY(elapsed > 1500);
        QCOMPARE(f.server.Failure(), QString());
        QVERIFY(f.env.boxes.isEmpty());
        QVERIFY(f.LoggedIn());
        QVERIFY(f.Body().endsWith(u"bbbb\r\n.\r\n"_qs));
    }

    // 256 KiB at a steady 16 KiB a second with a time-out of 2 s: 16 seconds,
    // far past the 6 s that "the time-out plus 1 s per 64 KiB" allowed.
    void slowSteadyMailArrivesWhole()
    {
        MailboxFixture f("[POP3]\r\nTimeout=2\r\nListHeaders=0\r\n");
        FakeServer::Script script = FakeServer::Parse(pop3UpTo(u"fetch"_qs) + u">> +OK\\r\\nSubject: slow\\r\\n\\r\\n"_qs);
        const QByteArray mail = numberedLines(256);
        for (qsizetype at = 0; at < mail.size(); at += 4096) {
            script.append(FakeServer::Step::send(mail.mid(at, 4096)));
            script.append({FakeServer::Step::Pause, {}, 250});
        }
        script.append(FakeServer::Step::send(".\r\n"));
        const qint64 elapsed = timedFetch(f, script);
        QVERIFY2(elapsed > 15000, qPrintable(QString::number(elapsed)));
        QCOMPARE(f.server.Failure(), QString());
        QVERIFY2(f.env.boxes.isEmpty(), qPrintable(f.env.BoxTexts().join(u" | "_qs)));
        QVERIFY(f.LoggedIn());
        QVERIFY(f.Body().endsWith(QString::fromLatin1(mail.right(1024)) + u".\r\n"_qs));
    }

    // The server takes the message in at 16 KiB a second: it is sent whole,
    // though the system took all of it at once and only the server's
    // acknowledgements tell that it is still moving.
    void slowSteadyMessageIsSentWhole()
    {
        SendingFixture f("Timeout=2\r\n");
        f.server.AddConnection(smtpUpToData().replace(u"< DATA\n"_qs, u"< DATA\n> 354 go\nread-rate 16K\n"_qs)
                               + u"< data\n> 250 queued\n< QUIT\n> 221 bye"_qs);
        // 256 KiB in lines that fit the wire as they are, so the body goes out unencoded.
        QByteArray body;
        for (int i = 1; i <= 1024; ++i)
            body += QByteArray::number(i).rightJustified(8, '0') + QByteArray(246, 'b') + "\r\n";
        f.Fill(u"hana@y.jp"_qs, u"taro@x.jp"_qs, u"件名"_qs, QString::fromLatin1(body));
        QElapsedTimer t;
        t.start();
        f.window->BtnSend->click();
        QVERIFY2(t.elapsed() > 12000, qPrintable(QString::number(t.elapsed())));
        QCOMPARE(f.server.Failure(), QString());
        QVERIFY(f.server.Finished());
        QCOMPARE(f.window->Status(), u"送信完了"_qs);
        QCOMPARE(f.env.BoxTexts(), QStringList{u"この内容で送信します "_qs});  // the question before the send only
        const QList<QByteArray> lines = f.server.MessageData().value(0);
        QVERIFY(lines.contains(body.left(254)));
        QVERIFY(lines.contains(body.right(256).chopped(2)));
    }

    // A trickle is given up after about the time-out, with a message that says why.
    void trickleIsGivenUpAfterAboutTheTimeout_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("message");  // a pattern
        const QString trickle = QString(200, u'x');
        const QString tooSlow =
            uR"(受信待ち中に応答が 2 秒経っても終わりませんでした \(最後の 2 秒間の転送は \d+ バイトで、毎秒 1 KiB に足りません\))"_qs;
        QTest::newRow("mail that trickles") << u"pop3"_qs << u">> +OK\\r\\n\ntrickle 50 "_qs + trickle << tooSlow;
        QTest::newRow("reply to the message that trickles")
            << u"smtp"_qs << smtpUpToData() + u"> 354 go\n< data\ntrickle 50 250 "_qs + trickle << tooSlow;
        // TCP holds back acknowledgements of a trickle until the server's buffer has room: that is silence.
        QTest::newRow("message read a few bytes a second")
            << u"smtp"_qs << smtpUpToData() + u"> 354 go\nread-rate 20\n< data\n> 250 queued"_qs
            << u"受信待ち中に 2 秒応答がありませんでした"_qs;
    }
    void trickleIsGivenUpAfterAboutTheTimeout()
    {
        QFETCH(QString, program);
        QFETCH(QString, script);
        QFETCH(QString, message);
        QElapsedTimer t;
        QString shown;
        if (program == u"pop3") {
            MailboxFixture f("[POP3]\r\nTimeout=2\r\nListHeaders=0\r\n");
            f.server.AddConnection(pop3UpTo(u"fetch"_qs) + script);
            f.Login(f.server.HostText());
            f.window->BtnMail->click();
            f.window->LstMail->setCurrentRow(1);
            t.start();
            f.window->BtnGetHead->click();
            shown = f.env.BoxTexts().join(u" | "_qs);
            QVERIFY(!f.LoggedIn());
        } else {
            SendingFixture f("Timeout=2\r\n");
            f.server.AddConnection(script);
            // More than the server's buffers take in at once.
            f.Fill(u"hana@y.jp"_qs, u"taro@x.jp"_qs, u"件名"_qs, QString::fromLatin1(numberedLines(64)));
            t.start();
            f.window->BtnSend->click();
            shown = f.env.BoxTexts().value(f.env.boxes.size() - 1);
            QVERIFY2(shown.startsWith(u"メイルは送信されませんでした"_qs), qPrintable(shown));
        }
        const qint64 elapsed = t.elapsed();
        QVERIFY2(elapsed >= 2000 && elapsed < 4000, qPrintable(QString::number(elapsed)));
        QVERIFY2(QRegularExpression(message).match(shown).hasMatch(), qPrintable(shown));
    }

    // The engine alone, with a view that only counts: the line arrives in many
    // pieces and is held while it grows, then as the mail text and its decoding.
    void mailOfOneLongLineCostsAFewTimesItsSize()
    {
        struct CountingView : Pop3Engine::View {
            qsizetype body = 0;
            void SetStatus(const QString &) override {}
            void AppendLog(const QString &) override {}
            void AppendBody(const QString &text) override { body += text.size(); }
            void BodyCaretToEnd() override {}
            QString DecodeReceived(QByteArray &chunk) override { return QString::fromLatin1(chunk.right(8)); }
            void FillMailList(const QString &) override {}
            void ListHeaderLines(const QString &) override {}
            void EnableButtons() override {}
            void RunLogout() override {}
        } view;
        TestEnvironment env;
        FakeServer server;
        constexpr qsizetype size = 32 * 1024 * 1024;
        FakeServer::Script script = FakeServer::Parse(u"> +OK ready\n< RETR 1\n>> +OK\\r\\n\n"_qs);
        // Written a piece at a time as the client reads, so the server holds little of it.
        script.append({FakeServer::Step::Flood, "a", 0, size});
        script.append(FakeServer::Step::send("\r\n.\r\n"));
        server.AddConnection(script);
        SocketControl socket;
        Pop3Engine engine(&socket, &view);
        engine.StartConnect(server.HostText(), 110);
        engine.LoggedIn = true;
        QString error;
        QVERIFY(engine.WaitConnect(&error));
        engine.WaitReceive();
        ResetPeak();
        const qint64 before = PeakKiB();
        QElapsedTimer t;
        t.start();
        engine.CommandStep("RETR 1\r\n", u"RETR 1\r\n"_qs, CmdRetr, u"RETR"_qs);
        engine.WaitAnswerComplete();
        const qint64 usedKiB = PeakKiB() - before;
        QCOMPARE(server.Failure(), QString());
        QVERIFY(server.Finished());
        QVERIFY2(usedKiB < 10 * SanitizerFactor * size / 1024, qPrintable(QString::number(usedKiB)));
        // Rescanning the unfinished line at every arrival took seven seconds here.
        QVERIFY2(t.elapsed() < 5000 * SanitizerFactor, qPrintable(QString::number(t.elapsed())));
    }
};

// Supplies main() and the application object that the windows need. The moc output included after
// it needs the complete class, so it comes last.
QTEST_MAIN(TestHostile)
#include "tst_hostile.moc"
