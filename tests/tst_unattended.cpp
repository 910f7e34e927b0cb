// The unattended send for the mailbox program, in-process, against the fake
// SMTP server and against aiosmtpd.
#include "HandOff.h"
#include "IniFile.h"
#include "MimeWords.h"
#include "ReplyHeader.h"
#include "SendingFixture.h"
#include "SmtpSink.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>

namespace {

// Both names carry quotes so that their blanks stay inside the value, while the subject has a
// blank without quotes and runs to the end of the text.
const QString Arguments = u"-FROM:taro@x.jp -TO:hanako@y.jp -FROMNAME:\"Taro Yamada\" -TONAME:\"花子\" -SUBJECT:Re: 会議"_qs;
// Three header lines, the empty line that ends them, then the quoted mail and the answer typed
// below it. Tests that look for header lines after Date: rely on this layout.
const QString ReplyText = u"X-Mailer2: Ombrix POP3 Rev.1\r\nIn-Reply-To: <m@y.jp>\r\nReferences: <m@y.jp>\r\n\r\n"
                          u"「」頃に\r\n「<m@y.jp>」で\r\n「花子」氏 Wrote ・・・\r\n\r\n>\r\n>こんにちは\r\n\r\n了解です。"_qs;

// Reads the mark the program leaves for the mailbox program: "1" for not sent, "0" for sent. The
// default "missing" keeps an absent key apart from both.
QString notSent(const TestEnvironment &env)
{
    return IniFile(env.Path(u"SMTP.Ini"_qs)).ReadString(u"SMTP2"_qs, u"MiSousin"_qs, u"missing"_qs, 127);
}

// Latin-1 turns each byte into one character, so undecoded mail bytes, escape sequences included,
// can be compared as text without loss.
QStringList lines(const QList<QByteArray> &message)
{
    QStringList out;
    for (const QByteArray &l : message)
        out << QString::fromLatin1(l);
    return out;
}

} // namespace

// Tests the unattended path from the arguments and Mail.Tmp to the server and the mark in
// SMTP.Ini. Files, server script and prompt answers must be in place before StartWithArguments,
// since the send goes on by itself from there. The in-process tests then wait until the program
// has asked for its end once, and only afterwards look at message, boxes and mark. Fixtures are
// local to each run, so no row sees another's files.
class TestUnattended : public QObject {
    Q_OBJECT
private slots:
    // The answer to the Cc question changes the envelope alone: with No the second RCPT TO is left
    // out, while the message stays the same.
    void replyGoesOutAfterOneConfirmation_data()
    {
        QTest::addColumn<bool>("ccYes");
        QTest::newRow("Cc answered Yes") << true;
        QTest::newRow("Cc answered No") << false;
    }
    void replyGoesOutAfterOneConfirmation()
    {
        QFETCH(bool, ccYes);
        SendingFixture f;
        HandOff::WriteMailFile(f.env.Path(u"Mail.Tmp"_qs), ReplyText, u"--\r\n山田"_qs);
        f.env.WriteFile(u"Cc.Txt"_qs, "jiro@z.jp\r\n");
        // Lines with "<" are what the client must send, lines with ">" what the server replies.
        // The second RCPT TO is scripted only for Yes, so an address sent after No departs from
        // the script and shows up in Failure().
        f.server.AddConnection(SendingFixture::Opening() + u"< RCPT TO:<hanako@y.jp>\n> 250 OK\n"_qs
                               + (ccYes ? u"< RCPT TO:<jiro@z.jp>\n> 250 OK\n"_qs : QString())
                               + u"< DATA\n> 354 go\n< data\n> 250 ok\n< QUIT\n> 221 bye"_qs);
        // Answers are used in the order of the boxes: first the Cc question, then the confirmation
        // of the send.
        f.env.answers = {ccYes, true};
        f.StartWithArguments(Arguments);
        QTRY_COMPARE(f.env.endRequests, 1);
        QCOMPARE(f.server.Failure(), QString());
        QVERIFY(f.server.Finished());
        QCOMPARE(f.env.BoxTexts(), (QStringList{u"jiro@z.jp に Cc: しますか？"_qs, u"この内容で送信してＯＫ？"_qs}));
        // The Cc question is a real question with No as its default, so adding a recipient takes a
        // deliberate Yes.
        QCOMPARE(f.env.boxes[0].icon, Prompts::Icon::Question);
        QVERIFY(!f.env.boxes[0].defaultYes);
        QCOMPARE(notSent(f.env), u"0"_qs);
        // Cc.Txt is used up by this one reply, whichever answer was given; left behind, it would
        // offer the same address for the next one.
        QVERIFY(!f.env.FileExists(u"Cc.Txt"_qs));
        const QStringList message = lines(f.server.MessageData().value(0));
        const qsizetype date = message.indexOf(QRegularExpression(u"Date: .*"_qs));  // the whole line
        // Also fails when there is no Date line: indexOf then gives -1, and the slice below would
        // silently start at the first line.
        QVERIFY(date > 0);
        // The header lines of Mail.Tmp follow the header block at once, then its body.
        QCOMPARE(message.mid(date + 1, 4), (QStringList{u"X-Mailer2: Ombrix POP3 Rev.1"_qs, u"In-Reply-To: <m@y.jp>"_qs,
                                                        u"References: <m@y.jp>"_qs, QString()}));
        QVERIFY(message.contains(u"Subject: "_qs + EncodeMimeHeader(u"Re: 会議"_qs)));
        QVERIFY(message.contains(u"Cc: jiro@z.jp"_qs));  // the Cc line stays either way
        // The quotes that carried the name through the argument text are not part of it.
        QVERIFY(message.contains(u"To: "_qs + EncodeMimeHeader(u"花子"_qs) + u" <hanako@y.jp>"_qs));
        // This name goes through EncodeMimeHeader like the Japanese one, so the expectation holds
        // whatever form that function gives to plain ASCII.
        QVERIFY(message.contains(u"From: "_qs + EncodeMimeHeader(u"Taro Yamada"_qs) + u" <taro@x.jp>"_qs));
        // This is 山田 in ISO-2022-JP: an escape sequence into the two-byte set, ";3" and "ED" for
        // the two characters, and the escape sequence back to ASCII.
        QCOMPARE(message.last(), u"\x1b$B;3ED\x1b(B"_qs);  // the signature of Mail.Tmp, no second one
    }

