// The sending program against a real SMTP server, read back by a standard mail reader.
#include "SendingFixture.h"
#include "SmtpSink.h"

#include <QJsonArray>
#include <QTest>

// Every test starts a sink of its own, so the first mail is number 1. The sink comes before the
// window because its address goes into the settings. Then the boxes are filled, BtnSend is
// clicked, and the status is checked before the mail is read back, so a failed sending shows up as
// a wrong status and not as a mail that never came.
class TestSmtpAiosmtpd : public QObject {
    Q_OBJECT
private slots:
    void japaneseMailReadsAsTyped()
    {
        SmtpSink sink;
        QVERIFY2(sink.StartError().isEmpty(), qPrintable(sink.StartError()));
        // The second argument is the signature; the expected body below ends with it, the blank
        // after the two dashes included.
        SendingFixture f("Server=" + sink.HostText().toLatin1() + "\r\nMessageID=@example.jp\r\n",
                         "-- \r\n山田 太郎\r\n");
        f.window->CmbTo->setEditText(u"hanako@example.jp"_qs);
        f.window->EdtToName->setText(u"山田 花子"_qs);
        f.window->EdtBcc->setText(u"taro@example.jp"_qs);
        f.window->EdtFromName->setText(u"山田 太郎"_qs);
        f.window->EdtCc->setText(u"jiro@example.jp"_qs);
        f.window->EdtCcName->setText(u"次郎"_qs);
        f.window->EdtSubject->setText(u"[ml:12] Re: 会議のお知らせ"_qs);
        // Half-width katakana, a circled digit, a line that begins with ".".
        f.window->EdtBun->SetText(u"ｶﾀｶﾅとﾊﾟﾝです。\r\n① 議題\r\n.は行頭の点\r\n最後の行"_qs);
        // The status is read straight after the click, so the sending has to be over when click()
        // returns.
        f.window->BtnSend->click();
        QCOMPARE(f.window->Status(), u"送信完了"_qs);
        QVERIFY(sink.WaitForMail(1));
        const QJsonObject mail = sink.Read(1);
        QCOMPARE(mail[u"To"_qs].toString(), u"山田 花子 <hanako@example.jp>"_qs);
        QCOMPARE(mail[u"From"_qs].toString(), u"山田 太郎 <taro@example.jp>"_qs);
        QCOMPARE(mail[u"Cc"_qs].toString(), u"次郎 <jiro@example.jp>"_qs);
        // The list number and the "Re:" typed in front are expected to be gone.
        QCOMPARE(mail[u"Subject"_qs].toString(), u"会議のお知らせ"_qs);
        // Half-width kana arrive widened, and ﾊﾟ, two characters as typed, becomes the single パ. A
        // leading "." is doubled on an SMTP connection and made single again by the server, so a
        // missing doubling would lose it here. The typed text has no line end after its last line;
        // one is expected before the signature.
        QCOMPARE(mail[u"body"_qs].toString(),
                 u"カタカナとパンです。\r\n① 議題\r\n.は行頭の点\r\n最後の行\r\n-- \r\n山田 太郎\r\n"_qs);
        QVERIFY(!mail[u"eight_bit"_qs].toBool());
        QCOMPARE(mail[u"bare_line_ends"_qs].toInt(), 0);
        // The MessageID setting supplies the part from the "@" on; the closing bracket shows that
        // nothing follows it.
        QVERIFY(mail[u"Message-ID"_qs].toString().endsWith(u"@example.jp>"_qs));
        const QJsonObject envelope = sink.Envelope(1);
        QCOMPARE(envelope[u"mail_from"_qs].toString(), u"taro@example.jp"_qs);
        QCOMPARE(envelope[u"rcpt_tos"_qs].toArray().size(), 2);
        QCOMPARE(envelope[u"helo"_qs].toString(), u"myhost"_qs);
    }

