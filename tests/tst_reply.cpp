// The reply builder, the reply window and the hand-off to the sending program.
#include "FrmHensin.h"
#include "HandOff.h"
#include "IniFile.h"
#include "MailboxFixture.h"
#include "ReplyBuilder.h"

#include "Codes.h"
#include "EventWait.h"
#include "FrmSMTP.h"

#include <QDir>

#include <QFile>
#include <QTest>
#include <QTimer>

namespace {

// Runs `action` on the reply window once the reply button has opened it.
void onReplyWindow(FrmPOP3 *main, std::function<void(FrmHensin *)> action)
{
    QTimer::singleShot(0, main, [main, action] {
        for (FrmHensin *w : main->findChildren<FrmHensin *>())
            if (w->isVisible())
                return action(w);
        QFAIL("no reply window");
    });
}

const QString Head = u"X-Mailer2: Ombrix POP3 Rev.%1\r\n"_qs.arg(OMBRIX_REVISION);

} // namespace

class TestReply : public QObject {
    Q_OBJECT
private slots:
    void buildReply_data()
    {
        QTest::addColumn<QStringList>("headers");
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("references");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QString>("toName");
        QTest::addColumn<QString>("subject");
        QTest::addColumn<QString>("text");
        QTest::newRow("From and Reply-To")
            << QStringList{u"From: \"Taro\" <taro@x.jp>"_qs, u"Reply-To: List <list@x.jp>"_qs, u"Subject: Hello"_qs,
                           u"Date: Wed, 3 Mar 1999"_qs}
            << u"+OK\r\nFrom: taro@x.jp\r\n\r\nbody line\r\n.\r\n"_qs << QString()
            << u"list@x.jp"_qs << u"List"_qs << u"Re: Hello"_qs
            << Head + u"In-Reply-To: \r\n\r\n\r\n「Wed, 3 Mar 1999」頃に\r\n「」で\r\n「\"Taro\" <taro@x.jp>」氏 Wrote ・・・\r\n\r\n"
                      u">\r\n>body line\r\n>.\r\n>\r\n"_qs;
        QTest::newRow("References and Message-ID")
            << QStringList{u"Message-ID: <m2@x.jp>"_qs, u"Subject: Re: Hi"_qs} << u"no empty line"_qs
            << u"References: <m1@x.jp>"_qs << QString() << QString() << u"Re: Hi"_qs
            << Head + u"In-Reply-To: <m2@x.jp>\r\nReferences: <m1@x.jp>\r\n    <m2@x.jp>\r\n\r\n「」頃に\r\n「<m2@x.jp>」で\r\n"
                      u"「」氏 Wrote ・・・\r\n\r\n"_qs;
        QTest::newRow("Message-ID without References")
            << QStringList{u"message-id: <m2@x.jp>"_qs, u"subject: RE: Hi"_qs} << QString() << QString()
            << QString() << QString() << u"Re: RE: Hi"_qs
            << Head + u"In-Reply-To: <m2@x.jp>\r\nReferences: <m2@x.jp>\r\n\r\n「」頃に\r\n「<m2@x.jp>」で\r\n「」氏 Wrote ・・・\r\n\r\n>\r\n"_qs;
        QTest::newRow("Re without its blank gets another")
            << QStringList{u"Subject: Re:Hi"_qs} << QString() << QString() << QString() << QString() << u"Re: Re:Hi"_qs
            << Head + u"In-Reply-To: \r\n\r\n\r\n「」頃に\r\n「」で\r\n「」氏 Wrote ・・・\r\n\r\n>\r\n"_qs;
    }
    void buildReply()
    {
        QFETCH(QStringList, headers);
        QFETCH(QString, body);
        QFETCH(QString, references);
        const Reply r = BuildReply(headers, body, references, OMBRIX_REVISION);
        QTEST(r.to, "to");
        QTEST(r.toName, "toName");
        QTEST(r.subject, "subject");
        QTEST(r.text, "text");
    }

    void secondReplyNamesTheMailTwice()
    {
        QString references;
        const QStringList headers{u"Message-ID: <m@x.jp>"_qs};
        BuildReply(headers, QString(), references, 1);
        const Reply second = BuildReply(headers, QString(), references, 1);
        QVERIFY(second.text.contains(u"References: <m@x.jp>\r\n    <m@x.jp>\r\n"_qs));
    }