    // The header is the unbroken run of header lines at the very start: an ASCII name without
    // blanks, a colon, and possibly continuation lines. The first line that does not fit ends it.
    // If that line is empty it is dropped as the separator; otherwise it stays as the first line
    // of the body.
    void replyHeaderLines_data()
    {
        QTest::addColumn<QString>("text");    // of Mail.Tmp as read
        QTest::addColumn<QString>("lines");   // the header lines
        QTest::addColumn<QString>("body");
        const QString attribution = u"「」頃に\r\n「<m@y.jp>」で\r\n"_qs;
        QTest::newRow("the reply as built, kept whole")
            << u"X-Mailer2: a\r\nIn-Reply-To: <m@y.jp>\r\nReferences: <l@y.jp>\r\n    <m@y.jp>\r\n\r\n"_qs + attribution
            << u"X-Mailer2: a\r\nIn-Reply-To: <m@y.jp>\r\nReferences: <l@y.jp>\r\n    <m@y.jp>\r\n"_qs << attribution;
        // In-Reply-To without an identifier, References an empty line: the body begins with the second empty line.
        QTest::newRow("a reply to a mail without Message-ID")
            << u"X-Mailer2: a\r\nIn-Reply-To: \r\n\r\n\r\n"_qs + attribution
            << u"X-Mailer2: a\r\nIn-Reply-To: \r\n"_qs << u"\r\n"_qs + attribution;
        // An empty value is still a header line; only the colon after a proper name matters.
        QTest::newRow("an empty value without a blank") << u"In-Reply-To:\r\n\r\nb"_qs << u"In-Reply-To:\r\n"_qs << u"b"_qs;
        QTest::newRow("typed above the header lines")
            << u"火曜でお願いします。\r\nX-Mailer2: a\r\nIn-Reply-To: \r\n\r\n"_qs + attribution << QString()
            << u"火曜でお願いします。\r\nX-Mailer2: a\r\nIn-Reply-To: \r\n\r\n"_qs + attribution;
        // The split never resumes: In-Reply-To looks like a header line, but after 火曜 it belongs
        // to the body.
        QTest::newRow("typed between the header lines")
            << u"X-Mailer2: a\r\n火曜\r\nIn-Reply-To: \r\n\r\nb"_qs << u"X-Mailer2: a\r\n"_qs
            << u"火曜\r\nIn-Reply-To: \r\n\r\nb"_qs;
        QTest::newRow("header lines deleted") << attribution << QString() << attribution;
        // With no header lines before it the empty line still counts as the separator, so it is
        // dropped and the body starts with the attribution.
        QTest::newRow("header lines deleted, their empty line kept") << u"\r\n"_qs + attribution << QString() << attribution;
        QTest::newRow("a blank in the name") << u"Re : x\r\n\r\nb"_qs << QString() << u"Re : x\r\n\r\nb"_qs;
        QTest::newRow("a name outside ASCII") << u"件名: x\r\n\r\nb"_qs << QString() << u"件名: x\r\n\r\nb"_qs;
        QTest::newRow("no name before the colon") << u": x\r\n\r\nb"_qs << QString() << u": x\r\n\r\nb"_qs;
        QTest::newRow("no colon") << u"X-Mailer2 a\r\n\r\nb"_qs << QString() << u"X-Mailer2 a\r\n\r\nb"_qs;
        // A continuation needs a header line above it. Without one the split ends at once, and
        // even the proper X-A line below stays in the body.
        QTest::newRow("a continuation line with nothing to continue")
            << u"    <m@y.jp>\r\nX-A: 1\r\n\r\nb"_qs << QString() << u"    <m@y.jp>\r\nX-A: 1\r\n\r\nb"_qs;
        QTest::newRow("a tab begins a continuation line")
            << u"References: <l@y.jp>\r\n\t<m@y.jp>\r\n\r\nb"_qs << u"References: <l@y.jp>\r\n\t<m@y.jp>\r\n"_qs << u"b"_qs;
        // Blanks at the start would make this a continuation line, but there is nothing after
        // them. It ends the header and, not being truly empty, is kept in the body.
        QTest::newRow("a line of blanks ends the header") << u"X-A: 1\r\n   \r\nb"_qs << u"X-A: 1\r\n"_qs << u"   \r\nb"_qs;
        // The last header line gets the line end it lacked, so that the caller can append the
        // lines to a header block as they are.
        QTest::newRow("nothing but header lines") << u"X-A: 1\r\nX-B: 2"_qs << u"X-A: 1\r\nX-B: 2\r\n"_qs << QString();
        // CR ends the first line, LF the second, and the next LF is the empty line. Line ends are
        // made CRLF in the header part only; the body keeps its lone CR.
        QTest::newRow("lone CR and LF line ends") << u"X-A: 1\rX-B: 2\n\nb\rc"_qs << u"X-A: 1\r\nX-B: 2\r\n"_qs << u"b\rc"_qs;
        QTest::newRow("empty") << QString() << QString() << QString();
    }
    void replyHeaderLines()
    {
        QFETCH(QString, text);
        const ReplyHeader split = SplitReplyHeader(text);
        // QTEST fetches the expected value from the named column itself, which is why those
        // columns have no QFETCH here.
        QTEST(split.lines, "lines");
        QTEST(split.body, "body");
        // Nothing is lost: only line ends and the one empty line may differ.
        const auto characters = [](QString t) { return t.remove(u'\r').remove(u'\n'); };
        QCOMPARE(characters(split.lines + split.body), characters(text));
    }

