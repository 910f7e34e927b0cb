// Address extraction and the header list of the current mail, with Cc.Txt.
#include "Address.h"
#include "HeaderList.h"
#include "MailText.h"
#include "ModPOP3.h"
#include "TestSupport.h"
#include "Codes.h"
#include "TextFile.h"

#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTest>

namespace {

// These tests pin how addresses are taken out of header fields, how header lines become the list
// above a mail, and how received bytes become the text shown. For the last, bytes go through a
// MailText into a sink, which collects the body and hands header lines on to a HeaderList; that
// one fills a plain string list whose order can be compared. The same answer is played whole and
// cut up, and both results must agree. HeaderList carries state from line to line and writes
// Cc.Txt, so tests use fresh objects and a TestEnvironment for the files.
struct ListTarget : HeaderList::Target {
    QStringList lines;
    int Count() const override { return int(lines.size()); }
    void Insert(int position, const QString &line) override { lines.insert(position, line); }
    void Append(const QString &line) override { lines.append(line); }
};

// The body box and the header list that one answer's mail text gives.
struct Shown : MailText::Sink {
    // Keeps what earlier header lines left pending, such as an unfinished subject, so every
    // playing of an answer needs its own Shown. Sharing one would let the first playing colour the
    // second.
    HeaderList headers;
    ListTarget list;
    QString body;
    // Appends, since the body may arrive in several calls; only the joined text is compared, not
    // how it was divided.
    void AppendBody(const QString &text) override { body += text; }
    void ListHeaderLines(const QString &text) override { headers.ListHeaderLines(list, text); }
};

// Plays an answer's mail text in the given pieces.
void play(Shown &shown, const QList<QByteArray> &pieces)
{
    MailText text(&shown);
    text.Begin();
    for (const QByteArray &piece : pieces)
        text.Add(piece);
    // Without End, text still held back would be missing: a subject with no line after it is
    // listed only here.
    text.End();
}

// Cuts after each LF and leaves the line end in its piece, so the pieces joined give the answer
// back unchanged. "a\r\nb" gives "a\r\n" and "b"; an empty answer gives no pieces.
QList<QByteArray> lineByLine(const QByteArray &answer)
{
    QList<QByteArray> lines;
    for (qsizetype pos = 0; pos < answer.size();) {
        const qsizetype lf = answer.indexOf('\n', pos);
        // A last line without LF runs to the end of the answer, which also ends the loop.
        const qsizetype end = lf < 0 ? answer.size() : lf + 1;
        lines << answer.mid(pos, end - pos);
        pos = end;
    }
    return lines;
}

} // namespace