    void argumentTextReadBack_data()
    {
        QTest::addColumn<QStringList>("written");  // from, to, from name, to name, subject
        QTest::addColumn<QStringList>("read");     // CmbTo, EdtBcc, EdtFromName, EdtToName, EdtSubject
        QTest::newRow("names with blanks, quoted")
            << QStringList{u"me@x.jp"_qs, u"you@y.jp"_qs, u"\"Taro Yamada\""_qs, u"\"山田 花子\""_qs, u"Re: 会議 の件"_qs}
            << QStringList{u"you@y.jp"_qs, u"me@x.jp"_qs, u"\"Taro Yamada\""_qs, u"\"山田 花子\""_qs, u"Re: 会議 の件"_qs};
        QTest::newRow("subject with keys in it")
            << QStringList{u"me@x.jp"_qs, u"you@y.jp"_qs, QString(), QString(), u"a -TO:x@z.jp b"_qs}
            << QStringList{u"you@y.jp"_qs, u"me@x.jp"_qs, QString(), QString(), u"a -TO:x@z.jp b"_qs};
        QTest::newRow("key inside a name is taken from there")
            << QStringList{u"me@x.jp"_qs, u"you@y.jp"_qs, QString(), u"\"A -SUBJECT:B\""_qs, u"real"_qs}
            << QStringList{u"you@y.jp"_qs, u"me@x.jp"_qs, QString(), u"\"A -SUBJECT:B\""_qs, u"B\" -SUBJECT:real"_qs};
        QTest::newRow("empty addresses")
            << QStringList{QString(), QString(), QString(), QString(), u"(none)"_qs}
            << QStringList{QString(), QString(), QString(), QString(), u"(none)"_qs};
    }
    void argumentTextReadBack()
    {
        QFETCH(QStringList, written);
        QFETCH(QStringList, read);
        TestEnvironment env;
        FrmSMTP w;
        w.Tim->stop();
        QVERIFY(w.SetFromAndTo(HandOff::ArgumentText(written[0], written[1], written[2], written[3], written[4])));
        QCOMPARE((QStringList{w.CmbTo->currentText(), w.EdtBcc->text(), w.EdtFromName->text(), w.EdtToName->text(),
                              w.EdtSubject->text()}),
                 read);
    }

    void missingKeysEndTheProgram_data()
    {
        QTest::addColumn<QString>("arguments");
        QTest::newRow("no -FROM:") << u"-TO:you@y.jp -SUBJECT:x"_qs;
        QTest::newRow("no -TO:") << u"-FROM:me@x.jp -TONAME:\"a\""_qs;
    }
    void missingKeysEndTheProgram()
    {
        QFETCH(QString, arguments);
        TestEnvironment env;
        FrmSMTP w;
        w.Tim->stop();
        QVERIFY(!w.SetFromAndTo(arguments));
        QCOMPARE(env.BoxTexts(), QStringList{u"引数が足りません"_qs});
        QCOMPARE(env.endRequests, 1);
    }

    void mailFileRoundTrip()
    {
        TestEnvironment env;
        HandOff::WriteMailFile(env.Path(u"Mail.Tmp"_qs), u"X-Mailer2: a\r\n\r\n本文\r\n>引用"_qs, u"--\r\n署名"_qs);
        QCOMPARE(env.ReadFile(u"Mail.Tmp"_qs), Sjis(u"X-Mailer2: a\r\n\r\n本文\r\n>引用\r\n--\r\n署名\r\n"_qs));
        QCOMPARE(HandOff::ReadMailFile(env.Path(u"Mail.Tmp"_qs)), u"X-Mailer2: a\r\n\r\n本文\r\n>引用\r\n--\r\n署名"_qs);
    }

    void replyWindowFromTheMailOnScreen()
    {
        MailboxFixture f("[POP3]\r\nFromAddress=me@x.jp\r\nFromName=Taro Yamada\r\n");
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
        QVERIFY(seenText.endsWith(u">\r\n>こんにちは\r\n>.\r\n>\r\n"_qs));
        QVERIFY(mainHidden);
        QVERIFY(f.window->isVisible());
        QVERIFY(!f.env.FileExists(u"Cc.Txt"_qs));  // the cancelled reply takes Cc.Txt away
    }