    // However the user edited the reply, what does not look like a header line
    // reaches the reader in the body, and the header ends where it should.
    void typedTextNeverGoesIntoTheHeader_data()
    {
        QTest::addColumn<QString>("reply");            // the reply window's text
        QTest::addColumn<QStringList>("afterDate");    // the header lines the raw mail has after Date:
        QTest::addColumn<QString>("body");             // as the reader shows it, before the signature
        // The quoted mail without any header lines; it ends with a line end, which matters for the
        // expected body further down.
        const QString rest = u"「」頃に\r\n「<m@y.jp>」で\r\n「花子」氏 Wrote ・・・\r\n\r\n>\r\n>こんにちは\r\n"_qs;
        const QString head = u"X-Mailer2: Ombrix POP3 Rev.1\r\nIn-Reply-To: <m@y.jp>\r\nReferences: <m@y.jp>\r\n"_qs;
        QTest::newRow("typed above the header lines")
            << u"火曜でお願いします。\r\n"_qs + head + u"\r\n"_qs + rest << QStringList()
            << u"火曜でお願いします。\r\n"_qs + head + u"\r\n"_qs + rest;
        // 𠮷 has no code in ISO-2022-JP, so this row takes the body through the UTF-8 path, where
        // the same split has to hold.
        QTest::newRow("typed above the header lines, in UTF-8")
            << u"𠮷野家で\r\n"_qs + head + u"\r\n"_qs + rest << QStringList() << u"𠮷野家で\r\n"_qs + head + u"\r\n"_qs + rest;
        QTest::newRow("typed between the header lines")
            << u"X-Mailer2: Ombrix POP3 Rev.1\r\n火曜\r\nIn-Reply-To: <m@y.jp>\r\n\r\n"_qs + rest
            << QStringList{u"X-Mailer2: Ombrix POP3 Rev.1"_qs} << u"火曜\r\nIn-Reply-To: <m@y.jp>\r\n\r\n"_qs + rest;
        QTest::newRow("header lines deleted") << rest << QStringList() << rest;
        // Without the separator the attribution line itself has to end the header: it has no ASCII
        // name before a colon, so nothing of it is lost.
        QTest::newRow("empty line after the header lines deleted")
            << head + rest << QStringList{u"X-Mailer2: Ombrix POP3 Rev.1"_qs, u"In-Reply-To: <m@y.jp>"_qs, u"References: <m@y.jp>"_qs}
            << rest;
    }
    void typedTextNeverGoesIntoTheHeader()
    {
        QFETCH(QString, reply);
        // The sink has to exist before the fixture, whose settings name its address, and as the
        // earlier local it also outlives the window that talks to it.
        SmtpSink sink;
        QVERIFY2(sink.StartError().isEmpty(), qPrintable(sink.StartError()));
        SendingFixture f("Server=" + sink.HostText().toLatin1() + "\r\n");
        HandOff::WriteMailFile(f.env.Path(u"Mail.Tmp"_qs), reply, u"--\r\n山田"_qs);
        f.StartWithArguments(Arguments);
        QTRY_COMPARE(f.env.endRequests, 1);
        QCOMPARE(notSent(f.env), u"0"_qs);
        QVERIFY(sink.WaitForMail(1));
        const QByteArray raw = sink.Raw(1);
        // Splitting at LF leaves a CR at the end of each line but the last, which the cut at the
        // empty line has already freed of it. That is why the CR is chopped conditionally below.
        const QList<QByteArray> header = raw.left(raw.indexOf("\r\n\r\n")).split('\n');
        qsizetype date = 0;
        while (date < header.size() && !header[date].startsWith("Date: "))
            ++date;
        // Without a Date line the loop stops at the end of the header; this reports it instead of
        // passing with an empty list.
        QVERIFY(date < header.size());
        QStringList afterDate;
        // Takes everything up to the end of the header, so a stray line behind the reply's own
        // ones fails the comparison too.
        for (const QByteArray &line : header.mid(date + 1))
            afterDate << QString::fromLatin1(line.chopped(line.endsWith('\r') ? 1 : 0));
        QTEST(afterDate, "afterDate");
        QFETCH(QString, body);
        // Mail.Tmp puts a line end between text and signature. As these bodies already end with
        // one, the reader sees an empty line before the "--".
        QCOMPARE(sink.Read(1)[u"body"_qs].toString(), body + u"\r\n--\r\n山田\r\n"_qs);
    }