    // The test picks the boxes by index, 0 for To up to 5 for Subject, so a new column inside the
    // list means changing headersReadAsTyped too. An empty QString in the expected list stands for
    // a header that is empty or absent.
    void headersReadAsTyped_data()
    {
        QTest::addColumn<QStringList>("boxes");     // To, To name, Cc, Cc name, From name, Subject
        QTest::addColumn<QByteArray>("nini");       // NiniHead.Txt; empty: none
        QTest::addColumn<QStringList>("expected");  // To, Cc, From, Subject, Organization as the reader shows them
        QTest::newRow("IBM extensions in names and subject")
            << QStringList{u"hanako@example.jp"_qs, u"髙橋 德"_qs, QString(), QString(), u"山﨑"_qs, u"ⅰ章の＂引用＂"_qs}
            << QByteArray()
            << QStringList{u"髙橋 德 <hanako@example.jp>"_qs, QString(), u"山﨑 <taro@example.jp>"_qs, u"ⅰ章の＂引用＂"_qs, QString()};
        // The name box wins over a name typed with the address, whether in front of <...> or in
        // parentheses behind it: Hanako gives way to 花子, Jiro to 次郎.
        QTest::newRow("address box holding a name, with a name given")
            << QStringList{u"Hanako <hanako@example.jp>"_qs, u"花子"_qs, u"jiro@example.jp (Jiro)"_qs, u"次郎"_qs, QString(), u"s"_qs}
            << QByteArray()
            << QStringList{u"花子 <hanako@example.jp>"_qs, u"次郎 <jiro@example.jp>"_qs, u"taro@example.jp"_qs, u"s"_qs, QString()};
        // With the name boxes empty, the name typed in the address box is kept. The quotes around
        // 次郎 are only header syntax, and the reader drops them.
        QTest::newRow("Japanese phrase typed in the address boxes")
            << QStringList{u"山田 花子 <hanako@example.jp>"_qs, QString(), u"\"次郎\" <jiro@example.jp>"_qs, QString(), QString(), u"s"_qs}
            << QByteArray()
            << QStringList{u"山田 花子 <hanako@example.jp>"_qs, u"次郎 <jiro@example.jp>"_qs, u"taro@example.jp"_qs, u"s"_qs, QString()};
        // An empty line ends the headers of a mail, so one copied from the file would push X-Note
        // into the body. One line is empty and another holds only blanks.
        QTest::newRow("NiniHead.Txt with blank lines and Japanese")
            << QStringList{u"hanako@example.jp"_qs, QString(), QString(), QString(), QString(), u"s"_qs}
            << Sjis(u"Organization: 株式会社 例 (Example)\r\n\r\nX-Note: ok\r\n   \r\n"_qs)
            << QStringList{u"hanako@example.jp"_qs, QString(), u"taro@example.jp"_qs, u"s"_qs, u"株式会社 例 (Example)"_qs};
    }
    void headersReadAsTyped()
    {
        QFETCH(QStringList, boxes);
        QFETCH(QByteArray, nini);
        QFETCH(QStringList, expected);
        SmtpSink sink;
        QVERIFY2(sink.StartError().isEmpty(), qPrintable(sink.StartError()));
        SendingFixture f("Server=" + sink.HostText().toLatin1() + "\r\n");
        // The file has to be there before the click; for rows without it, none is written.
        if (!nini.isEmpty())
            f.env.WriteFile(u"NiniHead.Txt"_qs, nini);
        f.Fill(boxes[0], u"taro@example.jp"_qs, boxes[5], u"本文"_qs);
        f.window->EdtToName->setText(boxes[1]);
        f.window->EdtCc->setText(boxes[2]);
        f.window->EdtCcName->setText(boxes[3]);
        f.window->EdtFromName->setText(boxes[4]);
        f.window->BtnSend->click();
        QCOMPARE(f.window->Status(), u"送信完了"_qs);
        QVERIFY(sink.WaitForMail(1));
        const QJsonObject mail = sink.Read(1);
        // The extra parentheses keep the macro from splitting the list at its commas. toString()
        // gives an empty string for a header the mail does not have, which equals the empty
        // QString in the row.
        QCOMPARE((QStringList{mail[u"To"_qs].toString(), mail[u"Cc"_qs].toString(), mail[u"From"_qs].toString(),
                              mail[u"Subject"_qs].toString(), mail[u"Organization"_qs].toString()}),
                 expected);
        QVERIFY(!mail[u"eight_bit"_qs].toBool());
        QCOMPARE(mail[u"body"_qs].toString(), u"本文\r\n--\r\nTaro\r\n"_qs);  // no header line ran into the body
        // The envelope takes the bare address even where the box held a name with it.
        QCOMPARE(sink.Envelope(1)[u"rcpt_tos"_qs].toArray().first().toString(), u"hanako@example.jp"_qs);
    }

    // One refused recipient among several does not stop the mail: it goes to the others, and the
    // status names the refused one. refusedRecipientLosesNothing covers the case where nobody is
    // left.
    void longSubjectAndRefusedCopy()
    {
        SmtpSink sink;
        QVERIFY2(sink.StartError().isEmpty(), qPrintable(sink.StartError()));
        SendingFixture f("Server=" + sink.HostText().toLatin1() + "\r\nBcc=refuse@example.jp\r\n");
        QString subject;
        // Runs from あ through 80 hiragana and starts over, so it stays among characters that
        // ISO-2022-JP has. 300 of them do not fit on one header line, so the reader has to join
        // the parts again without a gap or a lost character.
        for (int i = 0; i < 300; ++i)
            subject += QChar(u'あ' + i % 80);
        f.Fill(u"hanako@example.jp"_qs, u"taro@example.jp"_qs, subject, u"本文"_qs);
        f.window->BtnSend->click();
        QCOMPARE(f.window->Status(), u"送信完了 (拒否された宛先: refuse@example.jp)"_qs);
        QVERIFY(sink.WaitForMail(1));
        QCOMPARE(sink.Read(1)[u"Subject"_qs].toString(), subject);
        QCOMPARE(sink.Envelope(1)[u"rcpt_tos"_qs].toArray().size(), 1);
    }

