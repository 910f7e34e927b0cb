// The reply builder, the reply window and the hand-off to the sending program.
#include "FrmHensin.h"
#include "HandOff.h"
#include "HandOffText.h"
#include "IniFile.h"
#include "MailText.h"
#include "MailboxFixture.h"
#include "ReplyBuilder.h"

#include "Codes.h"
#include "EventWait.h"
#include "FrmSMTP.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>

#include <QFile>
#include <QInputMethodEvent>
#include <QTest>
#include <QTimer>

namespace {

// Runs `action` on the reply window once the reply button has opened it.
void onReplyWindow(FrmPOP3 *main, std::function<void(FrmHensin *)> action)
{
    // The zero timer is queued before the test clicks BtnHensin and fires in the event loop that
    // the open reply window runs. The click returns only after that window has closed, so `action`
    // may capture the test's locals by reference, but it has to close the window itself.
    QTimer::singleShot(0, main, [main, action] {
        for (FrmHensin *w : main->findChildren<FrmHensin *>())
            if (w->isVisible())
                return action(w);
        // QFAIL leaves only this lambda. The failure is recorded, and the test goes on with the
        // start values of whatever `action` should have set.
        QFAIL("no reply window");
    });
}

// First line of the reply texts that buildReply expects. It carries OMBRIX_REVISION, so it matches
// only replies built with that number; the tests that pass 1 do not use it.
const QString Head = u"X-Mailer2: Ombrix POP3 Rev.%1\r\n"_qs.arg(OMBRIX_REVISION);

} // namespace

class TestReply : public QObject {
    Q_OBJECT
private slots:
    void buildReply_data()
    {
        QTest::addColumn<QStringList>("headers");
        QTest::addColumn<QString>("body");
        // The References text before the call. BuildReply takes it as a variable it may extend, so
        // a row can start with the ID of an earlier mail.
        QTest::addColumn<QString>("references");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QString>("toName");
        QTest::addColumn<QString>("subject");
        QTest::addColumn<QString>("text");
        // Reply-To supplies the address and name, while the attribution line still shows the From
        // text as received. Without a Message-ID, In-Reply-To stays empty and no References line
        // appears. Quoting starts at the empty line that ends the body's header, which gives the
        // lone ">" before ">body line".
        QTest::newRow("From and Reply-To")
            << QStringList{u"From: \"Taro\" <taro@x.jp>"_qs, u"Reply-To: List <list@x.jp>"_qs, u"Subject: Hello"_qs,
                           u"Date: Wed, 3 Mar 1999"_qs}
            << u"+OK\r\nFrom: taro@x.jp\r\n\r\nbody line\r\n.\r\n"_qs << QString()
            << u"list@x.jp"_qs << u"List"_qs << u"Re: Hello"_qs
            << Head + u"In-Reply-To: \r\n\r\n\r\n「Wed, 3 Mar 1999」頃に\r\n「」で\r\n「\"Taro\" <taro@x.jp>」氏 Wrote ・・・\r\n\r\n"
                      u">\r\n>body line\r\n"_qs;
        // The References text already holds m1, so m2 is added on a continuation line that starts
        // with four blanks. The subject already begins with "Re: " and stays as it is. The body
        // has no empty line, so no header end is found and nothing is quoted.
        QTest::newRow("References and Message-ID")
            << QStringList{u"Message-ID: <m2@x.jp>"_qs, u"Subject: Re: Hi"_qs} << u"no empty line"_qs
            << u"References: <m1@x.jp>"_qs << QString() << QString() << u"Re: Hi"_qs
            << Head + u"In-Reply-To: <m2@x.jp>\r\nReferences: <m1@x.jp>\r\n    <m2@x.jp>\r\n\r\n「」頃に\r\n「<m2@x.jp>」で\r\n"
                      u"「」氏 Wrote ・・・\r\n\r\n"_qs;
        // Header names match in lower case too, but the check for an existing "Re: " is
        // case-sensitive: "RE: Hi" becomes "Re: RE: Hi".
        QTest::newRow("Message-ID without References")
            << QStringList{u"message-id: <m2@x.jp>"_qs, u"subject: RE: Hi"_qs} << QString() << QString()
            << QString() << QString() << u"Re: RE: Hi"_qs
            << Head + u"In-Reply-To: <m2@x.jp>\r\nReferences: <m2@x.jp>\r\n\r\n「」頃に\r\n「<m2@x.jp>」で\r\n「」氏 Wrote ・・・\r\n\r\n"_qs;
        QTest::newRow("Re without its blank gets another")
            << QStringList{u"Subject: Re:Hi"_qs} << QString() << QString() << QString() << QString() << u"Re: Re:Hi"_qs
            << Head + u"In-Reply-To: \r\n\r\n\r\n「」頃に\r\n「」で\r\n「」氏 Wrote ・・・\r\n\r\n"_qs;
        // The body box holds the answer to RETR: its status line and its "." end
        // line are not the mail's; the mail's own "." line (".." on the wire) is.
        QTest::newRow("the mail's own dot line is quoted, the end line is not")
            << QStringList() << u"+OK 40 octets\r\nSubject: x\r\n\r\nfirst\r\n.\r\n\r\n.\r\n.\r\n"_qs << QString()
            << QString() << QString() << QString()
            << Head + u"In-Reply-To: \r\n\r\n\r\n「」頃に\r\n「」で\r\n「」氏 Wrote ・・・\r\n\r\n"
                      u">\r\n>first\r\n>.\r\n>\r\n>.\r\n"_qs;
        // Once the status line and the end line are gone, "Subject: x" is all that remains. It has
        // no empty line after it, so not even a lone ">" is written.
        QTest::newRow("an answer of a mail without a body quotes nothing")
            << QStringList() << u"+OK\r\nSubject: x\r\n.\r\n"_qs << QString() << QString() << QString() << QString()
            << Head + u"In-Reply-To: \r\n\r\n\r\n「」頃に\r\n「」で\r\n「」氏 Wrote ・・・\r\n\r\n"_qs;
        // Without a leading "+OK" the text is not taken for an answer, so its "." line is quoted
        // like any other. The last line has no line end of its own and gets one in the quote.
        QTest::newRow("text that is no answer is quoted as it stands")
            << QStringList() << u"Subject: x\r\n\r\nline\r\n.\r\nlast"_qs << QString() << QString() << QString() << QString()
            << Head + u"In-Reply-To: \r\n\r\n\r\n「」頃に\r\n「」で\r\n「」氏 Wrote ・・・\r\n\r\n"
                      u">\r\n>line\r\n>.\r\n>last\r\n"_qs;
    }
    void buildReply()
    {
        QFETCH(QStringList, headers);
        QFETCH(QString, body);
        QFETCH(QString, references);
        // `references` is a local copy of the column, so BuildReply can extend it without touching
        // the row. The new value is seen here only through r.text.
        const Reply r = BuildReply(headers, body, references, OMBRIX_REVISION);
        QTEST(r.to, "to");
        QTEST(r.toName, "toName");
        QTEST(r.subject, "subject");
        QTEST(r.text, "text");
        QVERIFY(r.text.mid(r.caret).startsWith(u"「"_qs));  // the user writes at the attribution lines
    }

