// The send transaction against the scripted fake SMTP server.
#include "SendingFixture.h"

#include "Codes.h"
#include "EventWait.h"

#include <QApplication>
#include <QTest>
#include <QTimer>

namespace {

// The last line has no line end, so the expected message also shows that one is put in before the
// signature.
const QString Body = u"本文です。\r\n.dot line\r\nlast"_qs;  // Japanese, a line beginning with "."

// Collects the lines ahead of the first empty one, which parts header from body. Latin-1 gives one
// character for each byte, so nothing is lost in the conversion. Without an empty line the whole
// message counts as header.
QStringList header(const QList<QByteArray> &message)
{
    QStringList lines;
    for (const QByteArray &l : message) {
        if (l.isEmpty())
            break;
        lines << QString::fromLatin1(l);
    }
    return lines;
}

// An empty line compares equal to QByteArray(), so indexOf finds the separator. Without one it
// gives -1, and mid(0) returns the whole message, so a missing separator shows up as header lines
// in the comparison.
QList<QByteArray> bodyLines(const QList<QByteArray> &message)
{
    return message.mid(message.indexOf(QByteArray()) + 1);
}

} // namespace

// Each test builds its own fixture, scripts the server before pressing BtnSend and checks the
// results right after click() returns, since the click runs the send to its end. The functions
// ending in _data supply the rows for the test of the same name.
class TestSmtpSend : public QObject {
    Q_OBJECT
private slots:
    void wholeDialogue_data()
    {
        QTest::addColumn<QString>("greeting");
        QTest::newRow("greeting early") << u"> 220 fake ESMTP"_qs;
        QTest::newRow("greeting late") << u"pause 300\n> 220 fake ESMTP"_qs;
        // The reply is cut inside the word "ready" of its second line. A client that acted on the
        // first piece, or on the 220- line alone, would send HELO before the greeting is complete.
        QTest::newRow("multi-line greeting, cut") << u">> 220-fake\\r\\n220 rea\npause 100\n>> dy\\r\\n"_qs;
    }
    void wholeDialogue()
    {
        QFETCH(QString, greeting);
        SendingFixture f;
        // The answer to HELO is two lines in one step. The client has to read on past 250-fake to
        // the line with a space after the code before it sends MAIL FROM, or the second line would
        // be taken for the answer to that command.
        f.server.AddConnection(greeting + u"\n< HELO myhost\n>> 250-fake\\r\\n250 8BITMIME\\r\\n\n"
                                          "< MAIL FROM:<taro@x.jp>\n> 250 OK\n< RCPT TO:<hana@y.jp>\n> 250 OK\n"
                                          "< DATA\n> 354 go ahead\n< data\n> 250 accepted\n< QUIT\n> 221 bye\nclose"_qs);
        f.Fill(u"Hanako <hana@y.jp>"_qs, u"taro@x.jp"_qs, u"件名"_qs, Body);
        f.window->BtnSend->click();
        // Checked ahead of the other results, because a departure from the script explains them
        // and its text is printed when the comparison fails.
        QCOMPARE(f.server.Failure(), QString());
        QVERIFY(f.server.Finished());
        QCOMPARE(f.window->Status(), u"送信完了"_qs);
        // No answer was queued for this question, yet the mail goes out, so the fixture answers
        // yes unless a test says otherwise.
        QCOMPARE(f.env.BoxTexts(), QStringList{u"この内容で送信します "_qs});
        // value(0) gives an empty list when no message arrived, so the checks below fail with a
        // report instead of reading past the end.
        const QList<QByteArray> message = f.server.MessageData().value(0);
        QVERIFY(header(message).startsWith(u"From: taro@x.jp"_qs));
        QCOMPARE(header(message).value(1), u"To: Hanako <hana@y.jp>"_qs);  // the To box as it stands
        // 本文です。 / .dot line (stuffed) / last / the signature after one line end
        QCOMPARE(bodyLines(message), (QList<QByteArray>{"\x1b$BK\\J8$G$9!#\x1b(B", "..dot line", "last", "--", "Taro"}));
        QVERIFY(f.window->EdtHead->IsEmpty());
        QVERIFY(f.window->EdtBun->Text().startsWith(u"From: taro@x.jp\r\n"_qs));  // the message as sent
        const QString log = f.window->EdtLog->Text();
        // Each entry joins a line to its line end, and the last one joins QUIT to its reply, so
        // the order of command and answer in the log is checked along with the text.
        for (const QString &line : {u"HELO myhost\r\n"_qs, u"250-fake\r\n250 8BITMIME\r\n"_qs, u"RCPT TO:<hana@y.jp>\r\n"_qs,
                                    u"354 go ahead\r\n"_qs, u"250 accepted\r\n"_qs, u"QUIT\r\n221 bye\r\n"_qs})
            QVERIFY2(log.contains(line), qPrintable(line));
        QVERIFY(!log.contains(u"dot line"_qs));  // the message text is not logged
    }