// QTest calls a slot once for each row that its partner ending in _data has filled in; a slot
// without such a partner runs once.
class TestHeaderList : public QObject {
    Q_OBJECT
private slots:
    // An expected QString() also accepts an empty string, as Qt compares null and empty strings as
    // equal. These rows therefore don't tell whether the functions return null or "".
    void addresses_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("name");
        QTest::newRow("quoted name, address in brackets")
            << u"\"Taro Yamada\" <taro@example.jp>"_qs << u"taro@example.jp"_qs << u"\"Taro Yamada\""_qs;
        QTest::newRow("address, name in parentheses")
            << u"taro@example.jp (Taro Yamada)"_qs << u"taro@example.jp"_qs << u"Taro Yamada"_qs;
        QTest::newRow("plain name, address in brackets")
            << u"山田 太郎 <taro@example.jp>"_qs << u"taro@example.jp"_qs << u"山田 太郎"_qs;
        QTest::newRow("bare address") << u"taro@example.jp"_qs << u"taro@example.jp"_qs << QString();
        // Brackets and parentheses each turn into a blank and only the outer blanks go: the ")",
        // the blank and the "<" between x and y leave three blanks in the name.
        QTest::newRow("no address") << u"(x) <y>"_qs << QString() << u"x   y"_qs;
        QTest::newRow("empty") << QString() << QString() << QString();
        QTest::newRow("@ inside quotes is skipped")
            << u"\"a@b\" <c@example.jp>"_qs << u"c@example.jp"_qs << u"\"a@b\""_qs;
        // The name stays empty: the address that was passed over must not turn up as a display
        // name.
        QTest::newRow("two addresses: the last one") << u"a@example.jp, b@example.jp"_qs << u"b@example.jp"_qs << QString();
        // Only a blank ends an address here. The comma does not, so both addresses come back as
        // one run.
        QTest::newRow("no blank between: the run with its comma")
            << u"a@x.jp,b@y.jp"_qs << u"a@x.jp,b@y.jp"_qs << QString();
        QTest::newRow("header line with a blank") << u"To: taro@example.jp"_qs << u"taro@example.jp"_qs << u"To:"_qs;
        // With no blank after the colon the field name belongs to the run. A caller that wants the
        // bare address has to cut off "To:" first.
        QTest::newRow("header line without a blank") << u"To:taro@example.jp"_qs << u"To:taro@example.jp"_qs << QString();
    }
    void addresses()
    {
        QFETCH(QString, field);
        QTEST(ExtractAddress(field), "address");
        QTEST(ExtractDisplayName(field), "name");
    }

    // A received field of a million characters without a blank: every "@" in
    // it used to walk the whole run again.
    void addressOfALongFieldInOnePass()
    {
        // 15 characters 70000 times make 1,050,000 characters with 70000 "@" and no blank, so the
        // whole field is one address. Walking the run again for each "@" would take tens of
        // thousands of millions of steps.
        const QString field = u"taro@example.jp"_qs.repeated(70000);
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(ExtractAddress(field), field);
        QCOMPARE(ExtractDisplayName(field), QString());
        // The limit covers both calls above. It is wide enough for a slow machine, yet far below
        // what a walk for each "@" would need.
        QVERIFY2(clock.elapsed() < 5000, qPrintable(QString::number(clock.elapsed()) + u" ms"_qs));
    }

    // Each row gives a header block, the list in its exact order, the text of Cc.Txt and the
    // references kept. The order matters because some lines are inserted above others instead of
    // being appended.
    void headerBlocks_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("list");
        QTest::addColumn<QString>("ccFile");  // null: no Cc.Txt
        QTest::addColumn<QString>("references");
        // Null and not merely empty: the test asks isNull() to tell "no file" from a file with
        // text.
        const QString none;
        QTest::newRow("X-Mailer after From goes above it")
            << u"From: a@x.jp\r\nX-Mailer: M\r\n\r\n"_qs << QStringList{u"X-Mailer: M"_qs, u"From: a@x.jp"_qs} << none << none;
        QTest::newRow("From after X-Mailer goes above it")
            << u"X-Mailer: M\r\nFrom: a@x.jp\r\n\r\n"_qs << QStringList{u"From: a@x.jp"_qs, u"X-Mailer: M"_qs} << none << none;
        QTest::newRow("X-NewsReader into an empty list") << u"X-NewsReader: N\r\n\r\n"_qs << QStringList{u"X-NewsReader: N"_qs} << none << none;
        QTest::newRow("subject in lower case, listed as written")
            << u"subject: hello\r\n\r\n"_qs << QStringList{u"subject: hello"_qs} << none << none;
        // The line end and the blank that starts the continuation both go, so "a" and " b" give
        // "ab". The subject is held until a line that doesn't continue it arrives, here the Date
        // line.
        QTest::newRow("subject continuation joined")
            << u"Subject: a\r\n b\r\nDate: d\r\n\r\n"_qs << QStringList{u"Subject: ab"_qs, u"Date: d"_qs} << none << none;
        QTest::newRow("subject as last line") << u"Date: d\r\nSubject: s\r\n\r\n"_qs
                                              << QStringList{u"Date: d"_qs, u"Subject: s"_qs} << none << none;
        // The Cc line is what ends the held subject, yet it is listed before it. The next row
        // shows the opposite order for To, so the place of the subject depends on the line that
        // follows it.
        QTest::newRow("subject ended by Cc is listed after it")
            << u"Subject: s\r\nCc: c@x.jp\r\n\r\n"_qs << QStringList{u"Cc: c@x.jp"_qs, u"Subject: s"_qs} << u"c@x.jp\r\n"_qs << none;
        QTest::newRow("subject ended by To is listed before it")
            << u"Subject: s\r\nTo: t@x.jp\r\n\r\n"_qs << QStringList{u"Subject: s"_qs, u"To: t@x.jp"_qs} << u"t@x.jp\r\n"_qs << none;
        QTest::newRow("To with the own address only") << u"To: me@x.jp\r\n\r\n"_qs << QStringList{u"To: me@x.jp"_qs} << none << none;
        // The own address is left out of the file while the list still shows the line as received.
        QTest::newRow("To with the own address first")
            << u"To: me@x.jp, you@y.jp\r\n\r\n"_qs << QStringList{u"To: me@x.jp, you@y.jp"_qs} << u"you@y.jp\r\n"_qs << none;
        // Reply-To works in both directions: the To before it leaves no file, and the Cc after it
        // doesn't create one.
        QTest::newRow("Reply-To deletes Cc.Txt for the mail")
            << u"To: t@x.jp\r\nReply-To: r@x.jp\r\nCc: c@x.jp\r\n\r\n"_qs
            << QStringList{u"To: t@x.jp"_qs, u"Reply-To: r@x.jp"_qs, u"Cc: c@x.jp"_qs} << none << none;
        // The folded lines are kept with the CR LF and blank between them, unlike a subject; only
        // the last line end is dropped.
        QTest::newRow("References kept, not listed")
            << u"References: <a@x>\r\n <b@x>\r\nContent-Type: text/plain\r\n\r\n"_qs
            << QStringList{u"Content-Type: text/plain"_qs} << none << u"References: <a@x>\r\n <b@x>"_qs;
        QTest::newRow("Message-Id and In-Reply-To")
            << u"Message-ID: <m@x>\r\nIn-Reply-To: <p@x>\r\n\r\n"_qs << QStringList{u"Message-ID: <m@x>"_qs} << none << none;
        QTest::newRow("status line lists nothing") << u"+OK 320 octets\r\n"_qs << QStringList() << none << none;
        // Lines are recognised by CR LF alone, so a block with bare LF yields no list and no file.
        QTest::newRow("LF line ends list nothing") << u"From: a@x.jp\nTo: b@y.jp\n\n"_qs << QStringList() << none << none;
        QTest::newRow("the walk stops at the header's end")
            << u"Date: d\r\n\r\nFrom: quoted@x.jp\r\n"_qs << QStringList{u"Date: d"_qs} << none << none;
    }
    void headerBlocks()
    {
        QFETCH(QString, text);
        TestEnvironment env;
        // This is state of the program, not of the HeaderList. It has to be set before the lines
        // are listed, since the own address decides what goes into Cc.Txt.
        ModPOP3::OwnAddress = u"me@x.jp"_qs;
        HeaderList headers;
        ListTarget list;
        headers.ListHeaderLines(list, text);
        QTEST(list.lines, "list");
        QFETCH(QString, ccFile);
        // Checks absence as well as presence, so a file written for a row that expects none fails
        // here.
        QCOMPARE(env.FileExists(u"Cc.Txt"_qs), !ccFile.isNull());
        if (!ccFile.isNull())
            QCOMPARE(Codes::fromSjis(env.ReadFile(u"Cc.Txt"_qs)), ccFile);
        QTEST(headers.ReferencesText, "references");
    }

    void ccFileWrittenOnceAtTheEndOfTheHeader()
    {
        // Every To: and Cc: line used to replace the file (a sync and a rename each);
        // now the last address is written once, when the header block ends.
        TestEnvironment env;
        ModPOP3::OwnAddress = u"me@x.jp"_qs;
        HeaderList headers;
        ListTarget list;
        headers.AddHeaderLine(list, u"To: a@x.jp"_qs);
        headers.AddHeaderLine(list, u"Cc: b@x.jp"_qs);
        headers.AddHeaderLine(list, u"To: me@x.jp"_qs);
        QVERIFY(!env.FileExists(u"Cc.Txt"_qs));
        // A null line stands for the empty line that ends the header, and that is what triggers
        // the write.
        headers.AddHeaderLine(list, QString());
        QCOMPARE(Codes::fromSjis(env.ReadFile(u"Cc.Txt"_qs)), u"b@x.jp\r\n"_qs);
    }

    void fetchStartsWithNothingPending()
    {
        TestEnvironment env;
        HeaderList headers;
        ListTarget list;
        headers.AddHeaderLine(list, u"Subject: from the last mail"_qs);
        // The subject above is still held, as no line has ended it. Without this reset the Date
        // line would release it into the list of the next mail.
        headers.ResetForFetch();
        headers.AddHeaderLine(list, u"Date: d"_qs);
        headers.AddHeaderLine(list, QString());
        QCOMPARE(list.lines, QStringList{u"Date: d"_qs});
    }

    // Every row gives the answer as raw bytes, then the text shown and the header list. Answers
    // that begin with CR LF have an empty header, so everything after that is body.
    void mailTextIsTheSameHoweverCut_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("body");
        QTest::addColumn<QStringList>("list");
        // 文字 folded over two UTF-8 words with 字 split between them
        QTest::newRow("folded subject, a character split across its words")
            << QByteArray("Subject: =?UTF-8?B?5paH5a0=?=\r\n =?UTF-8?B?lw==?=\r\nDate: d\r\n\r\nbody\r\n")
            << u"Subject: 文字\r\nDate: d\r\n\r\nbody\r\n"_qs << QStringList{u"Subject: 文字"_qs, u"Date: d"_qs};
        // 山 and 田, one ISO-2022-JP word per line
        QTest::newRow("folded subject, an ISO-2022-JP word per line")
            << QByteArray("Subject: =?ISO-2022-JP?B?GyRCOzMbKEI=?=\r\n\t=?ISO-2022-JP?B?GyRCRUQbKEI=?=\r\n\r\n")
            << u"Subject: 山田\r\n\r\n"_qs << QStringList{u"Subject: 山田"_qs};
        // The body keeps the fold as it was received while the list joins it to "st". Only folds
        // between encoded-words disappear from the body, as in the two rows above.
        QTest::newRow("header without its empty line: the subject is listed at the end")
            << QByteArray("From: a@x.jp\r\nSubject: s\r\n t\r\n") << u"From: a@x.jp\r\nSubject: s\r\n t\r\n"_qs
            << QStringList{u"From: a@x.jp"_qs, u"Subject: st"_qs};
        // ｱ left open at a line end, then ASCII
        QTest::newRow("kana run open at a line end")
            << QByteArray("\r\n\x1b(I1\r\n123\r\n") << u"\r\nｱ\r\n123\r\n"_qs << QStringList();
        // The second line switches back to ASCII without having left it. The escape must vanish
        // all the same, leaving "xy".
        QTest::newRow("a line whose only escape is ESC ( B")
            << QByteArray("\r\n\x1b$B$\"\x1b(B\r\nx\x1b(By\r\n") << u"\r\nあ\r\nxy\r\n"_qs << QStringList();
        // こんにちは in EUC-JP, then ｱ alone on its line
        QTest::newRow("lone EUC-JP kana line after EUC-JP text")
            << QByteArray("\r\n\xa4\xb3\xa4\xf3\xa4\xcb\xa4\xc1\xa4\xcf\r\n\x8e\xb1\r\n")
            << u"\r\nこんにちは\r\nｱ\r\n"_qs << QStringList();
        // ﾂｱﾃｽ in Shift_JIS is C2 B1 C3 BD, which is also UTF-8 for "±ý" (ý becomes 〓 in Shift_JIS).
        const QByteArray kana = "\xc2\xb1\xc3\xbd\r\n";
        // The declaration has to win over recognition, whatever its spelling, case or quotes;
        // otherwise these bytes would show as "±ý".
        for (const char *charset : {"Shift_JIS", "\"shift_jis\"", "x-sjis", "CP932", "Windows-31J"})
            QTest::newRow(qPrintable(u"declared %1: katakana that form UTF-8 stay katakana"_qs.arg(QLatin1String(charset))))
                << "Content-Type: text/plain; charset=" + QByteArray(charset) + "\r\n\r\n" + kana
                << u"Content-Type: text/plain; charset=%1\r\n\r\nﾂｱﾃｽ\r\n"_qs.arg(QLatin1String(charset))
                << QStringList{u"Content-Type: text/plain; charset=%1"_qs.arg(QLatin1String(charset))};
        // The charset stands only in the continuation, so the declaration must be read from the
        // unfolded field. The list still shows just the first line, because this field isn't
        // joined there as a subject is.
        QTest::newRow("declared in a folded line")
            << "Content-Type: text/plain;\r\n charset=Shift_JIS\r\n\r\n" + kana
            << u"Content-Type: text/plain;\r\n charset=Shift_JIS\r\n\r\nﾂｱﾃｽ\r\n"_qs << QStringList{u"Content-Type: text/plain;"_qs};
        // The same bytes as in the rows above, now without a charset: nothing overrules the
        // recognition.
        QTest::newRow("undeclared: recognised as UTF-8 as always")
            << "Content-Type: text/plain\r\n\r\n" + kana << u"Content-Type: text/plain\r\n\r\n±ý\r\n"_qs
            << QStringList{u"Content-Type: text/plain"_qs};
        // 日本 in UTF-8 in the first part; after the closing boundary the declaration no longer holds.
        QTest::newRow("a part declared Shift_JIS between UTF-8 text")
            << "Content-Type: multipart/mixed; boundary=b\r\n\r\n--b\r\nContent-Type: text/plain; charset=utf-8\r\n\r\n"
               "\xe6\x97\xa5\xe6\x9c\xac\r\n--b\r\nContent-Type: text/plain; charset=Shift_JIS\r\n\r\n" + kana + "--b--\r\n" + kana
            << u"Content-Type: multipart/mixed; boundary=b\r\n\r\n--b\r\nContent-Type: text/plain; charset=utf-8\r\n\r\n"
               u"日本\r\n--b\r\nContent-Type: text/plain; charset=Shift_JIS\r\n\r\nﾂｱﾃｽ\r\n--b--\r\n±ý\r\n"_qs
            << QStringList{u"Content-Type: multipart/mixed; boundary=b"_qs};
        // Boundaries nest, one quoted and one not. The cp932 of the inner part must end with it:
        // the next outer part names no charset, so the same bytes read as UTF-8 again.
        QTest::newRow("a part declared Shift_JIS in a nested multipart")
            << "Content-Type: multipart/mixed; boundary=\"out\"\r\n\r\n--out\r\nContent-Type: multipart/alternative;"
               " boundary=in\r\n\r\n--in\r\nContent-Type: text/plain; charset=cp932\r\n\r\n" + kana
               + "--in--\r\n--out\r\nContent-Type: text/plain\r\n\r\n" + kana + "--out--\r\n"
            << u"Content-Type: multipart/mixed; boundary=\"out\"\r\n\r\n--out\r\nContent-Type: multipart/alternative;"
               u" boundary=in\r\n\r\n--in\r\nContent-Type: text/plain; charset=cp932\r\n\r\nﾂｱﾃｽ\r\n"
               u"--in--\r\n--out\r\nContent-Type: text/plain\r\n\r\n±ý\r\n--out--\r\n"_qs
            << QStringList{u"Content-Type: multipart/mixed; boundary=\"out\""_qs};
        // The NUL is added with + because a QByteArray made from a literal stops at the first NUL.
        // It shows as a blank, and the To line after it must still be listed.
        QTest::newRow("a NUL in a header line does not cut the header short")
            << (QByteArray("Date: a") + '\0' + "b\r\nTo: t@x.jp\r\n\r\n") << u"Date: a b\r\nTo: t@x.jp\r\n\r\n"_qs
            << QStringList{u"Date: a b"_qs, u"To: t@x.jp"_qs};
        // André, Mirosław, 絵文字🎅 and HÜNSCHEL: none of them fits Shift_JIS
        QTest::newRow("encoded-words in any charset keep every character")
            << QByteArray("From: =?ISO-8859-1?Q?Andr=E9?= Pirard <a@x.be>\r\nTo: =?iso-8859-2?q?Miros=B3aw?= <m@x.pl>\r\n"
                          "Subject: =?UTF-8?B?57W15paH5a2X8J+OhQ==?=\r\nCc: =?windows-1252?Q?H=DCNSCHEL?= <h@x.de>\r\n\r\n")
            << u"From: André Pirard <a@x.be>\r\nTo: Mirosław <m@x.pl>\r\nSubject: 絵文字🎅\r\nCc: HÜNSCHEL <h@x.de>\r\n\r\n"_qs
            << QStringList{u"From: André Pirard <a@x.be>"_qs, u"To: Mirosław <m@x.pl>"_qs, u"Cc: HÜNSCHEL <h@x.de>"_qs,
                           u"Subject: 絵文字🎅"_qs};
        QTest::newRow("raw 8-bit UTF-8 header values keep every character")
            << QByteArray("Subject: \xe7\xb5\xb5\xe6\x96\x87\xe5\xad\x97\xf0\x9f\x8e\x85\r\n"
                          "From: Za\xc5\xbc\xc3\xb3\xc5\x82\xc4\x87 <z@x.pl>\r\n\r\n")
            << u"Subject: 絵文字🎅\r\nFrom: Zażółć <z@x.pl>\r\n\r\n"_qs
            << QStringList{u"From: Zażółć <z@x.pl>"_qs, u"Subject: 絵文字🎅"_qs};
        // The bytes don't say which charset they are in, so the Cyrillic text appears only if the
        // declaration in the folded line reaches the decoding of the body.
        QTest::newRow("one text part read by its declared charset")
            << QByteArray("Content-Type: text/plain;\r\n charset=windows-1251\r\n\r\n"
                          "\xc7\xe4\xf0\xe0\xe2\xf1\xf2\xe2\xf3\xe9\xf2\xe5, \xa1\xa2\r\n")
            << u"Content-Type: text/plain;\r\n charset=windows-1251\r\n\r\nЗдравствуйте, Ўў\r\n"_qs
            << QStringList{u"Content-Type: text/plain;"_qs};
        // 10〜12 😀: the wave dash reads as Shift_JIS has always shown it, the emoji is kept
        QTest::newRow("declared UTF-8 reads what Shift_JIS holds as it always did")
            << QByteArray("Content-Type: text/plain; charset=utf-8\r\n\r\n10\xe3\x80\x9c" "12 \xf0\x9f\x98\x80\r\n")
            << u"Content-Type: text/plain; charset=utf-8\r\n\r\n10～12 😀\r\n"_qs
            << QStringList{u"Content-Type: text/plain; charset=utf-8"_qs};
        // ﾃｽﾃｨﾝｸ, whose bytes are also valid UTF-8
        QTest::newRow("declared Shift_JIS is read as Shift_JIS")
            << QByteArray("Content-Type: text/plain; charset=Shift_JIS\r\n\r\n\xc3\xbd\xc3\xa8\xdd\xb8\r\n")
            << u"Content-Type: text/plain; charset=Shift_JIS\r\n\r\nﾃｽﾃｨﾝｸ\r\n"_qs
            << QStringList{u"Content-Type: text/plain; charset=Shift_JIS"_qs};
        // テスト in Shift_JIS under an ISO-2022-JP label: recognised, as received text always is
        QTest::newRow("declared ISO-2022-JP is read as received text")
            << QByteArray("Content-Type: text/plain; charset=ISO-2022-JP\r\n\r\n\x83" "e\x83X\x83g\r\n")
            << u"Content-Type: text/plain; charset=ISO-2022-JP\r\n\r\nテスト\r\n"_qs
            << QStringList{u"Content-Type: text/plain; charset=ISO-2022-JP"_qs};
    }
    // The whole answer is first checked against the row and then serves as the measure for every
    // other cutting. Without that first check, all cuttings could agree on a wrong text.
    void mailTextIsTheSameHoweverCut()
    {
        QFETCH(QByteArray, answer);
        // Must stand before anything is played, since To and Cc lines in the answers make the
        // header list write Cc.Txt.
        TestEnvironment env;
        Shown whole;
        play(whole, {answer});
        QTEST(whole.body, "body");
        QTEST(whole.list.lines, "list");
        Shown lines;
        play(lines, lineByLine(answer));
        QCOMPARE(lines.body, whole.body);
        QCOMPARE(lines.list.lines, whole.list.lines);
        // Tries every place for one cut, so it also falls inside a CR LF, an escape, a character
        // of several bytes and an encoded-word. Cuts at 0 and at the full size would only repeat
        // the whole answer.
        for (qsizetype cut = 1; cut < answer.size(); ++cut) {
            Shown two;
            play(two, {answer.left(cut), answer.mid(cut)});
            QCOMPARE(two.body, whole.body);
            QCOMPARE(two.list.lines, whole.list.lines);
        }
    }

    void mailTextOfRandomAnswersIsTheSameHoweverCut()
    {
        // Answers put together from lines that each once decoded by their cut: folded
        // encoded-words, kana runs left open, EUC-JP, UTF-8 and Shift_JIS lines, and
        // escapes that only switch back. Cut into random pieces, each must show what
        // it shows whole.
        const QList<QByteArray> headerLines = {
            "Subject: =?UTF-8?B?5paH5a0=?=\r\n", " =?UTF-8?B?lw==?=\r\n", "\t=?ISO-2022-JP?B?GyRCOzMbKEI=?=\r\n",
            "From: =?UTF-8?B?5bGx?= <a@x.jp>\r\n", "To: b@x.jp\r\n", "References: <r@x>\r\n", " <s@x>\r\n",
            "Date: \x1b(I1\r\n", "X-Mailer: \xa4\xb3\r\n", "Cc: c@x.jp\n",
        };
        const QList<QByteArray> bodyLines = {
            "\x1b(I12\r\n", "123\r\n", "\xa4\xb3\xa4\xf3\r\n", "\x8e\xb1\r\n", "\x82\xa0\x82\xa2\r\n",
            "\xe5\xb1\xb1\r\n", "a\x1b(Bb\r\n", "=?UTF-8?B?5bGx?=\r\n", " =?UTF-8?B?55Sw?=\r\n", "\x1b$B$\"\r\n",
            "Subject: in the body\r\n", "\r\n",
        };
        // The fixed seed gives the same answers and cuts in every run, so a failure can be
        // repeated.
        QRandomGenerator random(20261220);
        TestEnvironment env;
        for (int round = 0; round < 300; ++round) {
            QByteArray answer;
            // bounded(6) gives 0 to 5 and the loop also runs for 0, so there are one to six header
            // lines, never none.
            for (int i = random.bounded(6); i >= 0; --i)
                answer += headerLines[random.bounded(headerLines.size())];
            // In about one answer of four the empty line is left out, so body lines follow the
            // header directly and are read as part of it until an empty one comes.
            if (random.bounded(4) > 0)
                answer += "\r\n";
            for (int i = random.bounded(6); i >= 0; --i)
                answer += bodyLines[random.bounded(bodyLines.size())];
            // There is no expected text for a random answer: the test proves only that the cut
            // answer agrees with the whole one.
            Shown whole;
            play(whole, {answer});
            QList<QByteArray> pieces;
            for (qsizetype pos = 0; pos < answer.size();) {
                // The upper bound is exclusive, so pieces are 1 to 11 bytes long. mid() shortens
                // the last one when it would run past the end.
                const qsizetype size = random.bounded(1, 12);
                pieces << answer.mid(pos, size);
                pos += size;
            }
            Shown cut;
            play(cut, pieces);
            QCOMPARE(cut.body, whole.body);
            QCOMPARE(cut.list.lines, whole.list.lines);
            QCOMPARE(cut.headers.ReferencesText, whole.headers.ReferencesText);
        }
    }

    void endlessFoldedHeaderIsNotHeldWithoutLimit()
    {
        // A header line folded on and on would be held for ever: past a bound it is
        // shown as far as it has come.
        TestEnvironment env;
        Shown shown;
        // Driven by hand and not through play(), because the body has to be looked at between the
        // pieces.
        MailText text(&shown);
        text.Begin();
        text.Add("Subject: s\r\n");
        // Stops at the first text shown. Should nothing ever be shown, the loop ends after 100000
        // lines of 19 bytes, about 1.9 million bytes, and the next check fails.
        for (int i = 0; i < 100000 && shown.body.isEmpty(); ++i)
            text.Add(" folded on and on\r\n");
        QVERIFY(!shown.body.isEmpty());
        // Keeps the bound itself small: holding back more than a million characters before showing
        // them would fail here.
        QVERIFY(shown.body.size() < 1024 * 1024);
        text.End();
    }

    // Unlike the write of Cc.Txt, the deletion doesn't wait for the end of the header: no empty
    // line is fed before the file is checked. A file left from before must go too, not only an
    // address collected from this mail.
    void replyToDeletesAnEarlierCcFile()
    {
        TestEnvironment env;
        env.WriteFile(u"Cc.Txt"_qs, "old@x.jp\r\n");
        HeaderList headers;
        ListTarget list;
        headers.AddHeaderLine(list, u"Reply-To: r@x.jp"_qs);
        QVERIFY(!env.FileExists(u"Cc.Txt"_qs));
        QVERIFY(headers.ReplyToSeen);
    }
};

// Runs with a QCoreApplication only, so these tests need no display; a test that creates widgets
// can't be added here.
QTEST_GUILESS_MAIN(TestHeaderList)
#include "tst_headerlist.moc"