    void secondReplyNamesTheMailTwice()
    {
        QString references;
        const QStringList headers{u"Message-ID: <m@x.jp>"_qs};
        BuildReply(headers, QString(), references, 1);
        const Reply second = BuildReply(headers, QString(), references, 1);
        QVERIFY(second.text.contains(u"References: <m@x.jp>\r\n    <m@x.jp>\r\n"_qs));
    }

    // A header list of many Message-ID lines: each one used to copy the whole
    // References text grown so far.
    void manyMessageIdsBuildReferencesInOnePass()
    {
        QString references;
        // One call with 60000 IDs. The first makes 20 characters and each of the other 59999 adds
        // 14, so the result has 840006 characters.
        const QStringList headers(60000, u"Message-ID: <m@x.jp>"_qs);
        QElapsedTimer clock;
        clock.start();
        BuildReply(headers, QString(), references, 1);
        // Copying the grown text for each ID would move about 25 thousand million characters in
        // all, which the five seconds are there to catch. One pass stays far below that, even on a
        // slow machine.
        QVERIFY2(clock.elapsed() < 5000, qPrintable(QString::number(clock.elapsed()) + u" ms"_qs));
        QCOMPARE(references, u"References: <m@x.jp>"_qs + u"\r\n    <m@x.jp>"_qs.repeated(59999));
    }

