// The whole round through both real programs and both real servers: a Japanese
// mail in Dovecot's Maildir is fetched and answered, and the real sending
// program, as a process of its own, sends the reply to aiosmtpd.
#include "CharsetMails.h"
#include "DovecotServer.h"
#include "FrmHensin.h"
#include "IniFile.h"
#include "JapaneseMails.h"
#include "MailboxFixture.h"
#include "MimeMails.h"
#include "SmtpSink.h"

#include <QApplication>
#include <QInputMethodEvent>
#include <QJsonArray>
#include <QJsonObject>
#include <QTest>
#include <QTimer>

class TestRoundTrip : public QObject {
    Q_OBJECT
private:
    // Fetches the one mail of Dovecot's Maildir, answers it, and lets the real
    // sending program send the reply to aiosmtpd; `read` gets what a standard
    // mail reader shows of it. `typed` goes at the end of the reply, or, with
    // `atCaret`, where the reply window put the caret, as an input method types it.
    void replyThroughBothPrograms(const QByteArray &maildirMail, QJsonObject *read, QJsonObject *envelope,
                                  QString *fetchedBody, const QString &typed = u"お返事です。\r\n"_qs,
                                  bool atCaret = false, QByteArray *raw = nullptr)
    {
        DovecotServer dovecot;
        QVERIFY2(dovecot.StartError().isEmpty(), qPrintable(dovecot.StartError()));
        SmtpSink sink;
        QVERIFY2(sink.StartError().isEmpty(), qPrintable(sink.StartError()));
        dovecot.AddMail(u"1.a"_qs, maildirMail);
        MailboxFixture f("[POP3]\r\nFromAddress=taro@example.jp\r\nFromName=Taro Yamada\r\nTimeout=20\r\n");
        f.env.WriteFile(u"SMTP.Ini"_qs, "[SMTP]\r\nServer=" + sink.HostText().toLatin1() + "\r\nHello=roundtrip\r\n"
                                        "MessageID=@example.jp\r\nTimeout=20\r\n");
        f.env.WriteFile(u"Sig.Txt"_qs, Sjis(u"--\r\n山田 太郎\r\n"_qs));
        // The sending program's one question is answered Yes, without a person.
        qputenv("OMBRIX_PROMPT_ANSWERS", "yes");

        f.Login(dovecot.HostText(), DovecotServer::User, DovecotServer::Password);
        f.window->BtnMail->click();
        f.window->LstMail->setCurrentRow(1);
        f.window->BtnGetHead->click();
        *fetchedBody = f.Body();

        int shownAgain = 0;
        QTimer::singleShot(0, f.window.get(), [&] {
            FrmHensin *reply = f.window->findChild<FrmHensin *>();
            QVERIFY(reply);
            if (atCaret) {
                QInputMethodEvent committed;
                committed.setCommitString(typed);
                QApplication::sendEvent(reply->EdtHensin, &committed);
                QTest::keyClick(reply->EdtHensin, Qt::Key_Return);
            } else {
                reply->EdtHensin->AppendText(typed);
            }
            reply->BtnOK->click();  // runs the real sending program and waits for its end
            if (reply->isVisible()) {
                ++shownAgain;
                reply->BtnCancel->click();
            }
        });
        f.window->BtnHensin->click();
        qunsetenv("OMBRIX_PROMPT_ANSWERS");

        QCOMPARE(shownAgain, 0);
        QCOMPARE(IniFile(f.env.Path(u"SMTP.Ini"_qs)).ReadString(u"SMTP2"_qs, u"MiSousin"_qs, QString(), 127), u"0"_qs);
        QVERIFY(sink.WaitForMail(1));
        *read = sink.Read(1);
        *envelope = sink.Envelope(1);
        if (raw)
            *raw = sink.Raw(1);
    }

private slots:
    void fetchReplySend()
    {
        QJsonObject mail, envelope;
        QString fetched;
        replyThroughBothPrograms(MailA, &mail, &envelope, &fetched);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(fetched.contains(u"こんにちは"_qs));
        QCOMPARE(mail[u"Subject"_qs].toString(), u"Re: こんにちは"_qs);
        QCOMPARE(mail[u"In-Reply-To"_qs].toString(), u"<a1@example.jp>"_qs);
        QCOMPARE(mail[u"References"_qs].toString(), u"<a1@example.jp>"_qs);
        // The name travels quoted through the argument text; the quotes are not part of it.
        QCOMPARE(mail[u"From"_qs].toString(), u"Taro Yamada <taro@example.jp>"_qs);
        QCOMPARE(mail[u"To"_qs].toString(), u"list@example.jp"_qs);  // the Reply-To address
        const QString body = mail[u"body"_qs].toString();
        QVERIFY2(body.contains(u"「<a1@example.jp>」で\r\n"_qs), qPrintable(body));
        // The mail's own text is quoted, the answer's "." end line is not.
        QVERIFY(body.contains(u"\r\n>\r\n>こんにちは\r\n>.starts with a dot\r\nお返事です。\r\n"_qs));
        QVERIFY(body.endsWith(u"お返事です。\r\n\r\n--\r\n山田 太郎\r\n"_qs));
        QCOMPARE(envelope[u"rcpt_tos"_qs].toArray().first().toString(), u"list@example.jp"_qs);
    }