    // While the reply waits for the server the user may type into the window:
    // Esc then asks before that goes, and asks nothing when nothing was typed.
    // The program's own end after the send asks nothing either way.
    void closingDuringTheSendAsksOnlyForTypedText_data()
    {
        QTest::addColumn<QString>("typing");
        QTest::addColumn<bool>("deleted");  // what was typed deleted again with Backspace
        QTest::addColumn<bool>("answer");   // to the close question
        QTest::newRow("nothing typed") << QString() << false << true;
        QTest::newRow("typed, then deleted again") << u"typed"_qs << true << true;
        QTest::newRow("typed, はい") << u"typed"_qs << false << true;
        QTest::newRow("typed, いいえ") << u"typed"_qs << false << false;
    }
    void closingDuringTheSendAsksOnlyForTypedText()
    {
        QFETCH(QString, typing);
        QFETCH(bool, deleted);
        QFETCH(bool, answer);
        // True only when typed text is still in the window at Esc; text typed and deleted again
        // counts as nothing typed.
        const bool type = !typing.isEmpty() && !deleted;
        SendingFixture f;
        HandOff::WriteMailFile(f.env.Path(u"Mail.Tmp"_qs), ReplyText, u"--\r\n山田"_qs);
        // The server holds its greeting back for 500 ms, and the keys are pressed after 200 ms, so
        // Esc falls into the wait. Changing one time means checking the other.
        f.server.AddConnection(u"pause 500\n"_qs + SendingFixture::Opening()
                               + u"< RCPT TO:<hanako@y.jp>\n> 250 OK\n< DATA\n> 354 go\n< data\n> 250 ok\n< QUIT\n> 221 bye"_qs);
        // An answer is supplied only where the close question is expected.
        if (type)
            f.env.answers = {answer};
        // The findings are kept in locals and checked later, because a failing QVERIFY inside the
        // lambda would leave only the lambda and let the test run on.
        QStringList askedAtEsc;
        // Neither expected value is -1, so the test fails if the timer never fired.
        int endsAtEsc = -1;
        bool midway = false;
        f.StartWithArguments(Arguments);
        f.window->show();
        // The window is the timer's context object: if it is destroyed first, the lambda, which
        // refers to locals of this function, no longer runs.
        QTimer::singleShot(200, f.window.get(), [&] {
            midway = f.server.Connections() == 1 && !f.server.Finished();  // the send waits for the greeting
            f.window->EdtBun->setFocus();
            // Puts the cursor behind the reply, so that the five Backspaces of the "deleted" row
            // remove exactly the five letters of "typed" and restore the text.
            QTest::keyClick(f.window->EdtBun, Qt::Key_End, Qt::ControlModifier);
            QTest::keyClicks(f.window->EdtBun, typing);
            for (qsizetype i = 0; deleted && i < typing.size(); ++i)
                QTest::keyClick(f.window->EdtBun, Qt::Key_Backspace);
            QTest::keyClick(f.window.get(), Qt::Key_Escape);
            // Taken right after the key, before the send can go on and add its own boxes or its
            // own end request.
            askedAtEsc = f.env.BoxTexts();
            endsAtEsc = f.env.endRequests;
        });
        // Esc ends the program at once when nothing was typed, and after はい otherwise; only いいえ
        // lets the send run to its finish.
        const bool endedAtEsc = !type || answer;
        // A test only counts the end, where the program would be gone: there
        // the waits give up, and the run stops as the user's end stops it.
        if (endedAtEsc)
            QTRY_VERIFY(f.window->Status().endsWith(u"プログラムを終了します"_qs));
        else
            QTRY_VERIFY(f.server.Finished());
        // Exactly one request in both cases: the aborted send must not add a second end to the
        // user's own.
        QTRY_COMPARE(f.env.endRequests, 1);
        QVERIFY(midway);
        QCOMPARE(askedAtEsc, type ? QStringList{u"送信せずに閉じますか？"_qs} : QStringList());
        QCOMPARE(endsAtEsc, endedAtEsc ? 1 : 0);
        QVERIFY(!f.env.BoxTexts().mid(askedAtEsc.size()).contains(u"送信せずに閉じますか？"_qs));  // not at the end
        if (endedAtEsc) {
            // The user's end came before the message, so none may have arrived and the mark has to
            // say not sent.
            QVERIFY(f.server.MessageData().isEmpty());
            QCOMPARE(notSent(f.env), u"1"_qs);
        } else {
            QCOMPARE(f.server.Failure(), QString());
            // After いいえ the send goes on to its usual confirmation, with the close question asked
            // only that once.
            QCOMPARE(f.env.BoxTexts(), askedAtEsc + QStringList{u"この内容で送信してＯＫ？"_qs});
            QCOMPARE(notSent(f.env), u"0"_qs);
        }
    }