    void argumentTextReadBack_data()
    {
        QTest::addColumn<QStringList>("written");  // from, to, from name, to name, subject
        QTest::addColumn<QStringList>("read");     // CmbTo, EdtBcc, EdtFromName, EdtToName, EdtSubject
        QTest::newRow("names with blanks arrive whole, without their quotes")
            << QStringList{u"me@x.jp"_qs, u"you@y.jp"_qs, u"\"Taro Yamada\""_qs, u"\"山田 花子\""_qs, u"Re: 会議 の件"_qs}
            << QStringList{u"you@y.jp"_qs, u"me@x.jp"_qs, u"Taro Yamada"_qs, u"山田 花子"_qs, u"Re: 会議 の件"_qs};
        QTest::newRow("unquoted names")
            << QStringList{u"me@x.jp"_qs, u"you@y.jp"_qs, u"Taro Yamada"_qs, u"花子"_qs, u"s"_qs}
            << QStringList{u"you@y.jp"_qs, u"me@x.jp"_qs, u"Taro Yamada"_qs, u"花子"_qs, u"s"_qs};
        QTest::newRow("subject with keys in it")
            << QStringList{u"me@x.jp"_qs, u"you@y.jp"_qs, QString(), QString(), u"a -TO:x@z.jp b"_qs}
            << QStringList{u"you@y.jp"_qs, u"me@x.jp"_qs, QString(), QString(), u"a -TO:x@z.jp b"_qs};
        QTest::newRow("key text inside a name stays in the name")
            << QStringList{u"me@x.jp"_qs, u"you@y.jp"_qs, QString(), u"\"A -SUBJECT:B\""_qs, u"real"_qs}
            << QStringList{u"you@y.jp"_qs, u"me@x.jp"_qs, QString(), u"A -SUBJECT:B"_qs, u"real"_qs};
        QTest::newRow("address holding -FROMNAME: sets no name")
            << QStringList{u"me@x.jp"_qs, u"a-FROMNAME:Evil@y.jp"_qs, QString(), QString(), u"s"_qs}
            << QStringList{u"a-FROMNAME:Evil@y.jp"_qs, u"me@x.jp"_qs, QString(), QString(), u"s"_qs};
        // A quote pair is dropped only when it encloses the whole name. Here the opening quote has
        // no partner and stays part of the name, and the keys after it are still found.
        QTest::newRow("unclosed quote swallows nothing")
            << QStringList{u"me@x.jp"_qs, u"you@y.jp"_qs, u"\"Taro"_qs, u"\"花子\""_qs, u"Re: 会議"_qs}
            << QStringList{u"you@y.jp"_qs, u"me@x.jp"_qs, u"\"Taro"_qs, u"花子"_qs, u"Re: 会議"_qs};
        // The name starts with a quote but does not end with one, so the pair around "Yamada"
        // belongs to the value and must stay.
        QTest::newRow("quoted word then more arrives whole")
            << QStringList{u"me@x.jp"_qs, u"you@y.jp"_qs, QString(), u"\"Yamada\" Taro"_qs, u"s"_qs}
            << QStringList{u"you@y.jp"_qs, u"me@x.jp"_qs, QString(), u"\"Yamada\" Taro"_qs, u"s"_qs};
        // No recipient name is written, so a reader that searched the whole text for -TONAME:
        // would find the one inside the subject. "%22" and "%2D" must come back as typed and not
        // turn into a quote and a hyphen.
        QTest::newRow("subject naming a key that is absent, escapes look-alikes")
            << QStringList{u"me@x.jp"_qs, u"you@y.jp"_qs, QString(), QString(), u"100% -TONAME:x %22 %2D \"q"_qs}
            << QStringList{u"you@y.jp"_qs, u"me@x.jp"_qs, QString(), QString(), u"100% -TONAME:x %22 %2D \"q"_qs};
        // Empty addresses are accepted because the keys are there. SetFromAndTo refuses a missing
        // key, as the rows of refusedArgumentsEndTheProgram show, not an empty value.
        QTest::newRow("empty addresses")
            << QStringList{QString(), QString(), QString(), QString(), u"(none)"_qs}
            << QStringList{QString(), QString(), QString(), QString(), u"(none)"_qs};
    }
    void argumentTextReadBack()
    {
        QFETCH(QStringList, written);
        QFETCH(QStringList, read);
        // Declared before the window, so it is destroyed after it and stays in place for as long
        // as the window lives.
        TestEnvironment env;
        FrmSMTP w;
        // Stopped before SetFromAndTo, so that no timeout can change the fields or add a message
        // while the test looks at them.
        w.Tim->stop();
        QVERIFY(w.SetFromAndTo(HandOff::ArgumentText(written[0], written[1], written[2], written[3], written[4])));
        QCOMPARE((QStringList{w.CmbTo->currentText(), w.EdtBcc->text(), w.EdtFromName->text(), w.EdtToName->text(),
                              w.EdtSubject->text()}),
                 read);
    }

    // Here a value must come back character for character, quotes included: a from name of "a" in
    // quotes keeps them. argumentTextReadBack differs, since on its way through
    // HandOff::ArgumentText and SetFromAndTo a fully quoted name loses its quotes.
    void argumentTextKeepsEveryValueWhole_data()
    {
        QTest::addColumn<QStringList>("values");  // from, to, from name, to name, subject
        QTest::newRow("blanks at the ends of every value")
            << QStringList{u" a b "_qs, u"  "_qs, u" n "_qs, u"  m"_qs, u"  s  "_qs};
        QTest::newRow("every key text in every value")
            << QStringList{u"-TO:-FROM:"_qs, u"x -FROMNAME:y"_qs, u" -SUBJECT:a"_qs, u"-TONAME:-TO:"_qs, u"-FROM:b -TO:c"_qs};
        QTest::newRow("quotes everywhere")
            << QStringList{u"\""_qs, u"\"\""_qs, u"\"a\""_qs, u"\" b"_qs, u"\"c\" d \""_qs};
        QTest::newRow("escape look-alikes")
            << QStringList{u"%"_qs, u"%2D"_qs, u"%25%22"_qs, u"%%20"_qs, u"50%"_qs};
        QTest::newRow("line ends and NUL")
            << QStringList{u"a\r\nb"_qs, u"\n"_qs, u"c\u0000d"_qs, u"\r"_qs, u"Re: x\r\nBcc: evil@z.jp"_qs};
        QTest::newRow("Japanese")
            << QStringList{u"山田@例え.jp"_qs, u"花子@y.jp"_qs, u"山田　太郎"_qs, u"「花子」 様"_qs, u"Re: 会議の件 －SUBJECT："_qs};
    }
    void argumentTextKeepsEveryValueWhole()
    {
        QFETCH(QStringList, values);
        HandOffArguments written;
        written.fromAddress = values[0];
        written.toAddress = values[1];
        written.fromName = values[2];
        written.toName = values[3];
        written.subject = values[4];
        const QString text = WriteArgumentText(written);
        QVERIFY(!text.contains(u'\r') && !text.contains(u'\n') && !text.contains(QChar(0)));  // fits one process argument
        const HandOffArguments read = ReadArgumentText(text);
        QCOMPARE((QStringList{read.fromAddress, read.toAddress, read.fromName, read.toName, read.subject}), values);
        // These flags tell a key that was given from one that is missing, which the value alone
        // cannot do when it is empty.
        QVERIFY(read.hasFrom && read.hasTo && read.hasSubject);
        QCOMPARE(JoinArguments({text}), text);  // one process argument passes unchanged
    }