    void toBoxSendsWhatWasTyped_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("enter");
        QTest::newRow("prefix of a stored address") << u"taro@example.co"_qs << false;
        // Completion that ignores letter case would match here too and could also swap the typed
        // capitals for the stored small letters.
        QTest::newRow("prefix in other letter case") << u"TARO@E"_qs << false;
        // Enter usually accepts an offered completion, so it must leave the text alone as well.
        QTest::newRow("prefix, then Enter") << u"taro@example.co"_qs << true;
    }
    void toBoxSendsWhatWasTyped()
    {
        QFETCH(QString, typed);
        SendingFixture f("Address01=taro@example.com\r\n");
        f.window->show();
        f.window->activateWindow();  // completion only runs in an active window
        QVERIFY(QTest::qWaitForWindowActive(f.window.get()));
        f.window->CmbTo->setFocus();
        QTest::keyClicks(f.window->CmbTo, typed);
        QFETCH(bool, enter);
        if (enter)
            QTest::keyClick(f.window->CmbTo, Qt::Key_Return);
        QCOMPARE(f.window->CmbTo->currentText(), typed);
        // The two literals are joined before .arg() is applied, and .arg() binds tighter than +,
        // so %1 is filled in this part only and the text from Opening() is left as it is.
        f.server.AddConnection(SendingFixture::Opening() + u"< RCPT TO:<%1>\n> 250 OK\n< DATA\n> 354 go\n< data\n> 250 ok\n"
                                                           u"< QUIT\n> 221 bye"_qs.arg(typed));
        // The script has a single RCPT TO, for the typed address. The address put in this box
        // therefore must not go out as a further recipient, whatever the name of the box suggests.
        f.window->EdtBcc->setText(u"taro@x.jp"_qs);
        f.window->BtnSend->click();
        QCOMPARE(f.server.Failure(), QString());
        QCOMPARE(f.window->Status(), u"送信完了"_qs);
    }

    void sendPressedAgainWhileWaitingIsIgnored()
    {
        SendingFixture f;
        f.server.AddConnection(SendingFixture::Opening()
                               + u"< RCPT TO:<hana@y.jp>\npause 300\n> 250 OK\n< DATA\n> 354 go\n< data\n> 250 ok\n"
                                 "< QUIT\n> 221 bye"_qs);
        f.Fill(u"hana@y.jp"_qs, u"taro@x.jp"_qs, u"s"_qs, u"b"_qs);
        // The timer has to be set before the first click, because that click returns only when the
        // send is over. It fires from the event loop that runs during the send, at 100 ms, while
        // the server is still holding back its answer to RCPT TO for 300.
        QTimer::singleShot(100, f.window.get(), [&] { f.window->BtnSend->click(); });
        f.window->BtnSend->click();
        QCOMPARE(f.server.Failure(), QString());
        // A second send started by the timer would have opened a connection of its own, so the
        // count tells an ignored click from one that merely did no harm to the first send.
        QCOMPARE(f.server.Connections(), 1);
        QCOMPARE(f.window->Status(), u"送信完了"_qs);
    }

    // Each script ends with the refusal in the step that names the row. The test appends QUIT to
    // all of them, so the client must take its leave properly even when the greeting itself was a
    // refusal.
    void refusals_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("reply");
        const QString opening = SendingFixture::Opening();
        QTest::newRow("greeting") << u"> 554 go away"_qs << u"554 go away"_qs;
        QTest::newRow("HELO") << u"> 220 fake\n< HELO myhost\n> 501 bad name"_qs << u"501 bad name"_qs;
        QTest::newRow("MAIL FROM") << u"> 220 fake\n< HELO myhost\n> 250 fake\n< MAIL FROM:<taro@x.jp>\n> 550 no relay"_qs
                                   << u"550 no relay"_qs;
        QTest::newRow("To") << opening + u"< RCPT TO:<hana@y.jp>\n> 550 5.1.1 unknown"_qs << u"550 5.1.1 unknown"_qs;
        QTest::newRow("DATA") << opening + u"< RCPT TO:<hana@y.jp>\n> 250 OK\n< DATA\n> 554 no data"_qs << u"554 no data"_qs;
        // The latest point at which a mail can be refused: the whole message has already been
        // handed over, so this row shows that the boxes are not cleared before the final reply is
        // known.
        QTest::newRow("after the dot")
            << opening + u"< RCPT TO:<hana@y.jp>\n> 250 OK\n< DATA\n> 354 go\n< data\n> 552 too big"_qs << u"552 too big"_qs;
    }
    void refusals()
    {
        QFETCH(QString, script);
        QFETCH(QString, reply);
        SendingFixture f;
        f.server.AddConnection(script + u"\n< QUIT\n> 221 bye\nclose"_qs);
        f.Fill(u"hana@y.jp"_qs, u"taro@x.jp"_qs, u"件名"_qs, u"本文 ｶﾅ"_qs);
        f.window->BtnSend->click();
        QCOMPARE(f.server.Failure(), QString());
        QVERIFY(f.server.Finished());
        QVERIFY(f.window->Status().startsWith(u"メイルは送信されませんでした"_qs));
        QVERIFY(f.window->Status().contains(reply));
        // The last box is taken because the number differs by row: the question whether to send
        // comes after the recipients, so the DATA rows have it in front of the warning and the
        // earlier ones do not.
        QCOMPARE(f.env.boxes.last().icon, Prompts::Icon::Warning);
        QVERIFY(f.env.boxes.last().text.contains(reply));
        QCOMPARE(f.window->EdtBun->Text(), u"本文 カナ"_qs);  // the user's text, widened, without the signature
        QVERIFY(f.window->EdtHead->IsEmpty());
        QVERIFY(f.window->Status() != u"送信完了"_qs);
    }

    // The script fixes the order To, Bcc, Cc. A refused To ends the send, as in refusals(), but a
    // refused copy is only noted, and the mail goes on to the remaining recipients and to DATA.
    void recipientsInOrderAndRefusedCopies()
    {
        // The blanks around the address are there on purpose: the script expects it without them
        // between the angle brackets.
        SendingFixture f("Bcc= refuse@z.jp \r\n");
        f.server.AddConnection(SendingFixture::Opening()
                               + u"< RCPT TO:<hana@y.jp>\n> 250 OK\n< RCPT TO:<refuse@z.jp>\n> 550 no such user\n"
                                 "< RCPT TO:<cc@w.jp>\n> 250 OK\n< DATA\n> 354 go\n< data\n> 250 ok\n< QUIT\n> 221 bye"_qs);
        f.Fill(u"hana@y.jp"_qs, u"taro@x.jp"_qs, u"s"_qs, u"b"_qs);
        f.window->EdtCc->setText(u"Cc <cc@w.jp>"_qs);
        f.window->BtnSend->click();
        QCOMPARE(f.server.Failure(), QString());
        // The statuses list keeps what was shown along the way. The status line itself holds only
        // the last text, which is checked separately below.
        QVERIFY(f.statuses.contains(u"RCPT TO コマンド送信 (Bcc:)"_qs));
        QVERIFY(f.statuses.contains(u"refuse@z.jp は拒否されました: 550 no such user"_qs));
        QCOMPARE(f.window->Status(), u"送信完了 (拒否された宛先: refuse@z.jp)"_qs);
        QCOMPARE(header(f.server.MessageData().value(0)).value(2), u"Cc: Cc <cc@w.jp>"_qs);  // the box, trimmed
    }

    // The question comes between the last RCPT TO and DATA. After a No the client must go straight
    // to QUIT, so the server has seen the recipients but nothing of the message.
    void decliningSendsNoData()
    {
        SendingFixture f;
        f.server.AddConnection(SendingFixture::Opening() + u"< RCPT TO:<hana@y.jp>\n> 250 OK\n< QUIT\n> 221 bye"_qs);
        f.Fill(u"hana@y.jp"_qs, u"taro@x.jp"_qs, QString(), u"ﾊﾝｶｸ\r\n本文"_qs);
        f.env.answers = {false};
        f.window->BtnSend->click();
        QCOMPARE(f.server.Failure(), QString());
        QVERIFY(f.server.Finished());
        // Declining does not undo what the send did to the boxes before it asked: the half-width
        // kana stay widened and the empty subject stays filled in.
        QCOMPARE(f.window->EdtBun->Text(), u"ハンカク\r\n本文"_qs);
        QVERIFY(f.window->EdtHead->IsEmpty());
        QCOMPARE(f.window->EdtSubject->text(), u"(No Subject)"_qs);
        QCOMPARE(f.window->Status(), u"送信を取り止めました"_qs);
    }

    void everyLineEndsInCrLfAndTheFirstDotIsStuffed()
    {
        // The signature mixes a bare LF and a bare CR, so its line ends need the same treatment as
        // those of the body.
        SendingFixture f("", "sig\nsecond\rthird");
        f.server.AddConnection(SendingFixture::Opening()
                               + u"< RCPT TO:<hana@y.jp>\n> 250 OK\n< DATA\n> 354 go\n< data\n> 250 ok\n< QUIT\n> 221 bye"_qs);
        f.Fill(u"hana@y.jp"_qs, u"taro@x.jp"_qs, u"s"_qs, u".\nlone LF\rlone CR"_qs);
        f.window->EdtHead->SetText(u".first\r\n"_qs);  // text typed into the header box comes first
        f.window->BtnSend->click();
        QCOMPARE(f.server.Failure(), QString());  // the fake server refuses any bare line end
        const QList<QByteArray> message = f.server.MessageData().value(0);
        QCOMPARE(message.value(0), QByteArray("..first"));
        // The body's first line is a single dot. Sent unchanged it would end the message there, so
        // it must travel as two dots. There is no "--" line here because that line is part of the
        // default signature, which this test replaces.
        QCOMPARE(bodyLines(message), (QList<QByteArray>{"..", "lone LF", "lone CR", "sig", "second", "third"}));
    }

    void failuresOfTheConnection_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("server closes") << u"close"_qs;
        QTest::newRow("server falls silent") << u"silent"_qs;
        QTest::newRow("connection refused") << u"refused"_qs;
        // The connection attempt keeps to a Timeout shorter than its own 30 seconds.
        QTest::newRow("connection attempt unanswered") << u"unanswered"_qs;
    }
    void failuresOfTheConnection()
    {
        QFETCH(QString, kind);
        SendingFixture f("Timeout=1\r\n");
        std::unique_ptr<SilentHost> silent;
        // The host is created inside the call, but the pointer is declared outside the if, so it
        // lives on through the click and the address stays unanswered during the send.
        if (kind == u"unanswered") {
            f.window->EdtSMTPIP->setText((silent = std::make_unique<SilentHost>())->HostText());
        } else if (kind == u"refused") {
            // Port 0 lets the system choose a free port. The probe is destroyed at the end of this
            // block, before the click, so the address is valid but nothing listens there any more
            // and the connection is refused.
            QTcpServer probe;
            probe.listen(QHostAddress::LocalHost, 0);
            f.window->EdtSMTPIP->setText(u"127.0.0.1:%1"_qs.arg(probe.serverPort()));
        } else {
            // Both rows get as far as HELO. With "close" the connection then drops. With
            // "wait-close" it stays open without an answer, so only the Timeout of one second can
            // end the send.
            f.server.AddConnection(u"> 220 fake\n< HELO myhost\n"_qs + (kind == u"close" ? u"close"_qs : u"wait-close"_qs));
        }
        f.Fill(u"hana@y.jp"_qs, u"taro@x.jp"_qs, u"s"_qs, u"本文"_qs);
        QElapsedTimer t;
        t.start();
        f.window->BtnSend->click();
        // Far below the 30 seconds that a connection attempt has by itself, so the unanswered row
        // passes only when the shorter Timeout is applied to connecting too.
        QVERIFY(t.elapsed() < 10000);
        QVERIFY(f.window->Status().startsWith(u"メイルは送信されませんでした"_qs));
        const QString expected = kind == u"close" ? u"接続が切れました"_qs
                                 : kind == u"silent" ? u"1 秒応答がありませんでした"_qs
                                 : kind == u"unanswered" ? u"接続がタイムアウトしました"_qs : u"接続を拒否されました"_qs;
        QVERIFY2(f.env.boxes.last().text.contains(expected), qPrintable(f.env.boxes.last().text));
        QCOMPARE(f.window->EdtBun->Text(), u"本文"_qs);
        QVERIFY(!f.window->Engine->IsOpen());
    }

    // The message column holds the complete text of the box. The rows cover a missing address, a
    // name without a usable address, and control characters, in To as well as in Cc.
    void addressChecksComeFirst_data()
    {
        QTest::addColumn<QString>("to");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("cc");
        QTest::addColumn<QString>("message");
        QTest::newRow("no To") << u"  "_qs << u"taro@x.jp"_qs << QString() << u"To: ｱﾄﾞﾚｽを入力して下さゐ"_qs;
        QTest::newRow("To without an address") << u"Hanako Sato"_qs << u"taro@x.jp"_qs << QString()
                                               << u"To: にﾒｲﾙｱﾄﾞﾚｽがありません。ｱﾄﾞﾚｽを入力して下さゐ"_qs;
        QTest::newRow("To with an empty address") << u"Hanako <>"_qs << u"taro@x.jp"_qs << QString()
                                                  << u"To: にﾒｲﾙｱﾄﾞﾚｽがありません。ｱﾄﾞﾚｽを入力して下さゐ"_qs;
        QTest::newRow("no From") << u"hana@y.jp"_qs << QString() << QString() << u"From: ｱﾄﾞﾚｽを入力して下さゐ"_qs;
        // Put into the command as it stands, this text would end the RCPT TO line early and start
        // a second command of the user's making.
        QTest::newRow("line break in To") << u"hana@y.jp\r\nRCPT TO:<evil@z.jp>"_qs << u"taro@x.jp"_qs << QString()
                                          << u"ﾒｲﾙｱﾄﾞﾚｽに改行などの制御文字が含まれています。送信出来ません"_qs;
        QTest::newRow("NUL in Cc") << u"hana@y.jp"_qs << u"taro@x.jp"_qs << u"a@b\u0000c"_qs
                                   << u"ﾒｲﾙｱﾄﾞﾚｽに改行などの制御文字が含まれています。送信出来ません"_qs;
    }
    void addressChecksComeFirst()
    {
        QFETCH(QString, to);
        QFETCH(QString, from);
        QFETCH(QString, cc);
        SendingFixture f;
        f.Fill(to, from, QString(), u"b"_qs);
        f.window->EdtCc->setText(cc);
        f.window->BtnSend->click();
        QTEST(f.env.BoxTexts().value(0), "message");
        QCOMPARE(f.env.boxes.size(), 1);
        // Lets a connection that was started after all reach the server, since otherwise a count
        // of zero could merely be too early.
        DoEvents();
        QCOMPARE(f.server.Connections(), 0);
        // The empty subject is filled in even though the send is turned down, so that step comes
        // before the address checks.
        QCOMPARE(f.window->EdtSubject->text(), u"(No Subject)"_qs);
    }

    void refusedSendLeavesTheBodyWidened()
    {
        SendingFixture f;
        f.Fill(u"  "_qs, u"taro@x.jp"_qs, QString(), u"ﾊﾝｶｸ ｶﾞ\r\n本文"_qs);
        f.window->BtnSend->click();
        QCOMPARE(f.env.BoxTexts(), QStringList{u"To: ｱﾄﾞﾚｽを入力して下さゐ"_qs});
        // Widening also joins characters: ｶ and its separate voicing mark ﾞ become the single ガ.
        // It happens although the send stops at the address check.
        QCOMPARE(f.window->EdtBun->Text(), u"ハンカク ガ\r\n本文"_qs);
    }

    // Text counts as typed until a send goes out: a refused or declined send
    // leaves it typed, and what is typed after a send counts again.
    void closingAfterASendAsksOnlyWhenItDidNotGoOut_data()
    {
        QTest::addColumn<QString>("script");  // empty: no connection
        QTest::addColumn<QString>("from");
        QTest::addColumn<bool>("confirm");
        QTest::addColumn<bool>("typeAfter");
        QTest::addColumn<bool>("asked");
        const QString opening = SendingFixture::Opening();
        const QString sent = opening + u"< RCPT TO:<hana@y.jp>\n> 250 OK\n< DATA\n> 354 go\n< data\n> 250 ok\n< QUIT\n> 221 bye"_qs;
        QTest::newRow("accepted") << sent << u"taro@x.jp"_qs << true << false << false;
        QTest::newRow("accepted, then typed again") << sent << u"taro@x.jp"_qs << true << true << true;
        QTest::newRow("refused by the server")
            << opening + u"< RCPT TO:<hana@y.jp>\n> 550 unknown\n< QUIT\n> 221 bye"_qs << u"taro@x.jp"_qs << true << false << true;
        QTest::newRow("refused after the data")
            << opening + u"< RCPT TO:<hana@y.jp>\n> 250 OK\n< DATA\n> 354 go\n< data\n> 552 too big\n< QUIT\n> 221 bye"_qs
            << u"taro@x.jp"_qs << true << false << true;
        QTest::newRow("declined") << opening + u"< RCPT TO:<hana@y.jp>\n> 250 OK\n< QUIT\n> 221 bye"_qs << u"taro@x.jp"_qs
                                  << false << false << true;
        // The sender is empty as well as the script, and that missing From is what stops the send
        // before a connection is made.
        QTest::newRow("refused before connecting") << QString() << QString() << true << false << true;
    }
    void closingAfterASendAsksOnlyWhenItDidNotGoOut()
    {
        QFETCH(QString, script);
        QFETCH(QString, from);
        QFETCH(bool, confirm);
        SendingFixture f;
        if (!script.isEmpty())
            f.server.AddConnection(script);
        f.window->show();
        QVERIFY(QTest::qWaitForWindowActive(f.window.get()));
        // The body is left empty here and entered below with key events, because the test is about
        // text that the user has typed.
        f.Fill(u"hana@y.jp"_qs, from, u"s"_qs, QString());
        f.window->EdtBun->setFocus();
        QTest::keyClicks(f.window->EdtBun, u"typed body"_qs);
        f.env.answers = {confirm};
        f.window->BtnSend->click();
        QCOMPARE(f.server.Failure(), QString());
        QFETCH(bool, typeAfter);
        if (typeAfter) {
            f.window->EdtSubject->setFocus();
            QTest::keyClicks(f.window->EdtSubject, u"x"_qs);
        }
        // Drops the boxes of the send, so that only a question asked on closing is left to
        // compare. The new answer also replaces one that a send refused early never used.
        f.env.boxes.clear();
        f.env.answers = {false};
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QFETCH(bool, asked);
        QCOMPARE(f.env.BoxTexts(), asked ? QStringList{u"送信せずに閉じますか？"_qs} : QStringList());
        // When the question is asked, the No that is queued keeps the window open and no end is
        // requested. When it is not asked, Escape closes the window at once.
        QCOMPARE(f.env.endRequests, asked ? 0 : 1);  // No keeps the window
        QCOMPARE(f.window->isVisible(), asked);
    }

    void headerTextBeyondAsciiGoesOutInShiftJis()
    {
        SendingFixture f;
        f.server.AddConnection(SendingFixture::Opening()
                               + u"< RCPT TO:<hana@y.jp>\n> 250 OK\n< DATA\n> 354 go\n< data\n> 250 ok\n< QUIT\n> 221 bye"_qs);
        f.Fill(u"hana@y.jp"_qs, u"taro@x.jp"_qs, u"s"_qs, u".dot\r\nﾊﾝｶｸ"_qs);
        f.window->EdtHead->SetText(u"X-Note: 日本\r\n"_qs);
        f.window->BtnSend->click();
        QCOMPARE(f.server.Failure(), QString());
        const QList<QByteArray> message = f.server.MessageData().value(0);
        // The header line goes out as raw Shift_JIS bytes, while the kana of the body below are in
        // ISO-2022-JP. Header text and body therefore take different conversions within one
        // message.
        QCOMPARE(message.value(0), Sjis(u"X-Note: 日本"_qs));
        QCOMPARE(bodyLines(message).mid(0, 2), (QList<QByteArray>{"..dot", "\x1b$B%O%s%+%/\x1b(B"}));
    }

    // Octets on the wire count after conversion and dot-stuffing, line end not counted.
    void linesPastTheWireLimitGoOutInBase64_data()
    {
        QTest::addColumn<QString>("body");
        QTest::addColumn<QByteArray>("jis");  // the body in ISO-2022-JP, not stuffed
        QTest::addColumn<int>("octets");      // its line on the wire
        QTest::addColumn<bool>("base64");
        const QByteArray a998(998, 'a');
        QTest::newRow("998 octets stay as they are") << QString::fromLatin1(a998) << a998 << 998 << false;
        QTest::newRow("999 octets go in base64") << QString::fromLatin1(a998 + 'a') << a998 + 'a' << 999 << true;
        // One dot and 996 letters make 997 octets, and the added dot makes 998, the longest line
        // that still goes out as it is.
        QTest::newRow("a dot and 996 octets: 998 once stuffed, stay")
            << u"."_qs + QString(996, u'a') << '.' + QByteArray(996, 'a') << 998 << false;
        QTest::newRow("a dot and 997 octets: 999 once stuffed, go in base64")
            << u"."_qs + QString(997, u'a') << '.' + QByteArray(997, 'a') << 999 << true;
        // あ is the pair 0x24 0x22; the run opens with ESC $ B and closes with ESC ( B.
        QByteArray pairs;
        for (int i = 0; i < 497; ++i)
            pairs += "$\"";
        // 3 octets for the opening escape, 496 × 2 = 992 for the characters and 3 for the closing
        // escape give 998. One character more adds two octets, so the next row lands on 1000 and
        // skips 999.
        QTest::newRow("496 double-byte characters: 998 with the escapes, stay")
            << QString(496, u'あ') << "\x1b$B" + pairs.left(992) + "\x1b(B" << 998 << false;
        QTest::newRow("497 double-byte characters: 1000 with the escapes, go in base64")
            << QString(497, u'あ') << "\x1b$B" + pairs + "\x1b(B" << 1000 << true;
        // Each あa takes 3 + 2 + 3 + 1 = 9 octets, and 111 of them make 999. Only 222 characters
        // are on the line, so counting characters, or one pair of escapes, would miss it.
        QTest::newRow("double-byte characters and ASCII in turn: every switch counts")
            << u"あa"_qs.repeated(111) << QByteArray("\x1b$B$\"\x1b(Ba").repeated(111) << 999 << true;
        // After widening, each kana is a two-octet character: 3 + 992 + 3 for the run and 1 for
        // the letter a give 999.
        QTest::newRow("half-width kana widened before they are counted")
            << QString(496, u'ｱ') + u"a"_qs << "\x1b$B" + QByteArray("%\"").repeated(496) + "\x1b(Ba" << 999 << true;
    }
    void linesPastTheWireLimitGoOutInBase64()
    {
        QFETCH(QString, body);
        QFETCH(QByteArray, jis);
        QFETCH(int, octets);
        QFETCH(bool, base64);
        const QByteArray stuffed = jis.startsWith('.') ? '.' + jis : jis;
        // Checks the row against itself first, so that a mistake in the table is not taken for a
        // fault of the program.
        QCOMPARE(stuffed.size(), octets);
        SendingFixture f;
        f.server.AddConnection(SendingFixture::Opening()
                               + u"< RCPT TO:<hana@y.jp>\n> 250 OK\n< DATA\n> 354 go\n< data\n> 250 ok\n< QUIT\n> 221 bye"_qs);
        // A short line comes first, to show that a single long line is enough to put the entire
        // body into base64.
        f.Fill(u"hana@y.jp"_qs, u"taro@x.jp"_qs, u"s"_qs, u"一行目\r\n"_qs + body);
        f.window->BtnSend->click();
        QCOMPARE(f.server.Failure(), QString());
        QCOMPARE(f.window->Status(), u"送信完了"_qs);
        const QList<QByteArray> message = f.server.MessageData().value(0);
        QVERIFY(header(message).contains(u"Content-Type: text/plain; charset=iso-2022-jp"_qs));
        const QList<QByteArray> lines = bodyLines(message);
        const QByteArray first = "\x1b$B0l9TL\\\x1b(B";  // 一行目
        if (!base64) {
            QCOMPARE(f.env.BoxTexts(), QStringList{u"この内容で送信します "_qs});
            QVERIFY(header(message).contains(u"Content-Transfer-Encoding: 7bit"_qs));
            QCOMPARE(lines, (QList<QByteArray>{first, stuffed, "--", "Taro"}));
            return;
        }
        // The confirmation's own text, then one line that says why.
        QCOMPARE(f.env.BoxTexts(),
                 QStringList{u"この内容で送信します \r\n\r\n本文に 998 バイトを超える行があるので、base64 で送信します"_qs});
        QVERIFY(header(message).contains(u"Content-Transfer-Encoding: base64"_qs));
        QVERIFY(!header(message).contains(u"Content-Transfer-Encoding: 7bit"_qs));
        QByteArray encoded;
        for (const QByteArray &line : lines) {
            // MIME allows at most 76 characters in an encoded line.
            QVERIFY(line.size() <= 76);
            encoded += line;
        }
        // The comparison is with jis and not with stuffed: base64 has no dot in its alphabet, so a
        // leading dot is encoded singly. The decoding option makes any foreign character yield an
        // empty result, so it cannot slip by unnoticed.
        QCOMPARE(QByteArray::fromBase64(encoded, QByteArray::AbortOnBase64DecodingErrors),
                 first + "\r\n" + jis + "\r\n--\r\nTaro\r\n");
        // The box shows the message as it was sent, so it ends in encoded lines and not in
        // readable text.
        QVERIFY(f.window->EdtBun->Text().endsWith(QString::fromLatin1(lines.value(lines.size() - 2)) + u"\r\n"_qs));
    }

    void largeBodyGoesWhole()
    {
        SendingFixture f;
        f.server.AddConnection(SendingFixture::Opening()
                               + u"< RCPT TO:<hana@y.jp>\n> 250 OK\n< DATA\n> 354 go\n< data\n> 250 ok\n< QUIT\n> 221 bye"_qs);
        QString body;
        // A line with a five-digit number takes 24 octets: 6 for the escapes, 10 for the
        // characters, 1 for the blank, 5 for the digits and 2 for the line end. The body comes to
        // about 1.4 MB, so it has to pass through the socket in many pieces.
        for (int i = 0; i < 60000; ++i)
            body += u"日本語の行 "_qs + QString::number(i) + u"\r\n"_qs;
        f.Fill(u"hana@y.jp"_qs, u"taro@x.jp"_qs, u"s"_qs, body + u"end"_qs);
        f.window->BtnSend->click();
        QCOMPARE(f.server.Failure(), QString());
        const QList<QByteArray> lines = bodyLines(f.server.MessageData().value(0));
        // The three further lines are "end" and the two of the signature. A wrong count stops the
        // test here, before the index below is used.
        QCOMPARE(lines.size(), 60000 + 3);
        QCOMPARE(lines[59999], QByteArray("\x1b$BF|K\\8l$N9T\x1b(B 59999"));
        QCOMPARE(f.window->Status(), u"送信完了"_qs);
    }
};

// Creates the QApplication that the windows need before the tests run.
QTEST_MAIN(TestSmtpSend)
#include "tst_smtpsend.moc"