    // Each row is one reason for a reply to stay unsent. The kind is a plain word from which the
    // test body derives files, arguments and server script; a kind without a branch there runs
    // with the defaults.
    void notSentOutcomes_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("confirmation declined") << u"declined"_qs;
        QTest::newRow("recipient refused") << u"refused"_qs;
        QTest::newRow("no connection") << u"no connection"_qs;
        QTest::newRow("no Mail.Tmp") << u"no file"_qs;
        QTest::newRow("arguments incomplete") << u"arguments"_qs;
        QTest::newRow("empty recipient") << u"no recipient"_qs;
        QTest::newRow("recipient without an address") << u"name only"_qs;
        QTest::newRow("empty sender") << u"no sender"_qs;
        // A Mail.Tmp that fails to read is no empty body.
        QTest::newRow("unreadable Mail.Tmp") << u"unreadable"_qs;
    }
    void notSentOutcomes()
    {
        QFETCH(QString, kind);
        // The two dots leave an empty label in the host name, which makes it invalid, so no
        // connection can come about.
        SendingFixture f(kind == u"no connection" ? "Server=no..such.host\r\n" : "");
        if (kind == u"unreadable")
            f.env.WriteUnreadable(u"Mail.Tmp"_qs);
        else if (kind != u"no file")
            HandOff::WriteMailFile(f.env.Path(u"Mail.Tmp"_qs), ReplyText, QString());
        // Starting from "0", the mark of a successful send, the final "1" can only come from this
        // run.
        IniFile(f.env.Path(u"SMTP.Ini"_qs)).WriteString(u"SMTP2"_qs, u"MiSousin"_qs, u"0"_qs);  // an old value
        // The server has already accepted the recipient when the user is asked. Declining
        // therefore ends in QUIT without DATA.
        if (kind == u"declined") {
            f.server.AddConnection(SendingFixture::Opening() + u"< RCPT TO:<hanako@y.jp>\n> 250 OK\n< QUIT\n> 221 bye"_qs);
            f.env.answers = {false};
        } else if (kind == u"refused") {
            f.server.AddConnection(SendingFixture::Opening() + u"< RCPT TO:<hanako@y.jp>\n> 550 no\n< QUIT\n> 221 bye"_qs);
        }
        // In the "arguments" row the sender key is missing altogether, whereas "no recipient" and
        // "no sender" give the key with an empty value. "name only" has a recipient, but one
        // without an address in it.
        const QString arguments = kind == u"arguments"      ? u"-TO:hanako@y.jp"_qs
                                  : kind == u"no recipient" ? u"-FROM:taro@x.jp -TO: -SUBJECT:Re: 会議"_qs
                                  : kind == u"name only"    ? u"-FROM:taro@x.jp -TO:Hanako -SUBJECT:Re: 会議"_qs
                                  : kind == u"no sender"    ? u"-FROM: -TO:hanako@y.jp -SUBJECT:Re: 会議"_qs
                                                            : Arguments;
        f.StartWithArguments(arguments);
        QTRY_COMPARE(f.env.endRequests, 1);
        QCOMPARE(f.server.Failure(), QString());
        QCOMPARE(notSent(f.env), u"1"_qs);
        if (kind == u"no file")
            QCOMPARE(f.env.BoxTexts(), QStringList{u"Mail.Tmp がありません。返信を送信出来ません"_qs});
        if (kind == u"no recipient")
            QCOMPARE(f.env.BoxTexts(), QStringList{u"To: ｱﾄﾞﾚｽを入力して下さゐ"_qs});
        if (kind == u"name only")
            QCOMPARE(f.env.BoxTexts(), QStringList{u"To: にﾒｲﾙｱﾄﾞﾚｽがありません。ｱﾄﾞﾚｽを入力して下さゐ"_qs});
        if (kind == u"no sender")
            QCOMPARE(f.env.BoxTexts(), QStringList{u"From: ｱﾄﾞﾚｽを入力して下さゐ"_qs});
        // The box has to name the file with its full path and give the system's reason, so the
        // user does not take it for a missing file.
        if (kind == u"unreadable")
            QCOMPARE(f.env.BoxTexts(), QStringList{f.env.Path(u"Mail.Tmp"_qs) + u" を読めません: Input/output error"_qs});
        // These faults are found before the network is touched. The remaining kinds need a server
        // or, for "no connection", aim at another host.
        if (kind == u"no file" || kind == u"arguments" || kind == u"no recipient" || kind == u"name only"
            || kind == u"no sender" || kind == u"unreadable")
            QCOMPARE(f.server.Connections(), 0);
        // A declined reply stays in the window complete, header lines included, as Mail.Tmp holds
        // it.
        if (kind == u"declined")
            QCOMPARE(f.window->EdtBun->Text(), HandOff::ReadMailFile(f.env.Path(u"Mail.Tmp"_qs)));
    }

    // The unattended send prepares subject and body as the Send button does: it fills in a missing
    // subject, puts "Re: " in front where it is lacking, and widens half-width kana.
    void unattendedSendTakesTheSendButtonsFirstSteps_data()
    {
        QTest::addColumn<QString>("arguments");
        QTest::addColumn<bool>("confirm");
        QTest::addColumn<QString>("subjectBox");  // after the send
        QTest::addColumn<QString>("subjectWord"); // the Subject line's encoded text; empty when nothing was sent
        QTest::newRow("no subject given")
            << u"-FROM:taro@x.jp -TO:hanako@y.jp"_qs << true << u"Re: (No Subject)"_qs << u"Re: (No Subject)"_qs;
        // A kana and its separate voicing mark merge into one character, so the five characters
        // ｶﾞｲﾄﾞ become the three of ガイド. The "Re: " already there is not doubled.
        QTest::newRow("half-width kana widened, sent")
            << u"-FROM:taro@x.jp -TO:hanako@y.jp -SUBJECT:Re: ｶﾞｲﾄﾞ"_qs << true << u"Re: ガイド"_qs << u"Re: ガイド"_qs;
        QTest::newRow("half-width kana widened, declined")
            << u"-FROM:taro@x.jp -TO:hanako@y.jp -SUBJECT:ｶﾞｲﾄﾞ"_qs << false << u"Re: ガイド"_qs << QString();
    }
    void unattendedSendTakesTheSendButtonsFirstSteps()
    {
        QFETCH(QString, arguments);
        QFETCH(bool, confirm);
        SendingFixture f;
        HandOff::WriteMailFile(f.env.Path(u"Mail.Tmp"_qs), u"X-A: 1\r\n\r\nﾊﾟﾝです"_qs, QString());
        // For the declined row the script goes from RCPT TO straight to QUIT, so a DATA command
        // would show up as a failure.
        f.server.AddConnection(SendingFixture::Opening() + u"< RCPT TO:<hanako@y.jp>\n> 250 OK\n"_qs
                               + (confirm ? u"< DATA\n> 354 go\n< data\n> 250 ok\n"_qs : QString())
                               + u"< QUIT\n> 221 bye"_qs);
        f.env.answers = {confirm};
        f.StartWithArguments(arguments);
        QTRY_COMPARE(f.env.endRequests, 1);
        QCOMPARE(f.server.Failure(), QString());
        QTEST(f.window->EdtSubject->text(), "subjectBox");
        QFETCH(QString, subjectWord);
        // An empty word marks the declined row. No message exists there, so the widening is
        // checked in the window: ﾊﾟﾝ becomes パン, and the header line is left as it was.
        if (subjectWord.isEmpty()) {
            QCOMPARE(f.window->EdtBun->Text(), u"X-A: 1\r\n\r\nパンです\r\n"_qs);  // the body box too is widened
        } else {
            QVERIFY(lines(f.server.MessageData().value(0)).contains(u"Subject: "_qs + EncodeMimeHeader(subjectWord)));
        }
    }

    // On a full disk the "not sent" mark cannot be written: nothing is sent, the
    // user is told, and SMTP.Ini keeps every setting it had.
    void fullDiskSendsNothingAndKeepsTheSettings()
    {
        SendingFixture f;
        HandOff::WriteMailFile(f.env.Path(u"Mail.Tmp"_qs), ReplyText, QString());
        IniFile(f.env.Path(u"SMTP.Ini"_qs)).WriteString(u"SMTP2"_qs, u"MiSousin"_qs, u"0"_qs);
        // The whole file is kept as bytes, so a write that fails halfway and cuts off or reorders
        // other settings is noticed.
        const QByteArray settings = f.env.ReadFile(u"SMTP.Ini"_qs);
        {
            // The block confines the limit to the send. Mail.Tmp and SMTP.Ini are written before
            // it, as they could fail under it just as the mark does.
            FileSizeLimit full(16);
            f.StartWithArguments(Arguments);
            QTRY_COMPARE(f.env.endRequests, 1);
        }
        QCOMPARE(f.server.Connections(), 0);
        // One box only: the write error is reported, and no confirmation of a send is asked.
        QCOMPARE(f.env.boxes.size(), 1);
        QVERIFY2(f.env.boxes[0].text.startsWith(f.env.Path(u"SMTP.Ini"_qs) + u" に書けません: "_qs),
                 qPrintable(f.env.boxes[0].text));
        QCOMPARE(f.env.ReadFile(u"SMTP.Ini"_qs), settings);
    }

    // Runs the built program as a process of its own, to cover what the in-process tests skip:
    // arguments already split and stripped of quotes by a shell.
    void typedInATerminalSendsTheSame()
    {
        SmtpSink sink;
        QVERIFY2(sink.StartError().isEmpty(), qPrintable(sink.StartError()));
        SendingFixture f("Server=" + sink.HostText().toLatin1() + "\r\n");
        HandOff::WriteMailFile(f.env.Path(u"Mail.Tmp"_qs), ReplyText, u"--\r\n山田"_qs);
        // What the program gets from: SMTP -FROM:taro@x.jp -TO:hanako@y.jp -TONAME:"Hanako Sato" -SUBJECT:Re: 会議 の件
        const QStringList shellSplit{u"-FROM:taro@x.jp"_qs, u"-TO:hanako@y.jp"_qs, u"-TONAME:Hanako Sato"_qs,
                                     u"-SUBJECT:Re:"_qs, u"会議"_qs, u"の件"_qs};
        QProcess program;
        // Starts from a copy of the current environment, because setProcessEnvironment replaces
        // the whole of it and the program would lose paths it needs.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(u"OMBRIX_HOME"_qs, f.env.Path(QString()));
        // Nobody can click in the other process, so its confirmation is answered through the
        // environment.
        environment.insert(u"OMBRIX_PROMPT_ANSWERS"_qs, u"yes"_qs);
        environment.insert(u"QT_QPA_PLATFORM"_qs, u"offscreen"_qs);
        program.setProcessEnvironment(environment);
        program.start(QCoreApplication::applicationDirPath() + u"/SMTP"_qs, shellSplit);
        // This call blocks without running the test's event loop, so it suits only a server that
        // works without that loop, unlike one living in this thread.
        QVERIFY(program.waitForFinished(20000));
        QCOMPARE(program.exitCode(), 0);
        QCOMPARE(notSent(f.env), u"0"_qs);
        QVERIFY(sink.WaitForMail(1));
        const QJsonObject mail = sink.Read(1);
        QCOMPARE(mail[u"To"_qs].toString(), u"Hanako Sato <hanako@y.jp>"_qs);
        QCOMPARE(mail[u"Subject"_qs].toString(), u"Re: 会議 の件"_qs);
    }

    // The reply's own header lines stay header lines; only its body goes in base64.
    void longParagraphGoesOutWhole()
    {
        SmtpSink sink;
        QVERIFY2(sink.StartError().isEmpty(), qPrintable(sink.StartError()));
        SendingFixture f("Server=" + sink.HostText().toLatin1() + "\r\n");
        QString paragraph;
        // The sentence has 15 characters, so 40 repeats give exactly 600. At two bytes each in
        // ISO-2022-JP that makes 1200 bytes on one line, well over the limit of 998.
        while (paragraph.size() < 600)
            paragraph += u"改行のない長い返事の段落です。"_qs;
        HandOff::WriteMailFile(f.env.Path(u"Mail.Tmp"_qs),
                               u"X-Mailer2: Ombrix POP3 Rev.1\r\nIn-Reply-To: <m@y.jp>\r\n\r\n"_qs + paragraph,
                               u"--\r\n山田"_qs);
        f.StartWithArguments(Arguments);
        QTRY_COMPARE(f.env.endRequests, 1);
        // The switch to base64 is announced in the confirmation itself, not in a second box.
        QCOMPARE(f.env.BoxTexts(), QStringList{u"この内容で送信してＯＫ？\r\n\r\n本文に 998 バイトを超える行があるので、base64 で送信します"_qs});
        QCOMPARE(notSent(f.env), u"0"_qs);
        QVERIFY(sink.WaitForMail(1));
        const QJsonObject mail = sink.Read(1);
        QCOMPARE(mail[u"X-Mailer2"_qs].toString(), u"Ombrix POP3 Rev.1"_qs);
        QCOMPARE(mail[u"In-Reply-To"_qs].toString(), u"<m@y.jp>"_qs);
        // Decoded again, the paragraph must be whole, with no line break added inside it.
        QCOMPARE(mail[u"body"_qs].toString(), paragraph + u"\r\n--\r\n山田\r\n"_qs);
        const QByteArray raw = sink.Raw(1);
        QVERIFY(raw.contains("Content-Transfer-Encoding: base64\r\n"));
        for (const QByteArray &line : raw.split('\n'))
            QVERIFY(line.size() <= 998 + 1);  // with its CR
    }

    // The second row's names contain -SUBJECT: and -TO:, the very texts that separate the
    // arguments. They have to come out as parts of the names and must change neither subject nor
    // recipient.
    void againstARealServer_data()
    {
        QTest::addColumn<QString>("arguments");
        QTest::addColumn<QString>("from");  // as a reader shows them
        QTest::addColumn<QString>("to");
        QTest::newRow("quoted names") << Arguments << u"Taro Yamada <taro@x.jp>"_qs << u"花子 <hanako@y.jp>"_qs;
        // Names written by strangers, as the reply window hands them over.
        QTest::newRow("names holding key texts")
            << HandOff::ArgumentText(u"taro@x.jp"_qs, u"hanako@y.jp"_qs, u"\"Taro -SUBJECT:spam\""_qs,
                                     u"\"花子 -TO:evil@z.jp\""_qs, u"Re: 会議"_qs)
            << u"\"Taro -SUBJECT:spam\" <taro@x.jp>"_qs << u"\"花子 -TO:evil@z.jp\" <hanako@y.jp>"_qs;  // the reader quotes a name with a colon
    }
    void againstARealServer()
    {
        QFETCH(QString, arguments);
        SmtpSink sink;
        QVERIFY2(sink.StartError().isEmpty(), qPrintable(sink.StartError()));
        SendingFixture f("Server=" + sink.HostText().toLatin1() + "\r\n");
        HandOff::WriteMailFile(f.env.Path(u"Mail.Tmp"_qs), ReplyText, u"--\r\n山田"_qs);
        f.StartWithArguments(arguments);
        QTRY_COMPARE(f.env.endRequests, 1);
        QCOMPARE(notSent(f.env), u"0"_qs);
        QVERIFY(sink.WaitForMail(1));
        const QJsonObject mail = sink.Read(1);
        QTEST(mail[u"From"_qs].toString(), "from");
        QTEST(mail[u"To"_qs].toString(), "to");
        // The envelope decides who gets the mail, so it is checked apart from the To line: a -TO:
        // read out of a name would appear here.
        QCOMPARE(sink.Envelope(1)[u"rcpt_tos"_qs].toArray(), QJsonArray{u"hanako@y.jp"_qs});
        QCOMPARE(mail[u"Subject"_qs].toString(), u"Re: 会議"_qs);
        // The reply's own header lines must reach the reader as real headers, which lets mail
        // programs sort the answer into its thread.
        QCOMPARE(mail[u"In-Reply-To"_qs].toString(), u"<m@y.jp>"_qs);
        QCOMPARE(mail[u"References"_qs].toString(), u"<m@y.jp>"_qs);
        QCOMPARE(mail[u"X-Mailer2"_qs].toString(), u"Ombrix POP3 Rev.1"_qs);
        QCOMPARE(mail[u"body"_qs].toString(),
                 u"「」頃に\r\n「<m@y.jp>」で\r\n「花子」氏 Wrote ・・・\r\n\r\n>\r\n>こんにちは\r\n\r\n了解です。\r\n--\r\n山田\r\n"_qs);
    }
};

QTEST_MAIN(TestUnattended)
#include "tst_unattended.moc"