    void replyWithoutSenderStartsWithoutRecipient()
    {
        MailboxFixture f;
        ModPOP3::ReplyAddress = u"previous@x.jp"_qs;
        f.window->LstHead->addItem(u"Subject: x"_qs);
        QString seenTo = u"unset"_qs;
        onReplyWindow(f.window.get(), [&](FrmHensin *w) {
            seenTo = w->EdtTo->text();
            w->BtnCancel->click();
        });
        f.window->BtnHensin->click();
        QCOMPARE(seenTo, QString());
        QCOMPARE(ModPOP3::ReplyAddress, QString());
    }

    void sendingProgramContract_data()
    {
        QTest::addColumn<QString>("notSent");  // what the stand-in writes as MiSousin
        QTest::addColumn<bool>("windowBack");
        QTest::newRow("sent") << u"0"_qs << false;
        QTest::newRow("not sent") << u"1"_qs << true;
        QTest::newRow("nothing written") << QString() << false;
    }
    void sendingProgramContract()
    {
        QFETCH(QString, notSent);
        QFETCH(bool, windowBack);
        MailboxFixture f;
        // A stand-in for the sending program: records its arguments and data folder,
        // sleeps a little, and answers through SMTP.Ini.
        const QString script = f.env.Path(u"stand-in.sh"_qs);
        f.env.WriteFile(u"stand-in.sh"_qs,
                        "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$1\" \"$OMBRIX_HOME\" > \"$OMBRIX_HOME/args.txt\"\nsleep 0.3\n"
                        + (notSent.isNull() ? QByteArray() : "printf '[SMTP2]\\r\\nMiSousin=" + notSent.toLatin1()
                                                                 + "\\r\\n' > \"$OMBRIX_HOME/SMTP.Ini\"\n"));
        QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        ModPOP3::SendingProgramOverride = script;
        f.window->LstHead->addItems({u"From: Hanako Sato <hanako@y.jp>"_qs, u"Subject: a b"_qs});
        bool hiddenMeanwhile = false;
        bool backWithText = false;
        int shownAgain = 0;
        onReplyWindow(f.window.get(), [&](FrmHensin *w) {
            w->EdtHensin->AppendText(u"私の返事\r\n"_qs);
            QTimer::singleShot(150, w, [&, w] { hiddenMeanwhile = w->isHidden() && f.window->isHidden(); });
            w->BtnOK->click();
            if (w->isVisible()) {
                ++shownAgain;
                backWithText = w->EdtHensin->Text().contains(u"私の返事"_qs) && w->EdtToName->text() == u"\"Hanako Sato\""_qs;
                w->BtnCancel->click();
            }
        });
        f.window->BtnHensin->click();
        ModPOP3::SendingProgramOverride.clear();
        QVERIFY(hiddenMeanwhile);
        QCOMPARE(shownAgain, windowBack ? 1 : 0);
        QCOMPARE(backWithText, windowBack);
        const QStringList args = Codes::fromSjis(f.env.ReadFile(u"args.txt"_qs)).split(u'\n');
        QCOMPARE(args.value(0), u"1"_qs);  // one argument, no shell
        QCOMPARE(args.value(1), u"-FROM:set-FromAddress-in-POP3.Ini@example.invalid -TO:hanako@y.jp "
                                u"-FROMNAME:\"Your Name\" -TONAME:\"Hanako Sato\" -SUBJECT:Re: a b"_qs);
        QCOMPARE(QDir(args.value(2)).canonicalPath(), QDir(f.env.Path(QString())).canonicalPath());
        QVERIFY(HandOff::ReadMailFile(f.env.Path(u"Mail.Tmp"_qs)).contains(u"私の返事"_qs));
        // After a "1" the section is gone.
        const IniFile ini(f.env.Path(u"SMTP.Ini"_qs));
        QCOMPARE(ini.ReadString(u"SMTP2"_qs, u"MiSousin"_qs, u"none"_qs, 127), windowBack ? u"none"_qs : (notSent.isNull() ? u"none"_qs : notSent));
    }

    void sendingProgramThatCannotStart()
    {
        MailboxFixture f;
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

QTEST_MAIN(TestReply)
#include "tst_reply.moc"