    // An empty refused column means a JIS mail, which is compared byte for byte with wireBody; the
    // UTF-8 rows leave wireBody empty because it is not looked at for them.
    void charactersJisCannotCarryGoOutInUtf8_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("subject");
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("refused");  // the characters the confirmation names; empty: JIS as always
        QTest::addColumn<QByteArray>("wireBody");  // for JIS mail: the body as it goes out
        // Each character is named once, although 𠮷 and é occur in all three texts. The half-width
        // kana of the body are not named: they are widened, not refused.
        QTest::newRow("𠮷, an emoji and Café everywhere")
            << u"Café 𠮷田"_qs << u"𠮷野家 😀 Café"_qs << u"𠮷野家で😀\r\nCafé の ｶﾀｶﾅ"_qs << u"é 𠮷 😀"_qs << QByteArray();
        QTest::newRow("a no-break space in the body")
            << u"山田"_qs << u"件名"_qs << u"距離は10\u00A0kmです"_qs << u"\u00A0"_qs << QByteArray();
        // The name and subject would fit in JIS, but one character in the body moves the whole
        // mail to UTF-8, encoded-words in the headers included.
        QTest::newRow("only the body holds an emoji")
            << u"山田"_qs << u"件名"_qs << u"よろしく😀"_qs << u"😀"_qs << QByteArray();
        QTest::newRow("JIS text with NEC characters stays ISO-2022-JP byte for byte")
            << u"山田"_qs << u"件名①"_qs << u"山田です①"_qs << QString()
            << QByteArray("\x1b$B;3ED$G$9-!\x1b(B\r\n--\r\nTaro\r\n");
    }
    void charactersJisCannotCarryGoOutInUtf8()
    {
        QFETCH(QString, name);
        QFETCH(QString, subject);
        QFETCH(QString, body);
        QFETCH(QString, refused);
        QFETCH(QByteArray, wireBody);
        SmtpSink sink;
        QVERIFY2(sink.StartError().isEmpty(), qPrintable(sink.StartError()));
        SendingFixture f("Server=" + sink.HostText().toLatin1() + "\r\n");
        f.Fill(u"hanako@example.jp"_qs, u"taro@example.jp"_qs, subject, body);
        f.window->EdtToName->setText(name);
        f.window->BtnSend->click();
        QCOMPARE(f.window->Status(), u"送信完了"_qs);
        // The notice about UTF-8 is part of the usual confirmation, not a second question.
        QCOMPARE(f.env.boxes.size(), 1);
        const QString confirmation = f.env.boxes[0].text;
        if (refused.isEmpty())
            QCOMPARE(confirmation, u"この内容で送信します "_qs);
        else
            QCOMPARE(confirmation, u"この内容で送信します \r\n\r\nISO-2022-JP で送れない文字「"_qs + refused
                                       + u"」があるので、UTF-8 で送信します"_qs);
        QVERIFY(sink.WaitForMail(1));
        const QJsonObject mail = sink.Read(1);
        QCOMPARE(mail[u"To"_qs].toString(), name + u" <hanako@example.jp>"_qs);
        QCOMPARE(mail[u"Subject"_qs].toString(), subject);
        QString typed = body;
        typed.replace(u"ｶﾀｶﾅ"_qs, u"カタカナ"_qs);  // half-width kana are widened in every mail
        QCOMPARE(mail[u"body"_qs].toString(), typed + u"\r\n--\r\nTaro\r\n"_qs);
        QVERIFY(!mail[u"eight_bit"_qs].toBool());
        const QByteArray raw = sink.Raw(1);
        // The first empty line ends the headers; the 4 skips its two CRLFs, so wire starts at the
        // first byte of the body.
        const QByteArray wire = raw.mid(raw.indexOf("\r\n\r\n") + 4);
        if (refused.isEmpty()) {
            QVERIFY(raw.contains("Content-Type: text/plain; charset=iso-2022-jp\r\n"));
            QVERIFY(raw.contains("Content-Transfer-Encoding: 7bit\r\n"));
            QCOMPARE(wire, wireBody);
        } else {
            QVERIFY(raw.contains("Content-Type: text/plain; charset=UTF-8\r\n"));
            QVERIFY(raw.contains("Content-Transfer-Encoding: base64\r\n"));
            QVERIFY(raw.contains("=?UTF-8?B?"));
            // One mail must not mix the two: no header may still carry a JIS encoded-word once the
            // mail goes out in UTF-8.
            QVERIFY(!raw.contains("ISO-2022-JP?B?"));
        }
    }

    // What was typed arrives as typed: a paragraph too long for one line on the
    // wire goes out whole in base64, and the indent of the first line stays.
    void bodyArrivesAsTyped_data()
    {
        QTest::addColumn<QString>("body");
        QTest::addColumn<bool>("base64");
        QString paragraph;
        // About 43 characters a sentence, most of them two bytes in JIS, so 600 characters make
        // more than 1000 bytes, over the 998 a line may have.
        for (int i = 0; paragraph.size() < 600; ++i)
            paragraph += u"長い段落を改行せずに打ち込んだ文章の%1番目、ｶﾀｶﾅも ASCII も混ぜて書きます。"_qs.arg(i);
        // Fourteen sentences make 606 characters. The cut takes the last six, which lie behind the
        // last ｶﾀｶﾅ, so the replacement in the test still finds that word whole everywhere.
        paragraph.truncate(600);
        QTest::newRow("600-character paragraph without line ends") << paragraph << true;
        QTest::newRow("blanks at the start of the first line") << u"  字下げした一行目\r\n二行目"_qs << false;
        QTest::newRow("blanks before a long paragraph") << u"   "_qs + paragraph << true;
    }
    void bodyArrivesAsTyped()
    {
        QFETCH(QString, body);
        QFETCH(bool, base64);
        SmtpSink sink;
        QVERIFY2(sink.StartError().isEmpty(), qPrintable(sink.StartError()));
        SendingFixture f("Server=" + sink.HostText().toLatin1() + "\r\n");
        f.Fill(u"hanako@example.jp"_qs, u"taro@example.jp"_qs, u"件名"_qs, body);
        f.window->BtnSend->click();
        QCOMPARE(f.window->Status(), u"送信完了"_qs);
        // value(0) gives an empty string when no box was shown, so that case counts as no notice
        // instead of reading past the list. The notice has to appear exactly when base64 is used.
        QCOMPARE(f.env.BoxTexts().value(0).contains(u"998 バイトを超える行"_qs), base64);
        QVERIFY(sink.WaitForMail(1));
        QString typed = body;
        typed.replace(u"ｶﾀｶﾅ"_qs, u"カタカナ"_qs);  // half-width kana are widened in every mail
        QCOMPARE(sink.Read(1)[u"body"_qs].toString(), typed + u"\r\n--\r\nTaro\r\n"_qs);
        const QByteArray raw = sink.Raw(1);
        QVERIFY(raw.contains("Content-Type: text/plain; charset=iso-2022-jp\r\n"));
        // Only the transfer encoding changes for a long line; the charset checked above stays
        // ISO-2022-JP.
        QVERIFY(raw.contains(base64 ? "Content-Transfer-Encoding: base64\r\n" : "Content-Transfer-Encoding: 7bit\r\n"));
        // Looks at the whole mail, headers too. Splitting at LF leaves the CR on each line, hence
        // 998 + 1.
        for (const QByteArray &line : raw.split('\n'))
            QVERIFY2(line.size() <= 998 + 1, line.left(40).constData());  // with its CR
    }

    // With its only recipient refused, nothing may be delivered, and the text must still be in the
    // window so that it can be sent again.
    void refusedRecipientLosesNothing()
    {
        SmtpSink sink;
        QVERIFY2(sink.StartError().isEmpty(), qPrintable(sink.StartError()));
        SendingFixture f("Server=" + sink.HostText().toLatin1() + "\r\n");
        f.Fill(u"refuse@example.jp"_qs, u"taro@example.jp"_qs, u"件名"_qs, u"大事な本文"_qs);
        f.window->BtnSend->click();
        QVERIFY(f.window->Status().startsWith(u"メイルは送信されませんでした"_qs));
        // The last box, because the confirmation comes before the error; it has to show the answer
        // of the server as it was given.
        QVERIFY(f.env.boxes.last().text.contains(u"550 5.1.1 No such user here"_qs));
        QCOMPARE(f.window->EdtBun->Text(), u"大事な本文"_qs);
        QCOMPARE(sink.MailCount(), 0);
    }
};

// QTEST_MAIN creates the application object before the tests run; the widgets of the sending
// window cannot exist without one.
QTEST_MAIN(TestSmtpAiosmtpd)
#include "tst_smtpaiosmtpd.moc"
