// The header block of a sent mail, the subject and argument rules, the system text.
#include "FrmSMTP.h"
#include "HeaderBlock.h"
#include "ModSMTP.h"
#include "OsVersion.h"
#include "SubjectRules.h"
#include "TestSupport.h"
#include "Utf8Mail.h"
#include "Codes.h"
#include "KanjiConverter.h"

#include <QElapsedTimer>
#include <QTest>
#include <QTimeZone>

namespace {

// Wednesday 3 March 1999, 05:11:46 in Japan; ticks 0xABCDEF then 0xFF00FF; R = 0x3FFFFFFF.
void fixClock()
{
    // Replaces the three sources SetHeader draws on, so that Date and Message-ID can be compared
    // as fixed texts. The replacements stay in force after the calling test ends.
    HeaderClock &c = HeaderClock::Instance();
    c.now = [] { return QDateTime(QDate(1999, 3, 3), QTime(5, 11, 46), QTimeZone(9 * 3600)); };
    // Static, so the counter outlives this function and the lambda can use it without a capture.
    // The reset makes the next tick 0xABCDEF again (calls becomes 1, odd), however many ticks an
    // earlier row used.
    static int calls = 0;
    calls = 0;
    c.tick = [] { return ++calls % 2 ? 0xABCDEFu : 0xFF00FFu; };
    c.random = [] { return 0.5; };
}

const QString Tail = u"Mime-Version: 1.0\r\nContent-Type: text/plain; charset=iso-2022-jp\r\n"_qs;

QString mailerAndDate()
{
    // The system text is asked for rather than written out, so the test holds on machines with
    // different kernels. The Date line comes last and has no line end: SetHeader leaves the block
    // open there.
    return u"X-Mailer: Ombrix Ver 0.01(Rev.%1) For "_qs.arg(OMBRIX_REVISION) + GetOsVersionText()
           + u"\r\nContent-Transfer-Encoding: 7bit\r\nDate: Wed, 03 Mar 1999 05:11:46 +0900"_qs;
}

} // namespace