    void typedArgumentTextStillReads_data()
    {
        QTest::addColumn<QStringList>("arguments");  // as the program receives them
        QTest::addColumn<QStringList>("read");       // to, from, from name, to name, subject
        QTest::newRow("one argument, quoted name")
            << QStringList{u"-FROM:me@x.jp -TO:you@y.jp -TONAME:\"Taro Yamada\" -SUBJECT:Re: hello world"_qs}
            << QStringList{u"you@y.jp"_qs, u"me@x.jp"_qs, QString(), u"Taro Yamada"_qs, u"Re: hello world"_qs};
        // The shell has removed the quotes, so the argument's own borders are all that hold "山田
        // 太郎" together, and JoinArguments must keep that name whole. The subject came apart into
        // two arguments and is joined again with one blank.
        QTest::newRow("split by the shell, which took the quotes")
            << QStringList{u"-FROM:me@x.jp"_qs, u"-TO:you@y.jp"_qs, u"-FROMNAME:山田 太郎"_qs, u"-TONAME:Hanako"_qs,
                           u"-SUBJECT:Re:"_qs, u"hello"_qs}
            << QStringList{u"you@y.jp"_qs, u"me@x.jp"_qs, u"山田 太郎"_qs, u"Hanako"_qs, u"Re: hello"_qs};
        // Inside one argument nothing marks where an unquoted name ends. It stops at the first
        // blank, "Yamada" is dropped, and the keys after it are still read.
        QTest::newRow("unquoted name with a blank, typed in one argument")
            << QStringList{u"-FROM:me@x.jp -TO:you@y.jp -FROMNAME:Taro Yamada -SUBJECT:s"_qs}
            << QStringList{u"you@y.jp"_qs, u"me@x.jp"_qs, u"Taro"_qs, QString(), u"s"_qs};
        QTest::newRow("subject typed in one argument keeps its blanks")
            << QStringList{u"-FROM:me@x.jp"_qs, u"-TO:you@y.jp"_qs, u"-SUBJECT:a  b"_qs}
            << QStringList{u"you@y.jp"_qs, u"me@x.jp"_qs, QString(), QString(), u"a  b"_qs};
    }
    void typedArgumentTextStillReads()
    {
        QFETCH(QStringList, arguments);
        const HandOffArguments v = ReadArgumentText(JoinArguments(arguments));
        QTEST((QStringList{v.toAddress, v.fromAddress, v.fromName, v.toName, v.subject}), "read");
    }

    void refusedArgumentsEndTheProgram_data()
    {
        QTest::addColumn<QString>("arguments");
        QTest::addColumn<QString>("message");
        // Both addresses need their key. Whichever one is missing, the same message appears.
        QTest::newRow("no -FROM:") << u"-TO:you@y.jp -SUBJECT:x"_qs << u"引数が足りません"_qs;
        QTest::newRow("no -TO:") << u"-FROM:me@x.jp -TONAME:\"a\""_qs << u"引数が足りません"_qs;
        // Escaped by the writer, a line end reads back: it must not reach RCPT TO or a header.
        QTest::newRow("line end in an address")
            << HandOff::ArgumentText(u"me@x.jp"_qs, u"you@y.jp\r\nRCPT TO:<evil@z.jp>"_qs, QString(), QString(), u"s"_qs)
            << u"引数に改行などの制御文字が含まれています。送信出来ません"_qs;
        QTest::newRow("line end in a name")
            << HandOff::ArgumentText(u"me@x.jp"_qs, u"you@y.jp"_qs, u"a\nBcc: evil@z.jp"_qs, QString(), u"s"_qs)
            << u"引数に改行などの制御文字が含まれています。送信出来ません"_qs;
    }
    // A refusal shows one message and asks once for the program to end. The environment records
    // both, so the test can count them and go on running.
    void refusedArgumentsEndTheProgram()
    {
        QFETCH(QString, arguments);
        TestEnvironment env;
        FrmSMTP w;
        w.Tim->stop();
        QVERIFY(!w.SetFromAndTo(arguments));
        QFETCH(QString, message);
        QCOMPARE(env.BoxTexts(), QStringList{message});
        QCOMPARE(env.endRequests, 1);
        // The recipient box is still empty, so the arguments were refused before it was filled.
        QCOMPARE(w.CmbTo->currentText(), QString());
    }

    void mailFileRoundTrip()
    {
        TestEnvironment env;
        // Neither text ends with a line end. The writer closes each with one, so the signature
        // starts on a line of its own. Reading back drops the last line end, which is why the two
        // expected values below differ by "\r\n".
        HandOff::WriteMailFile(env.Path(u"Mail.Tmp"_qs), u"X-Mailer2: a\r\n\r\n本文\r\n>引用"_qs, u"--\r\n署名"_qs);
        QCOMPARE(env.ReadFile(u"Mail.Tmp"_qs), Sjis(u"X-Mailer2: a\r\n\r\n本文\r\n>引用\r\n--\r\n署名\r\n"_qs));
        QCOMPARE(HandOff::ReadMailFile(env.Path(u"Mail.Tmp"_qs)), u"X-Mailer2: a\r\n\r\n本文\r\n>引用\r\n--\r\n署名"_qs);
    }