    void replyToABase64MailQuotesItsText()
    {
        QJsonObject mail, envelope;
        QString fetched;
        replyThroughBothPrograms(MimeUtf8Base64, &mail, &envelope, &fetched);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(mail[u"Subject"_qs].toString(), u"Re: こんにちは"_qs);
        QCOMPARE(mail[u"To"_qs].toString(), u"山田 <yamada@example.jp>"_qs);
        const QString body = mail[u"body"_qs].toString();
        QVERIFY2(body.contains(u"\r\n>\r\n>こんにちは、世界。\r\n>本文です。\r\nお返事です。\r\n"_qs), qPrintable(body));
        QVERIFY(!body.contains(u"44GT44KT"_qs));
        QVERIFY(body.endsWith(u"お返事です。\r\n\r\n--\r\n山田 太郎\r\n"_qs));
    }

    // What the user types as soon as the reply window opens is the first line
    // of the body, and the header lines of the reply stay header lines.
    void replyTypedAtTheCaretArrivesInTheBody()
    {
        QJsonObject mail, envelope;
        QString fetched;
        QByteArray raw;
        replyThroughBothPrograms(MailA, &mail, &envelope, &fetched, u"火曜でお願いします。"_qs, true, &raw);
        if (QTest::currentTestFailed())
            return;
        const QString body = mail[u"body"_qs].toString();
        QVERIFY2(body.startsWith(u"火曜でお願いします。\r\n「Sun, 20 Dec 2026 10:00:00 +0900」頃に\r\n"_qs), qPrintable(body));
        QVERIFY2(!body.contains(u"\r\n>.\r\n"_qs), qPrintable(body));
        QVERIFY(body.endsWith(u">こんにちは\r\n>.starts with a dot\r\n\r\n--\r\n山田 太郎\r\n"_qs));
        QCOMPARE(mail[u"In-Reply-To"_qs].toString(), u"<a1@example.jp>"_qs);
        QCOMPARE(mail[u"References"_qs].toString(), u"<a1@example.jp>"_qs);
        QVERIFY(!raw.left(raw.indexOf("\r\n\r\n")).contains('\x1b'));  // no ISO-2022-JP text in the header
    }

    void replyTypedWithCharactersJisLacksArrivesWhole()
    {
        QJsonObject mail, envelope;
        QString fetched;
        replyThroughBothPrograms(MimeUtf8Base64, &mail, &envelope, &fetched, u"𠮷野家で😀 Café\r\n"_qs);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(mail[u"Subject"_qs].toString(), u"Re: こんにちは"_qs);
        QCOMPARE(mail[u"In-Reply-To"_qs].toString(), u"<u1@example.jp>"_qs);  // the reply's own header lines stay header lines
        QCOMPARE(mail[u"X-Mailer2"_qs].toString(), u"Ombrix POP3 Rev."_qs + QString::number(OMBRIX_REVISION));
        const QString body = mail[u"body"_qs].toString();
        QVERIFY2(body.startsWith(u"「Sun, 20 Dec 2026 10:00:00 +0900」頃に\r\n"_qs), qPrintable(body));
        QVERIFY(body.contains(u">こんにちは、世界。\r\n"_qs));
        QVERIFY(body.endsWith(u"𠮷野家で😀 Café\r\n\r\n--\r\n山田 太郎\r\n"_qs));
    }

    // Subject, name and quoted text outside Shift_JIS reach the sent mail whole.
    void replyToAMailInCharactersShiftJisLacksKeepsThem_data()
    {
        QTest::addColumn<QByteArray>("mail");
        QTest::newRow("raw 8-bit UTF-8") << CharsetReplyEightBit;
        QTest::newRow("encoded-words") << CharsetReplyWords;
    }
    void replyToAMailInCharactersShiftJisLacksKeepsThem()
    {
        QFETCH(QByteArray, mail);
        QJsonObject sent, envelope;
        QString fetched;
        replyThroughBothPrograms(mail, &sent, &envelope, &fetched);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(sent[u"Subject"_qs].toString(), u"Re: 안녕 😀 Zażółć"_qs);
        QCOMPARE(sent[u"To"_qs].toString(), u"Zażółć 안녕 <z@example.pl>"_qs);
        const QString body = sent[u"body"_qs].toString();
        QVERIFY2(body.contains(u"「Zażółć 안녕 <z@example.pl>」氏 Wrote ・・・\r\n"_qs), qPrintable(body));
        QVERIFY2(body.contains(u"\r\n>\r\n>안녕 Привет Zażółć 😀 Café ¡\r\nお返事です。\r\n"_qs), qPrintable(body));
        QVERIFY(body.endsWith(u"お返事です。\r\n\r\n--\r\n山田 太郎\r\n"_qs));
        QCOMPARE(envelope[u"rcpt_tos"_qs].toArray().first().toString(), u"z@example.pl"_qs);
    }
};

QTEST_MAIN(TestRoundTrip)
#include "tst_roundtrip.moc"