// Checks the parts a mail is built from, without a server. The free functions are called directly
// with rows of input and expected text; headerBlock and subjectCleanedForTheMailboxProgram fill an
// FrmSMTP, call SetHeader and read the result from EdtHead. Those two need a TestEnvironment
// created before the window, the fixed clock, and ModSMTP::Interactive set before SetHeader, since
// that flag decides how the subject is cleaned.
class TestSmtpHeader : public QObject {
    Q_OBJECT
private slots:
    void charactersJisCannotCarry_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("refused");
        QTest::newRow("JIS X 0208, NEC row 13 and IBM extensions are carried") << u"山田①ⅰ髙﨑德"_qs << QString();
        QTest::newRow("half-width katakana are carried widened") << u"ｶﾀｶﾅﾊﾟ"_qs << QString();
        // Microsoft's table for CP932 gives the wave dash, minus and double bar as U+FF5E, U+FF0D
        // and U+2225. The forms typed here are U+301C, U+2212 and U+2016, which a plain lookup in
        // that table would miss although JIS has the characters.
        QTest::newRow("wave dash and minus as other systems type them") << u"〜−‖〓"_qs << QString();
        // 𠮷 and 😀 are surrogate pairs, two QChars each, so the text must be walked by whole
        // characters or halves would be reported. The second 𠮷 is not listed again.
        QTest::newRow("outside JIS X 0208 and CP932, each once in order")
            << u"𠮷野家の𠮷 Café 😀 한국"_qs << u"𠮷é😀한국"_qs;
        // CP932 has codes for U+E000 and its neighbours, but JIS X 0208 has none, so being
        // convertible to Shift_JIS is not enough.
        QTest::newRow("user-defined characters") << u"a\uE000b"_qs << u"\uE000"_qs;
        QTest::newRow("ASCII alone") << u"plain text"_qs << QString();
    }
    void charactersJisCannotCarry()
    {
        QFETCH(QString, text);
        QFETCH(QString, refused);
        QCOMPARE(CharactersJisCannotCarry(text), refused);
    }

    void utf8WordsAndBody()
    {
        // 𠮷 is F0 A0 AE B7 in UTF-8: three bytes give "8KCu", the last one "tw==". An empty text
        // gives no word at all, not an empty one.
        QCOMPARE(EncodeMimeHeaderUtf8(u"𠮷"_qs), u"=?UTF-8?B?8KCutw==?="_qs);
        QCOMPARE(EncodeMimeHeaderUtf8(QString()), QString());
        const QString body = Utf8Base64Body(QString(60, u'あ') + u"\n"_qs);
        const QStringList lines = body.split(u"\r\n"_qs);
        QCOMPARE(lines.size(), 5);  // 182 bytes, 244 characters: three lines of 76, one of 16, and the end
        QCOMPARE(lines[0].size(), 76);
        // The pieces are joined before decoding because a line may end anywhere in the text. The
        // single LF typed has become CR LF.
        QCOMPARE(QByteArray::fromBase64(lines.join(QString()).toLatin1()), (QString(60, u'あ') + u"\r\n"_qs).toUtf8());
    }

    void headerBlock_data()
    {
        QTest::addColumn<QString>("head");
        QTest::addColumn<QStringList>("boxes");  // from, from name, to, to name, cc, cc name, subject
        QTest::addColumn<QByteArray>("nini");    // empty: no NiniHead.Txt
        QTest::addColumn<QString>("messageId");
        QTest::addColumn<QString>("expected");   // up to the MIME lines
        QTest::newRow("ASCII names are encoded too")
            << QString() << QStringList{u"taro@x.jp"_qs, u"Taro"_qs, u"hana@y.jp"_qs, u" Hana "_qs, QString(), QString(), u"Hello"_qs}
            << QByteArray() << QString()
            << u"From: =?ISO-2022-JP?B?VGFybw==?= <taro@x.jp>\r\nTo: =?ISO-2022-JP?B?SGFuYQ==?= <hana@y.jp>\r\n"
               u"Subject: =?ISO-2022-JP?B?SGVsbG8=?=\r\n"_qs;
        QTest::newRow("Japanese names, Cc with a name")
            << QString() << QStringList{u"taro@x.jp"_qs, u"山田"_qs, u"hana@y.jp"_qs, QString(), u" cc@z.jp "_qs, u"山田"_qs, u"[ml:12] Re: 山田"_qs}
            << QByteArray() << QString()
            << u"From: =?ISO-2022-JP?B?GyRCOzNFRBsoQg==?= <taro@x.jp>\r\nTo: hana@y.jp\r\n"
               u"Cc: =?ISO-2022-JP?B?GyRCOzNFRBsoQg==?= <cc@z.jp>\r\nSubject: =?ISO-2022-JP?B?GyRCOzNFRBsoQg==?=\r\n"_qs;
        // "ICA=" is two blanks: the Cc name is used untrimmed, so blanks count as a name, while "
        // Hana " in the To name box of the first row was trimmed.
        QTest::newRow("Cc without a name, two-blank Cc name")
            << QString() << QStringList{u"taro@x.jp"_qs, QString(), u"hana@y.jp"_qs, QString(), u"cc@z.jp"_qs, u"  "_qs, u"s"_qs}
            << QByteArray() << QString()
            << u"From: taro@x.jp\r\nTo: hana@y.jp\r\nCc: =?ISO-2022-JP?B?ICA=?= <cc@z.jp>\r\nSubject: =?ISO-2022-JP?B?cw==?=\r\n"_qs;
        QTest::newRow("Cc of blanks gives no line")
            << QString() << QStringList{u"taro@x.jp"_qs, QString(), u"hana@y.jp"_qs, QString(), u"   "_qs, u"N"_qs, u"s"_qs}
            << QByteArray() << QString() << u"From: taro@x.jp\r\nTo: hana@y.jp\r\nSubject: =?ISO-2022-JP?B?cw==?=\r\n"_qs;
        // The Message-ID is the time, the first tick in hexadecimal, the second in decimal
        // (0xFF00FF is 16711935) and the tail. It follows the lines of NiniHead.Txt; an empty
        // tail, as in the other rows, gives no such line.
        QTest::newRow("NiniHead.Txt and Message-ID")
            << QString() << QStringList{u"taro@x.jp"_qs, QString(), u"hana@y.jp"_qs, QString(), QString(), QString(), u"s"_qs}
            << QByteArray("Organization: Example\r\nX-Face: abc\r\n") << u"@x.jp"_qs
            << u"From: taro@x.jp\r\nTo: hana@y.jp\r\nSubject: =?ISO-2022-JP?B?cw==?=\r\nOrganization: Example\r\nX-Face: abc\r\n"
               u"Message-ID: <19990303051146.ABCDEF.16711935@x.jp>\r\n"_qs;
        QTest::newRow("blank lines of NiniHead.Txt are skipped")
            << QString() << QStringList{u"taro@x.jp"_qs, QString(), u"hana@y.jp"_qs, QString(), QString(), QString(), u"s"_qs}
            << QByteArray("\r\nOrganization: Example\r\n  \r\n\t\r\nX-Face: abc\r\n\r\n") << QString()
            << u"From: taro@x.jp\r\nTo: hana@y.jp\r\nSubject: =?ISO-2022-JP?B?cw==?=\r\nOrganization: Example\r\nX-Face: abc\r\n"_qs;
        // 山田 is ESC $ B ";3ED" ESC ( B, =?ISO-2022-JP?B?GyRCOzNFRBsoQg==?=; two words with their blank go as one
        QTest::newRow("Japanese in NiniHead.Txt becomes encoded-words")
            << QString() << QStringList{u"taro@x.jp"_qs, QString(), u"hana@y.jp"_qs, QString(), QString(), QString(), u"s"_qs}
            << Sjis(u"Organization: 山田 山田 Inc. \"山田\"\r\nX-A: ascii\r\n"_qs) << QString()
            << u"From: taro@x.jp\r\nTo: hana@y.jp\r\nSubject: =?ISO-2022-JP?B?cw==?=\r\n"
               u"Organization: =?ISO-2022-JP?B?GyRCOzNFRBsoQiAbJEI7M0VEGyhC?= Inc. =?ISO-2022-JP?B?GyRCOzNFRBsoQg==?=\r\nX-A: ascii\r\n"_qs;
        QTest::newRow("a name given: only the bare address in brackets")
            << QString() << QStringList{u"Taro <taro@x.jp>"_qs, u"Taro"_qs, u"\"Hana\" <hana@y.jp>"_qs, u"Hana"_qs,
                                         u"cc@z.jp (Cc)"_qs, u"Cc"_qs, u"s"_qs}
            << QByteArray() << QString()
            << u"From: =?ISO-2022-JP?B?VGFybw==?= <taro@x.jp>\r\nTo: =?ISO-2022-JP?B?SGFuYQ==?= <hana@y.jp>\r\n"
               u"Cc: =?ISO-2022-JP?B?Q2M=?= <cc@z.jp>\r\nSubject: =?ISO-2022-JP?B?cw==?=\r\n"_qs;
        // The three ways of typing a name, bare, quoted and in parentheses after the address, come
        // out alike as an encoded-word followed by the address in brackets.
        QTest::newRow("Japanese phrase in an address box, no name")
            << QString() << QStringList{u"山田 <taro@x.jp>"_qs, QString(), u"\"山田\" <hana@y.jp>"_qs, QString(),
                                         u"cc@z.jp (山田)"_qs, QString(), u"s"_qs}
            << QByteArray() << QString()
            << u"From: =?ISO-2022-JP?B?GyRCOzNFRBsoQg==?= <taro@x.jp>\r\nTo: =?ISO-2022-JP?B?GyRCOzNFRBsoQg==?= <hana@y.jp>\r\n"
               u"Cc: =?ISO-2022-JP?B?GyRCOzNFRBsoQg==?= <cc@z.jp>\r\nSubject: =?ISO-2022-JP?B?cw==?=\r\n"_qs;
        QTest::newRow("ASCII phrase in an address box, no name, goes as typed")
            << QString() << QStringList{u"taro@x.jp"_qs, QString(), u"Hana <hana@y.jp>"_qs, QString(), QString(), QString(), u"s"_qs}
            << QByteArray() << QString()
            << u"From: taro@x.jp\r\nTo: Hana <hana@y.jp>\r\nSubject: =?ISO-2022-JP?B?cw==?=\r\n"_qs;
        // SetHeader puts its lines straight behind what the header box holds, so text typed there
        // must bring its own final line end.
        QTest::newRow("text in the header box runs into From")
            << u"X-Test: 1\r\nX-Run: on"_qs << QStringList{u"taro@x.jp"_qs, QString(), u"hana@y.jp"_qs, QString(), QString(), QString(), u"s"_qs}
            << QByteArray() << QString()
            << u"X-Test: 1\r\nX-Run: onFrom: taro@x.jp\r\nTo: hana@y.jp\r\nSubject: =?ISO-2022-JP?B?cw==?=\r\n"_qs;
    }
    void headerBlock()
    {
        QFETCH(QString, head);
        QFETCH(QStringList, boxes);
        QFETCH(QByteArray, nini);
        QFETCH(QString, messageId);
        TestEnvironment env;
        if (!nini.isEmpty())
            env.WriteFile(u"NiniHead.Txt"_qs, nini);
        fixClock();
        FrmSMTP w;
        // Set for each row, because the flag is shared by the whole program and another test
        // switches it off.
        ModSMTP::Interactive = true;
        w.EdtHead->SetText(head);
        w.EdtBcc->setText(boxes[0]);
        w.EdtFromName->setText(boxes[1]);
        w.CmbTo->setEditText(boxes[2]);
        w.EdtToName->setText(boxes[3]);
        w.EdtCc->setText(boxes[4]);
        w.EdtCcName->setText(boxes[5]);
        w.EdtSubject->setText(boxes[6]);
        w.MessageIDTail = messageId;
        w.SetHeader();
        QFETCH(QString, expected);
        QCOMPARE(w.EdtHead->Text(), expected + Tail + mailerAndDate());
        // SetHeader writes back to the boxes, so a second call would start from the cleaned texts
        // and not from those typed.
        QCOMPARE(w.EdtToName->text(), boxes[3].trimmed());  // the boxes keep the cleaned texts
        QCOMPARE(w.EdtCc->text(), boxes[4]);                // Cc boxes are left as they are
    }

    void subjectCleanedForTheMailboxProgram()
    {
        TestEnvironment env;
        fixClock();
        FrmSMTP w;
        ModSMTP::Interactive = false;
        w.EdtSubject->setText(u"[list:1] Re: Hello"_qs);
        w.SetHeader();
        // "UmU6IEhlbGxv" is "Re: Hello". With Interactive off the list tag goes but one reply
        // prefix stays; with it on, the same kind of subject loses both.
        QVERIFY(w.EdtHead->Text().contains(u"\r\nSubject: =?ISO-2022-JP?B?UmU6IEhlbGxv?=\r\n"_qs));
        QCOMPARE(w.EdtSubject->text(), u"Re: Hello"_qs);
        ModSMTP::Interactive = true;
    }

    void dateLineCarriesTheRealOffset_data()
    {
        QTest::addColumn<int>("offset");
        QTest::addColumn<QString>("line");
        QTest::newRow("Japan") << 9 * 3600 << u"Date: Wed, 03 Mar 1999 05:11:46 +0900"_qs;
        QTest::newRow("UTC") << 0 << u"Date: Wed, 03 Mar 1999 05:11:46 +0000"_qs;
        QTest::newRow("New York") << -5 * 3600 << u"Date: Wed, 03 Mar 1999 05:11:46 -0500"_qs;
        // 19800 seconds are 5 hours and 30 minutes, hence +0530; the minutes must not be lost in
        // whole hours. The time of day is the same in all four rows, as it is written in the zone
        // it carries.
        QTest::newRow("India") << 5 * 3600 + 1800 << u"Date: Wed, 03 Mar 1999 05:11:46 +0530"_qs;
    }
    void dateLineCarriesTheRealOffset()
    {
        QFETCH(int, offset);
        QTEST(DateLine(QDateTime(QDate(1999, 3, 3), QTime(5, 11, 46), QTimeZone(offset))), "line");
    }

    void longSubjectIsFolded()
    {
        QString subject;
        for (int i = 0; i < 400; ++i)
            subject += QChar(u'あ' + i % 80);
        const QString line = SubjectLine(subject);
        const QStringList lines = line.split(u"\r\n"_qs);
        QVERIFY(lines.size() > 1);
        QString decoded;
        for (const QString &l : lines) {
            QVERIFY(l.size() <= 998);
            // Looking for "=?" skips "Subject: " on the first line as well as the blank that
            // begins a continued one.
            const QString word = l.mid(l.indexOf(u"=?"_qs));
            QVERIFY(word.size() <= 75);
            // "=?ISO-2022-JP?B?" has 16 characters and "?=" two, hence 16 and 18. Each word is
            // decoded by itself, which works only if no character is split between two words.
            const QByteArray jis = QByteArray::fromBase64(word.mid(16, word.size() - 18).toLatin1());
            QVERIFY(jis.endsWith("\x1b(B"));  // each word ends in ASCII mode
            SetNkfOption("sm");
            decoded += Codes::fromSjis(NkfConvert(jis));
        }
        QCOMPARE(decoded, subject);
        // Shorter subjects keep their single word.
        QCOMPARE(SubjectLine(subject.left(300)).count(u"=?"_qs), 1);
    }

    void cutML_data()
    {
        QTest::addColumn<QString>("subject");
        QTest::addColumn<QString>("expected");
        QTest::newRow("tag first") << u"[ml:123] Hello"_qs << u"Hello"_qs;
        QTest::newRow("two tags") << u"[a][b] Hello"_qs << u"Hello"_qs;
        QTest::newRow("tag last") << u"Hello [ml]"_qs << u"Hello"_qs;
        // The blanks on both sides of a removed tag stay, so two are left here; blanks are trimmed
        // at the ends of the subject, not inside it.
        QTest::newRow("inner blanks kept") << u"Re: [ml] Hi"_qs << u"Re:  Hi"_qs;
        // A tag needs its "[" before its "]". Without such a pair the text stays, apart from the
        // blanks around it.
        QTest::newRow("] before [") << u" a] b [c "_qs << u"a] b [c"_qs;
        QTest::newRow("[ without ]") << u"a [b"_qs << u"a [b"_qs;
        QTest::newRow("] without [") << u"a ]b"_qs << u"a ]b"_qs;
    }
    void cutML()
    {
        QFETCH(QString, subject);
        QTEST(CutML(subject), "expected");
    }

    void cutRE_data()
    {
        QTest::addColumn<QString>("subject");
        QTest::addColumn<QString>("byHand");
        QTest::addColumn<QString>("forMailbox");
        QTest::newRow("three prefixes") << u"Re: Re: RE:Hello"_qs << u"Hello"_qs << u"Re: Hello"_qs;
        // By hand all the prefixes go, which can leave nothing. For the mailbox program exactly
        // one "Re: " stands in front, even where the subject had none, as the next row shows.
        QTest::newRow("only Re:") << u"Re:"_qs << QString() << u"Re: "_qs;
        QTest::newRow("Reply is no prefix") << u" Reply soon "_qs << u"Reply soon"_qs << u"Re: Reply soon"_qs;
        // Only ordinary blanks are cut. QString::trimmed() would take the full-width space as well
        // and could not be used here.
        QTest::newRow("full-width space stays") << u"Re:　件名"_qs << u"　件名"_qs << u"Re: 　件名"_qs;
    }
    void cutRE()
    {
        QFETCH(QString, subject);
        QTEST(CutRE(subject, true), "byHand");
        QTEST(CutRE(subject, false), "forMailbox");
    }

    // A subject of a million characters is cut in a moment: each tag or prefix
    // used to copy the whole rest of the subject.
    void longSubjectsAreCutInOnePass_data()
    {
        QTest::addColumn<QString>("subject");
        QTest::addColumn<QString>("cutTags");
        QTest::addColumn<QString>("cutPrefixes");
        // 200,000 tags of five characters. Copying the rest of the subject for each would move
        // about 100 thousand million characters, far beyond the five seconds allowed below. Each
        // row also goes through the other function, which must return it unchanged.
        const QString tags = u"[ml] "_qs.repeated(200000) + u"Hello"_qs;
        const QString prefixes = u"Re:"_qs.repeated(300000) + u" Hello"_qs;
        QTest::newRow("200,000 list tags") << tags << u"Hello"_qs << tags;
        QTest::newRow("300,000 reply prefixes") << prefixes << prefixes << u"Hello"_qs;
    }
    void longSubjectsAreCutInOnePass()
    {
        QFETCH(QString, subject);
        QElapsedTimer clock;
        clock.start();
        QTEST(CutML(subject), "cutTags");
        QTEST(CutRE(subject, true), "cutPrefixes");
        QVERIFY2(clock.elapsed() < 5000, qPrintable(QString::number(clock.elapsed()) + u" ms"_qs));
    }

    void getSpaceMade_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        // The text up to the first blank is the value. Double quotes protect the blanks between
        // them and stay in the result; a blank at the very start therefore gives an empty value.
        QTest::newRow("first value") << u"a@x.jp -FROM:b@y.jp"_qs << u"a@x.jp"_qs;
        QTest::newRow("quoted name") << u"\"Taro Yamada\" -SUBJECT:x"_qs << u"\"Taro Yamada\""_qs;
        QTest::newRow("leading space") << u" a@x.jp"_qs << QString();
        QTest::newRow("open quote runs to the end") << u"\"a b c"_qs << u"\"a b c"_qs;
    }
    void getSpaceMade()
    {
        QFETCH(QString, text);
        QTEST(GetSpaceMade(text), "expected");
    }

    void osText_data()
    {
        QTest::addColumn<quint32>("platform");
        QTest::addColumn<quint32>("major");
        QTest::addColumn<quint32>("minor");
        QTest::addColumn<quint32>("build");
        QTest::addColumn<QString>("csd");
        QTest::addColumn<QString>("text");
        // For Windows 95 and 98 the build number is packed: the low 16 bits are shown in decimal
        // (950), the high 16 bits in hexadecimal (0x0400 as 400). Windows NT shows the whole
        // number and no parentheses.
        QTest::newRow("Windows 95") << 1u << 4u << 0u << (0x0400u << 16 | 950u) << QString()
                                    << u"Windows 95 Ver 4.0 Build No.950(400)"_qs;
        QTest::newRow("Windows 95 B") << 1u << 4u << 0u << (0x0400u << 16 | 1111u) << u" B"_qs
                                      << u"Windows 95 B Ver 4.0 Build No.1111(400)"_qs;
        QTest::newRow("Windows 98") << 1u << 4u << 10u << (0x040Au << 16 | 1998u) << QString()
                                    << u"Windows 98 Ver 4.10 Build No.1998(40A)"_qs;
        QTest::newRow("Windows NT") << 2u << 4u << 0u << 1381u << u"Service Pack 3"_qs
                                    << u"Windows NT Service Pack 3 Ver 4.0 Build No.1381"_qs;
        // The build number given, 99, is not shown for this platform, nor is the 5 of the next
        // row; both read 0(0).
        QTest::newRow("Win32s") << 0u << 1u << 30u << 99u << QString() << u"Win32s Ver 1.30 Build No.0(0)"_qs;
        QTest::newRow("unnamed platform") << 3u << 6u << 1u << 5u << u"Linux"_qs << u"UnKnown OS Linux Ver 6.1 Build No.0(0)"_qs;
    }
    void osText()
    {
        QFETCH(quint32, platform);
        QFETCH(quint32, major);
        QFETCH(quint32, minor);
        QFETCH(quint32, build);
        QFETCH(QString, csd);
        // The record takes build before platform, while the columns begin with platform. All four
        // are quint32, so the compiler would accept a wrong order.
        QTEST(GetOsVersionText(OsVersionRecord{major, minor, build, platform, csd}), "text");
    }

    void thisSystemIsNamedHonestly()
    {
        QVERIFY(GetOsVersionText().startsWith(u"UnKnown OS Linux Ver "_qs));
        QVERIFY(GetOsVersionText().endsWith(u" Build No.0(0)"_qs));
    }
};

QTEST_MAIN(TestSmtpHeader)
#include "tst_smtpheader.moc"