    void mailFileKeepsCharactersShiftJisLacks()
    {
        TestEnvironment env;
        // The reply text and the signature each hold characters that Shift_JIS lacks. The file has
        // one encoding, so a single such character in either part turns all of it into UTF-8.
        HandOff::WriteMailFile(env.Path(u"Mail.Tmp"_qs), u"X-Mailer2: a\r\n\r\n𠮷野家😀"_qs, u"--\r\nCafé"_qs);
        // The file starts with the UTF-8 byte order mark, which tells it apart from a Shift_JIS
        // file when it is read back.
        QVERIFY(env.ReadFile(u"Mail.Tmp"_qs).startsWith("\xEF\xBB\xBFX-Mailer2: a\r\n"));
        QCOMPARE(HandOff::ReadMailFile(env.Path(u"Mail.Tmp"_qs)), u"X-Mailer2: a\r\n\r\n𠮷野家😀\r\n--\r\nCafé"_qs);
    }

    // A Japanese mail in UTF-8 whose every character Shift_JIS holds (〜 among them,
    // which it carries as ～) is quoted into a Mail.Tmp in Shift_JIS, as always;
    // one character it lacks makes the file UTF-8.
    void replyToUtf8MailWritesShiftJisWhenItFits_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QString>("quoted");
        QTest::addColumn<bool>("shiftJis");
        // The literal is split after \x9c because a hex escape takes in all hex digits that
        // follow, so the "12" would become part of it.
        QTest::newRow("Japanese with a wave dash") << QByteArray("10\xe3\x80\x9c" "12\xe6\x99\x82\r\n") << u">10～12時\r\n"_qs
                                                   << true;
        // The wave dash is expected as ～ here too, although this file ends up in UTF-8. The change
        // therefore happens when the mail is decoded, not when Mail.Tmp is written.
        QTest::newRow("an emoji") << QByteArray("10\xe3\x80\x9c" "12 \xf0\x9f\x98\x80\r\n") << u">10～12 😀\r\n"_qs
                                  << false;
    }
    void replyToUtf8MailWritesShiftJisWhenItFits()
    {
        QFETCH(QByteArray, line);
        QFETCH(QString, quoted);
        QFETCH(bool, shiftJis);
        TestEnvironment env;
        QByteArray answer = "From: a@x.jp\r\n\r\n" + line;
        ReceivedConverter converter;
        QString references;
        const Reply r = BuildReply({u"From: a@x.jp"_qs}, MailText::Decode(answer, converter, false), references, 1);
        // Checked before the file is written, so a decoding error is not mistaken for an error of
        // the writer.
        QVERIFY(r.text.contains(quoted));
        HandOff::WriteMailFile(env.Path(u"Mail.Tmp"_qs), r.text, QString());
        const QByteArray written = env.ReadFile(u"Mail.Tmp"_qs);
        QCOMPARE(written.startsWith("\xEF\xBB\xBF"), !shiftJis);
        if (shiftJis)
            QVERIFY(written.contains(Sjis(quoted)));
    }

    // The values are copied out while the reply window is open and compared after the click, when
    // the window has closed and the mailbox window is back.
    void replyWindowFromTheMailOnScreen()
    {
        MailboxFixture f("[POP3]\r\nFromAddress=me@x.jp\r\nFromName=Taro Yamada\r\n");
        // The file ends with a line end and one empty line. The window shows the signature without
        // both.
        f.env.WriteFile(u"Sig.Txt"_qs, Sjis(u"--\r\n山田\r\n\r\n"_qs));
        f.window->LstHead->addItems({u"From: 花子 <hanako@y.jp>"_qs, u"Subject: 会議"_qs, u"Message-ID: <m@y.jp>"_qs});
        f.window->EdtBun->SetText(u"+OK\r\nFrom: hanako@y.jp\r\n\r\nこんにちは\r\n.\r\n"_qs);
        QString seenTo, seenName, seenSubject, seenFrom, seenFromName, seenSig, seenText;
        bool mainHidden = false;
        onReplyWindow(f.window.get(), [&](FrmHensin *w) {
            seenTo = w->EdtTo->text();
            seenName = w->EdtToName->text();
            seenSubject = w->EdtSubject->text();
            seenFrom = w->EdtFrom->text();
            seenFromName = w->EdtFromName->text();
            seenSig = w->EdtSigneture->Text();
            seenText = w->EdtHensin->Text();
            mainHidden = f.window->isHidden();
            // Written while the reply window is open, so that its absence at the end can only come
            // from the cancel.
            f.env.WriteFile(u"Cc.Txt"_qs, "cc@y.jp\r\n");
            QTest::keyClick(w, Qt::Key_Escape);  // cancel
        });
        f.window->show();
        f.window->BtnHensin->click();
        QCOMPARE(seenTo, u"hanako@y.jp"_qs);
        QCOMPARE(seenName, u"花子"_qs);
        QCOMPARE(seenSubject, u"Re: 会議"_qs);
        QCOMPARE(seenFrom, u"me@x.jp"_qs);
        QCOMPARE(seenFromName, u"Taro Yamada"_qs);
        QCOMPARE(seenSig, u"--\r\n山田"_qs);  // the empty last line dropped
        QVERIFY(seenText.endsWith(u"Wrote ・・・\r\n\r\n>\r\n>こんにちは\r\n"_qs));
        QVERIFY(mainHidden);
        QVERIFY(f.window->isVisible());
        QVERIFY(!f.env.FileExists(u"Cc.Txt"_qs));  // the cancelled reply takes Cc.Txt away
    }

    // Text typed at once goes above the attribution lines, below the header
    // lines, so it is sent in the body.
    void replyOpensWithTheCaretAtTheAttributionLinesAndTypingCanBeUndone()
    {
        MailboxFixture f;
        f.window->LstHead->addItems({u"From: 花子 <hanako@y.jp>"_qs, u"Subject: 会議"_qs, u"Date: Wed, 3 Mar 1999"_qs});
        f.window->EdtBun->SetText(u"+OK\r\n\r\nこんにちは\r\n.\r\n"_qs);
        QString prefilled, typed, undone;
        bool nothingSelected = false;
        onReplyWindow(f.window.get(), [&](FrmHensin *w) {
            // Focus, and with it the caret, can be relied on only once the window is active; the
            // key events below depend on that.
            QVERIFY(QTest::qWaitForWindowActive(w));
            QTRY_VERIFY(w->EdtHensin->hasFocus());
            QTest::qWait(20);  // let any queued select-all of the focus run
            prefilled = w->EdtHensin->Text();
            nothingSelected = !w->EdtHensin->textCursor().hasSelection();
            QInputMethodEvent committed;  // as an input method hands over what was typed
            committed.setCommitString(u"火曜でお願いします。"_qs);
            QApplication::sendEvent(w->EdtHensin, &committed);
            QTest::keyClick(w->EdtHensin, Qt::Key_Return);
            typed = w->EdtHensin->Text();
            // The committed text and the Return are two undo steps. After both, the text must
            // equal the prefilled reply, so the prefill must not be merged into the first step.
            QTest::keyClick(w->EdtHensin, Qt::Key_Z, Qt::ControlModifier);
            QTest::keyClick(w->EdtHensin, Qt::Key_Z, Qt::ControlModifier);
            undone = w->EdtHensin->Text();
            w->BtnCancel->click();
        });
        f.window->show();
        f.window->BtnHensin->click();
        QVERIFY(prefilled.contains(u">こんにちは"_qs));
        QVERIFY(nothingSelected);
        // Greater than zero because the header lines come first. The caret has to stand exactly
        // here, since `typed` is compared with the prefill split at this index.
        const qsizetype attribution = prefilled.indexOf(u"「Wed, 3 Mar 1999」頃に"_qs);
        QVERIFY(attribution > 0);
        QCOMPARE(typed, prefilled.left(attribution) + u"火曜でお願いします。\r\n"_qs + prefilled.mid(attribution));
        QCOMPARE(undone, prefilled);
    }

    void replyWithoutSenderStartsWithoutRecipient()
    {
        MailboxFixture f;
        // Left over from an earlier reply, as ReplyAddress outlives the window. A mail without a
        // From line must clear it, or the answer would go to the previous sender.
        ModPOP3::ReplyAddress = u"previous@x.jp"_qs;
        f.window->LstHead->addItem(u"Subject: x"_qs);
        // Not empty, so that an action which never ran cannot pass for a window without a
        // recipient.
        QString seenTo = u"unset"_qs;
        onReplyWindow(f.window.get(), [&](FrmHensin *w) {
            seenTo = w->EdtTo->text();
            w->BtnCancel->click();
        });
        f.window->BtnHensin->click();
        QCOMPARE(seenTo, QString());
        QCOMPARE(ModPOP3::ReplyAddress, QString());
    }

    // A reply counts as sent only if MiSousin reads exactly "0" and the program ended normally
    // with status 0. The first row is the one that meets both; the other six bring the reply
    // window back.
    void sendingProgramContract_data()
    {
        QTest::addColumn<QString>("notSent");  // what the stand-in writes as MiSousin
        QTest::addColumn<QByteArray>("end");   // how the stand-in ends
        QTest::addColumn<bool>("windowBack");
        QTest::newRow("sent") << u"0"_qs << QByteArray("exit 0") << false;
        QTest::newRow("not sent") << u"1"_qs << QByteArray("exit 0") << true;
        // The mailbox program wrote "1" before the start: an early death cannot count as sent.
        QTest::newRow("nothing written") << QString() << QByteArray("exit 0") << true;
        QTest::newRow("an unexpected value") << u"yes"_qs << QByteArray("exit 0") << true;
        QTest::newRow("0 written, then a failure status") << u"0"_qs << QByteArray("exit 3") << true;
        // The script kills its own shell with a signal, so there is no exit status at all. The "0"
        // it has already written must not count.
        QTest::newRow("0 written, then a crash") << u"0"_qs << QByteArray("kill -SEGV $$") << true;
        // SMTP.Ini becomes a folder, so the answer cannot be read. That has to count as not sent.
        QTest::newRow("SMTP.Ini made unreadable")
            << QString() << QByteArray("rm -f \"$OMBRIX_HOME/SMTP.Ini\"; mkdir \"$OMBRIX_HOME/SMTP.Ini\"") << true;
    }
    void sendingProgramContract()
    {
        QFETCH(QString, notSent);
        QFETCH(QByteArray, end);
        QFETCH(bool, windowBack);
        MailboxFixture f;
        // A stand-in for the sending program: records its arguments and data folder,
        // sleeps a little, and answers through SMTP.Ini.
        const QString script = f.env.Path(u"stand-in.sh"_qs);
        // args.txt gets three lines: the number of arguments, the first argument and the data
        // folder. The copy of SMTP.Ini shows what the file held before the script changed it. A
        // null `notSent` leaves SMTP.Ini alone. The doubled backslashes leave "\r\n" for the
        // shell's printf to turn into a line end.
        f.env.WriteFile(u"stand-in.sh"_qs,
                        "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$1\" \"$OMBRIX_HOME\" > \"$OMBRIX_HOME/args.txt\"\n"
                        "cp \"$OMBRIX_HOME/SMTP.Ini\" \"$OMBRIX_HOME/ini-at-start.txt\"\nsleep 0.3\n"
                        + (notSent.isNull() ? QByteArray() : "printf '[SMTP2]\\r\\nMiSousin=" + notSent.toLatin1()
                                                                 + "\\r\\n' > \"$OMBRIX_HOME/SMTP.Ini\"\n")
                        + end + '\n');
        QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        ModPOP3::SendingProgramOverride = script;
        f.window->LstHead->addItems({u"From: Hanako Sato <hanako@y.jp>"_qs, u"Subject: a b"_qs});
        bool hiddenMeanwhile = false;
        bool backWithText = false;
        int shownAgain = 0;
        onReplyWindow(f.window.get(), [&](FrmHensin *w) {
            w->EdtHensin->AppendText(u"私の返事\r\n"_qs);
            // 150 ms falls inside the script's sleep of 300 ms, so this sees the windows while the
            // program runs. It can fire in time only if the wait for the program keeps handling
            // events.
            QTimer::singleShot(150, w, [&, w] { hiddenMeanwhile = w->isHidden() && f.window->isHidden(); });
            w->BtnOK->click();
            if (w->isVisible()) {
                ++shownAgain;
                backWithText = w->EdtHensin->Text().contains(u"私の返事"_qs) && w->EdtToName->text() == u"\"Hanako Sato\""_qs;
                // The click on BtnHensin below does not return while the reply window is open.
                w->BtnCancel->click();
            }
        });
        f.window->BtnHensin->click();
        ModPOP3::SendingProgramOverride.clear();
        QVERIFY(hiddenMeanwhile);
        // The "1" was in the file when the script started, so it was written before the start and
        // not after the program's end.
        QVERIFY(f.env.ReadFile(u"ini-at-start.txt"_qs).contains("[SMTP2]\r\nMiSousin=1\r\n"));
        QCOMPARE(shownAgain, windowBack ? 1 : 0);
        QCOMPARE(backWithText, windowBack);
        // value() gives an empty string for a line that is missing, so a script that never ran
        // fails the comparisons below instead of crashing the test.
        const QStringList args = Codes::fromSjis(f.env.ReadFile(u"args.txt"_qs)).split(u'\n');
        QCOMPARE(args.value(0), u"1"_qs);  // one argument, no shell
        // The fixture sets no sender, so the defaults for address and name appear. Names with a
        // blank are quoted; the subject comes last and needs no quotes for the blanks in "Re: a
        // b".
        QCOMPARE(args.value(1), u"-FROM:set-FromAddress-in-POP3.Ini@example.invalid -TO:hanako@y.jp "
                                u"-FROMNAME:\"Your Name\" -TONAME:\"Hanako Sato\" -SUBJECT:Re: a b"_qs);
        // Compared as canonical paths, because the temporary folder may be reached through a
        // symbolic link.
        QCOMPARE(QDir(args.value(2)).canonicalPath(), QDir(f.env.Path(QString())).canonicalPath());
        QVERIFY(HandOff::ReadMailFile(f.env.Path(u"Mail.Tmp"_qs)).contains(u"私の返事"_qs));
        // After a reply that did not go out the section is gone.
        const IniFile ini(f.env.Path(u"SMTP.Ini"_qs));
        // With the section gone the default "none" is read, so an old "1" cannot be mistaken for
        // the result of a later reply. After a reply that was sent, the "0" stays.
        QCOMPARE(ini.ReadString(u"SMTP2"_qs, u"MiSousin"_qs, u"none"_qs, 127), windowBack ? u"none"_qs : notSent);
        QVERIFY(f.window->isVisible());  // never a program without a window
        // Holds for the rows that cancel a returned window as well: text added with AppendText is
        // not typed by the user and raises no question.
        QVERIFY(f.env.boxes.isEmpty());
    }

    // Hidden while the sending program runs, the reply window comes back after
    // a "not sent" with the typed reply and asks before it goes; a reply that
    // went out closes without a question.
    void replyWindowAsksOnlyWhileTheReplyIsUnsent_data()
    {
        QTest::addColumn<QString>("notSent");
        QTest::newRow("not sent") << u"1"_qs;
        QTest::newRow("sent") << u"0"_qs;
    }
    void replyWindowAsksOnlyWhileTheReplyIsUnsent()
    {
        QFETCH(QString, notSent);
        MailboxFixture f;
        const QString script = f.env.Path(u"stand-in.sh"_qs);
        f.env.WriteFile(u"stand-in.sh"_qs, "#!/bin/sh\nprintf '[SMTP2]\\r\\nMiSousin=" + notSent.toLatin1()
                                               + "\\r\\n' > \"$OMBRIX_HOME/SMTP.Ini\"\n");
        QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        ModPOP3::SendingProgramOverride = script;
        f.window->LstHead->addItems({u"From: 花子 <hanako@y.jp>"_qs, u"Subject: 会議"_qs});
        bool back = false, keptOnNo = false, goneOnYes = false;
        onReplyWindow(f.window.get(), [&](FrmHensin *w) {
            QVERIFY(QTest::qWaitForWindowActive(w));
            w->EdtHensin->setFocus();
            // Typed with key events, not added with AppendText, because the question depends on
            // what the user typed.
            QTest::keyClicks(w->EdtHensin, u"my reply"_qs);
            w->BtnOK->click();
            back = w->isVisible();
            if (!back)
                return;
            // Used up in order: Escape gets No and the window stays with its text, then the click
            // on Cancel gets Yes and it closes. The two equal texts expected below show that both
            // ways out ask.
            f.env.answers = {false, true};
            QTest::keyClick(w, Qt::Key_Escape);
            keptOnNo = w->isVisible() && w->EdtHensin->Text().contains(u"my reply"_qs);
            QTest::mouseClick(w->BtnCancel, Qt::LeftButton);
            goneOnYes = !w->isVisible();
        });
        f.window->BtnHensin->click();
        ModPOP3::SendingProgramOverride.clear();
        QCOMPARE(back, notSent == u"1");
        QCOMPARE(f.env.BoxTexts(), back ? QStringList(2, u"送信せずに閉じますか？"_qs) : QStringList());
        QCOMPARE(keptOnNo, back);
        QCOMPARE(goneOnYes, back);
        QVERIFY(f.window->isVisible());
    }

    void replyStaysWhenNotSentCannotBeRecorded()
    {
        MailboxFixture f;
        QVERIFY(QDir(f.env.Path(QString())).mkpath(u"SMTP.Ini/kept"_qs));  // a folder: it cannot be written
        const QString script = f.env.Path(u"stand-in.sh"_qs);
        // The script does nothing but leave a file behind, so a missing started.txt proves that it
        // was not run.
        f.env.WriteFile(u"stand-in.sh"_qs, "#!/bin/sh\ntouch \"$OMBRIX_HOME/started.txt\"\n");
        QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        ModPOP3::SendingProgramOverride = script;
        bool back = false;
        onReplyWindow(f.window.get(), [&](FrmHensin *w) {
            // MiSousin=1 has to be recorded before the program starts. If that fails, a program
            // that died early could not be told from one that sent the reply, so nothing is
            // started.
            w->BtnOK->click();
            back = w->isVisible();
            w->BtnCancel->click();
        });
        f.window->BtnHensin->click();
        ModPOP3::SendingProgramOverride.clear();
        QVERIFY(back);
        QVERIFY(!f.env.FileExists(u"started.txt"_qs));
        QCOMPARE(f.env.boxes.size(), 1);
        QVERIFY(f.env.boxes[0].text.contains(u"SMTP.Ini"_qs));
    }

    // On a full disk Mail.Tmp cannot be written: the sending program is not
    // started, the reply stays on screen, and the last Mail.Tmp is kept whole.
    void fullDiskKeepsTheReplyAndStartsNothing()
    {
        MailboxFixture f;
        const QString script = f.env.Path(u"stand-in.sh"_qs);
        f.env.WriteFile(u"stand-in.sh"_qs, "#!/bin/sh\n: > \"$OMBRIX_HOME/started\"\n");
        QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        ModPOP3::SendingProgramOverride = script;
        // Stands for the reply written last. It must survive byte for byte, so a failed write may
        // not empty or shorten the file first.
        const QByteArray previous = Sjis(u"X-Mailer2: x\r\n\r\n前の返信\r\n"_qs);
        f.env.WriteFile(u"Mail.Tmp"_qs, previous);
        bool back = false;
        onReplyWindow(f.window.get(), [&](FrmHensin *w) {
            w->EdtHensin->AppendText(u"私の返事\r\n"_qs);
            {
                // The limit covers only the click on OK. It ends with this block, so the cancel
                // and the rest of the test can write files again.
                FileSizeLimit full(16);
                w->BtnOK->click();
            }
            back = w->isVisible() && w->EdtHensin->Text().contains(u"私の返事"_qs);
            w->BtnCancel->click();
        });
        f.window->BtnHensin->click();
        ModPOP3::SendingProgramOverride.clear();
        QVERIFY(back);
        QVERIFY(!f.env.FileExists(u"started"_qs));
        QCOMPARE(f.env.ReadFile(u"Mail.Tmp"_qs), previous);
        QCOMPARE(f.env.boxes.size(), 1);
        QVERIFY(f.env.boxes[0].text.startsWith(f.env.Path(u"Mail.Tmp"_qs) + u" に書けません: "_qs));
    }

    void sendingProgramThatCannotStart()
    {
        MailboxFixture f;
        // No file has this name, so the start itself fails and there is neither an exit status nor
        // an answer in SMTP.Ini. The user gets one message and the reply window comes back.
        ModPOP3::SendingProgramOverride = f.env.Path(u"no-such-program"_qs);
        bool back = false;
        onReplyWindow(f.window.get(), [&](FrmHensin *w) {
            w->BtnOK->click();
            back = w->isVisible();
            w->BtnCancel->click();
        });
        f.window->BtnHensin->click();
        ModPOP3::SendingProgramOverride.clear();
        QVERIFY(back);
        QCOMPARE(f.env.boxes.size(), 1);
        QVERIFY(f.env.boxes[0].text.startsWith(u"送信プログラムを起動出来ません"_qs));
    }
};

// The class is defined in a .cpp file, so its moc output is included here at the end, where the
// full definition is known.
QTEST_MAIN(TestReply)
#include "tst_reply.moc"
