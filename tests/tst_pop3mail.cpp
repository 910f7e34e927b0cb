// The mail list, fetching, deleting and the check passes against the scripted fake server.
#include "MailboxFixture.h"

#include "Codes.h"
#include "EventWait.h"
#include "FrmHead.h"

#include <QDir>
#include <QTest>
#include <QTimer>

namespace {

// 山田 in the From name (ISO-2022-JP B word) and in the Subject (UTF-8 B word);
// こんにちは in the ISO-2022-JP body; a byte-stuffed line; a forwarded header in the body.
const QByteArray Mail = "From: =?ISO-2022-JP?B?GyRCOzNFRBsoQg==?= <yamada@example.jp>\r\n"
                        "Subject: =?UTF-8?B?5bGx55Sw?=\r\n"
                        "To: taro@example.jp\r\n"
                        "\r\n"
                        "\x1b$B$3$s$K$A$O\x1b(B\r\n"
                        "..dot line\r\n"
                        "Reply-To: forwarded@example.jp\r\n";
// What the body box holds once Mail has been fetched: both encoded words read as text, the escape
// sequences are gone, and the doubled dot of "..dot line" is down to one. The final ".\r\n" is the
// answer's dot line. Mail does not contain it, so the tests append it when they build an answer.
const QString MailShown = u"From: 山田 <yamada@example.jp>\r\nSubject: 山田\r\nTo: taro@example.jp\r\n\r\n"
                          u"こんにちは\r\n.dot line\r\nReply-To: forwarded@example.jp\r\n.\r\n"_qs;
// Header lines as the header list holds them, without line ends. They stop at the empty line of
// Mail.
const QStringList MailHeaders = {u"From: 山田 <yamada@example.jp>"_qs, u"Subject: 山田"_qs, u"To: taro@example.jp"_qs};

const QByteArray FoldedAnswer = "+OK\r\nSubject: =?UTF-8?B?5paH5a0=?=\r\n =?UTF-8?B?lw==?=\r\nTo: t@x.jp\r\n\r\n"
                                 "\x1b(I1\r\n123\r\n.\r\n";

// Sends `bytes` in two writes cut at `cut`, with a pause between them.
FakeServer::Script cutInTwo(const QByteArray &bytes, qsizetype cut)
{
    // `cut` counts bytes, so the first write holds bytes 0 to cut - 1. In "+OK 2 messages:\r\n1
    // 120..." a cut at 17 sends just the status line first. The pause keeps the two writes from
    // reaching the client as one piece. Callers handle their -1 for "one write" before they come
    // here.
    return {FakeServer::Step::send(bytes.left(cut)), {FakeServer::Step::Pause, {}, 80},
            FakeServer::Step::send(bytes.mid(cut))};
}

// Sends `bytes` one line per write, with a pause after each.
FakeServer::Script lineByLine(const QByteArray &bytes)
{
    // `bytes` must end in a line feed. For a last line without one, indexOf() would give -1 and
    // `end` would become 0, which sends the loop back to the front for good.
    FakeServer::Script script;
    for (qsizetype pos = 0; pos < bytes.size();) {
        // The + 1 keeps the line feed with its line and turns the index into the start of the next
        // one: for "+OK\r\n" the feed is at 4 and `end` is 5. A line that ends in a bare LF is cut
        // off in the same way.
        const qsizetype end = bytes.indexOf('\n', pos) + 1;
        script << FakeServer::Step::send(bytes.mid(pos, end - pos)) << FakeServer::Step{FakeServer::Step::Pause, {}, 60};
        pos = end;
    }
    return script;
}

FakeServer::Script loggedIn(const QString &more = QString())
{
    // The login and `more` are parsed as one script, so `more` goes on right after the login's
    // answers. In it "<" is a line awaited from the client, ">" an answer line, and ">>" an answer
    // with its line ends spelled out as escapes. `more` may end in an awaited command without an
    // answer; the caller then appends raw send steps, which can be cut anywhere.
    return FakeServer::Parse(MailboxFixture::LoginScript() + more);
}

// Logs in, fetches a mail list of `listing` (script escapes) and selects its first mail;
// the server then plays `more`.
void openMailList(MailboxFixture &f, const QString &listing, const QString &more)
{
    // The script has to be in place before Login(), which already plays its first part. The status
    // line says "n messages" on purpose of the listing: the rows must come from the listing lines,
    // as there is no number to read there.
    f.server.AddConnection(loggedIn(u"< LIST \n> +OK n messages:\n>> "_qs + listing + u"\n"_qs + more));
    f.Login(f.server.HostText());
    f.window->BtnMail->click();
    // Row 0 is the heading, so the first mail is row 1. The list must be filled by now, which
    // relies on click() returning after the whole answer has come.
    f.window->LstMail->setCurrentRow(1);
}

} // namespace

// The server tests share one pattern: script the answers, log in, press buttons or call the
// window's procedures, then compare lists, boxes and log. An empty Failure() means that the client
// kept to the script, and Finished() that the script was played to its end. Each test builds its
// own fixture, but the ModPOP3 settings and the modal runner live outside it and carry over from
// one test to the next.
class TestPop3Mail : public QObject {
    Q_OBJECT
private slots:
    void mailList_data()
    {
        QTest::addColumn<QByteArray>("answer");
        // Offsets are taken from the answer itself with indexOf(), so they follow when its text is
        // changed.
        QTest::addColumn<int>("cut");  // -1: one write
        const QByteArray answer = "+OK 2 messages:\r\n1 120\r\n2 4512\r\n.\r\n";
        QTest::newRow("status and listing together") << answer << -1;
        QTest::newRow("status apart") << answer << int(answer.indexOf("1 120"));
        // The first write ends in "1 1" and the second starts with "20". Read as a line too early,
        // the first mail would be listed as "1 1".
        QTest::newRow("cut inside a listing line") << answer << int(answer.indexOf("20\r\n2"));
        // Two bytes before the end lies between the dot and its CR LF, so the first write ends in
        // a lone ".", which is not yet a finished dot line.
        QTest::newRow("cut inside the dot line") << answer << int(answer.size() - 2);
    }
    void mailList()
    {
        QFETCH(QByteArray, answer);
        QFETCH(int, cut);
        MailboxFixture f;
        // The blank after LIST belongs to the line the client sends; the log check below shows it
        // as well.
        FakeServer::Script script = loggedIn(u"< LIST "_qs);
        script += cut < 0 ? FakeServer::Script{FakeServer::Step::send(answer)} : cutInTwo(answer, cut);
        f.server.AddConnection(script);
        f.Login(f.server.HostText());
        // The body box is emptied first, so that the check on Body() proves that the listing puts
        // nothing there.
        f.window->EdtBun->SetText(QString());
        f.window->BtnMail->click();
        QCOMPARE(f.server.Failure(), QString());
        // The heading and two mails. The dot line ends the listing and gets no row.
        QCOMPARE(f.window->LstMail->count(), 3);
        QCOMPARE(f.window->LstMail->LineText(0), u"ﾒｲﾙ一覧"_qs);
        QCOMPARE(f.window->LstMail->LineText(1), u"1 120"_qs);
        QCOMPARE(f.window->LstMail->LineText(2), u"2 4512"_qs);
        // The log ends at the status line: the listing lines go to the mail list and are not
        // logged.
        QVERIFY(f.Log().endsWith(u"LIST \r\n+OK 2 messages:\r\n"_qs));
        QCOMPARE(f.Body(), QString());
        QVERIFY(f.window->BtnGetHead->isEnabled());
    }

    void tenThousandMails()
    {
        MailboxFixture f;
        QByteArray answer = "+OK 10000 messages:\r\n";
        for (int i = 1; i <= 10000; ++i)
            answer += QByteArray::number(i) + ' ' + QByteArray::number(1000 + i) + "\r\n";
        answer += ".\r\n";
        FakeServer::Script script = loggedIn(u"< LIST "_qs);
        // The cut at byte 4099 falls inside a line. The status line takes 21 bytes, mails 1 to 9
        // take 8 each, 10 to 99 take 9 and from 100 on 10, so mail 100 starts at 903. After 319
        // more lines, 6 bytes are left, and the first write ends in "419 14" of "419 1419".
        script += cutInTwo(answer, 4096 + 3);
        f.server.AddConnection(script);
        f.Login(f.server.HostText());
        f.window->BtnMail->click();
        QCOMPARE(f.window->LstMail->count(), 10001);
        // With the heading at row 0 a mail's row equals its number here, and its size is 1000 plus
        // that number.
        QCOMPARE(f.window->LstMail->LineText(10000), u"10000 11000"_qs);
    }

    void fetchWholeMail_data()
    {
        QTest::addColumn<int>("cut");
        // The test builds the same answer again, and the offsets below count bytes in it. The two
        // expressions must stay alike, or the cuts land elsewhere than the row names say.
        const QByteArray answer = "+OK 240 octets\r\n" + Mail + ".\r\n";
        QTest::newRow("one write") << -1;
        // The status line "+OK 240 octets\r\n" is 16 bytes long, so this cut is 16 and the second
        // write opens with the first header.
        QTest::newRow("status line apart") << int(answer.indexOf("From"));
        QTest::newRow("inside a header line") << int(answer.indexOf("ject:"));
        // Two characters into a base64 group of four, so that neither write holds the whole group.
        QTest::newRow("inside an encoded-word") << int(answer.indexOf("5bGx") + 2);
        // The first write ends in the bare ESC. The decoder has to hold it back until "$B" comes,
        // or the switch to two-byte characters is lost.
        QTest::newRow("inside an escape sequence") << int(answer.indexOf("\x1b$B") + 1);
        // "$3" is こ and "$s" is ん, so the first write ends in the first byte of ん. Both that byte
        // and the two-byte state must last until the next write.
        QTest::newRow("inside a two-byte run") << int(answer.indexOf("$3$s") + 3);
        QTest::newRow("inside the dot line") << int(answer.size() - 2);
    }
    void fetchWholeMail()
    {
        QFETCH(int, cut);
        MailboxFixture f;
        const QByteArray answer = "+OK 240 octets\r\n" + Mail + ".\r\n";
        // The script ends with the awaited RETR, and the answer is added as raw steps, because the
        // cut may fall inside an escape sequence or a line.
        FakeServer::Script script = loggedIn(u"< LIST \n> +OK n messages:\n>> 1 240\\r\\n.\\r\\n\n< RETR 1"_qs);
        script += cut < 0 ? FakeServer::Script{FakeServer::Step::send(answer)} : cutInTwo(answer, cut);
        f.server.AddConnection(script);
        f.Login(f.server.HostText());
        f.window->BtnMail->click();
        f.window->LstMail->setCurrentRow(1);
        f.window->BtnGetHead->click();
        QCOMPARE(f.server.Failure(), QString());
        // The body box keeps the status line in front of the mail and the dot line behind it.
        QCOMPARE(f.Body(), u"+OK 240 octets\r\n"_qs + MailShown);
        QStringList headers;
        for (int i = 0; i < f.window->LstHead->count(); ++i)
            headers << f.window->LstHead->item(i)->text();
        QCOMPARE(headers, MailHeaders);  // the forwarded Reply-To: in the body is not among them
        QVERIFY(f.Log().endsWith(u"RETR 1\r\n"_qs));
        // The To: address of the header is filed with a line end. The Reply-To: in the mail's body
        // does not reach the file.
        QCOMPARE(Codes::fromSjis(f.env.ReadFile(u"Cc.Txt"_qs)), u"taro@example.jp\r\n"_qs);
        QVERIFY(f.window->BtnGetHead->isEnabled());
        // With no command pending the engine is ready for the next one, whichever way the answer
        // was cut.
        QCOMPARE(f.window->Engine->PendingCommand, int(CmdNone));
    }

    // On a full disk Cc.Txt cannot be written: the fetch shows why and ends
    // cleanly, and no partial Cc.Txt is left for the reply.
    void fullDiskDuringTheFetchIsShown()
    {
        MailboxFixture f;
        const QByteArray answer = "+OK 240 octets\r\n" + Mail + ".\r\n";
        FakeServer::Script script = loggedIn(u"< LIST \n> +OK n messages:\n>> 1 240\\r\\n.\\r\\n\n< RETR 1"_qs);
        script += FakeServer::Script{FakeServer::Step::send(answer)};
        f.server.AddConnection(script);
        f.Login(f.server.HostText());
        f.window->BtnMail->click();
        f.window->LstMail->setCurrentRow(1);
        {
            // The limit lies far below the 17 bytes of the address and its line end, so writing
            // Cc.Txt fails. It is set in a block of its own to be lifted again before the checks
            // run.
            FileSizeLimit full(4);
            f.window->BtnGetHead->click();
        }
        QVERIFY(!f.env.FileExists(u"Cc.Txt"_qs));
        QCOMPARE(f.env.boxes.size(), 1);
        // Only the start of the text is compared: the path and the fixed words. What follows is
        // the reason for the failure, which the test leaves open.
        QVERIFY2(f.env.boxes[0].text.startsWith(f.env.Path(u"Cc.Txt"_qs) + u" に書けません: "_qs),
                 qPrintable(f.env.boxes[0].text));
        // QTRY keeps the event loop running while it waits, so the button may come back some time
        // after click() has returned.
        QTRY_VERIFY(f.window->BtnGetHead->isEnabled());
    }

    void foldedHeaderReadsTheSameHoweverCut_data()
    {
        // 文字 folded over two UTF-8 words with 字 split between them; ｱ left open at a line end,
        // then digits that a kana run would turn into ｱｲｳ.
        QTest::addColumn<int>("cut");  // -1: one write, 0: line by line
        const QByteArray answer = FoldedAnswer;
        QTest::newRow("one write") << -1;
        QTest::newRow("line by line") << 0;
        // The blank at the front of the searched text belongs to the folded line, so the first
        // write ends right after the first half of the Subject. Its line end alone does not finish
        // the header: the next line may still continue it.
        QTest::newRow("between the folded lines") << int(answer.indexOf(" =?UTF-8?B?lw"));
        // The first write ends with the kana line, whose kana state is still open. It must not be
        // carried into the write that starts with the digits.
        QTest::newRow("between the kana line and the next") << int(answer.indexOf("123"));
    }
    void foldedHeaderReadsTheSameHoweverCut()
    {
        QFETCH(int, cut);
        MailboxFixture f;
        FakeServer::Script script = loggedIn(u"< LIST \n> +OK n messages:\n>> 1 240\\r\\n.\\r\\n\n< RETR 1"_qs);
        // Below zero is one write, zero is a write per line, and a positive number is the byte
        // offset of a single cut.
        script += cut < 0 ? FakeServer::Script{FakeServer::Step::send(FoldedAnswer)}
                  : cut == 0 ? lineByLine(FoldedAnswer) : cutInTwo(FoldedAnswer, cut);
        f.server.AddConnection(script);
        f.Login(f.server.HostText());
        f.window->BtnMail->click();
        f.window->LstMail->setCurrentRow(1);
        f.window->BtnGetHead->click();
        QCOMPARE(f.server.Failure(), QString());
        // The folded Subject is shown as one line, with the line end and the blank between its two
        // encoded words gone. "123" stays digits, since each line starts in plain ASCII again.
        QCOMPARE(f.Body(), u"+OK\r\nSubject: 文字\r\nTo: t@x.jp\r\n\r\nｱ\r\n123\r\n.\r\n"_qs);
        QStringList headers;
        for (int i = 0; i < f.window->LstHead->count(); ++i)
            headers << f.window->LstHead->item(i)->text();
        QCOMPARE(headers, (QStringList{u"Subject: 文字"_qs, u"To: t@x.jp"_qs}));
    }

    void encodedWordCannotForgeAHeaderLine()
    {
        // The Subject decodes to "hello" CR LF "Reply-To: evil@evil.example": it stays one
        // line, the reply goes where it should, and Cc.Txt keeps the To: address.
        MailboxFixture f;
        openMailList(f, u"1 100\\r\\n.\\r\\n"_qs,
                     u"< RETR 1\n>> +OK\\r\\nTo: t@x.jp\\r\\n"
                     "Subject: =?UTF-8?B?aGVsbG8NClJlcGx5LVRvOiBldmlsQGV2aWwuZXhhbXBsZQ==?=\\r\\n\\r\\nx\\r\\n.\\r\\n"_qs);
        f.window->BtnGetHead->click();
        QCOMPARE(f.server.Failure(), QString());
        QStringList headers;
        for (int i = 0; i < f.window->LstHead->count(); ++i)
            headers << f.window->LstHead->item(i)->text();
        // The two blanks after "hello" stand where the decoded CR and LF were: each is replaced by
        // one blank, so the text stays whole but can't open a new line.
        QCOMPARE(headers, (QStringList{u"To: t@x.jp"_qs, u"Subject: hello  Reply-To: evil@evil.example"_qs}));
        QCOMPARE(Codes::fromSjis(f.env.ReadFile(u"Cc.Txt"_qs)), u"t@x.jp\r\n"_qs);
    }

    void pendingSubjectStaysWithItsMail()
    {
        // The first header has no empty line: its Subject is listed when its answer
        // ends, and the next mail's list does not get it.
        MailboxFixture f;
        // A header line may be continued by the next one, so the Subject is held until another
        // line settles it. Here the dot line follows at once, with no empty line to end the header
        // block. Left pending, it would turn up at the head of the second mail's list.
        openMailList(f, u"1 100\\r\\n2 100\\r\\n.\\r\\n"_qs,
                     u"< TOP 1 1\n>> +OK\\r\\nSubject: first\\r\\n.\\r\\n\n"
                     "< TOP 2 1\n>> +OK\\r\\nFrom: a@x.jp\\r\\n\\r\\nx\\r\\n.\\r\\n"_qs);
        QVERIFY(f.window->BtnGetHead2());
        QCOMPARE(f.window->LstHead->count(), 1);
        QCOMPARE(f.window->LstHead->item(0)->text(), u"Subject: first"_qs);
        f.window->LstMail->setCurrentRow(2);
        QVERIFY(f.window->BtnGetHead2());
        QCOMPARE(f.server.Failure(), QString());
        // One entry, so the list was emptied for the second mail and nothing from the first was
        // added to it.
        QCOMPARE(f.window->LstHead->count(), 1);
        QCOMPARE(f.window->LstHead->item(0)->text(), u"From: a@x.jp"_qs);
    }

    void closedSessionStillListsItsPendingSubject()
    {
        MailboxFixture f;
        // The server closes right after the Subject, so neither an empty line nor a dot line comes
        // to settle it.
        openMailList(f, u"1 100\\r\\n.\\r\\n"_qs, u"< TOP 1 1\n>> +OK\\r\\nFrom: a@x.jp\\r\\nSubject: cut off\\r\\n\nclose"_qs);
        // The fetch reports failure because the dot line never came, yet the header lines received
        // before the close are still listed. Failure() stays empty, as the close is part of the
        // script.
        QVERIFY(!f.window->BtnGetHead2());
        QCOMPARE(f.server.Failure(), QString());
        QStringList headers;
        for (int i = 0; i < f.window->LstHead->count(); ++i)
            headers << f.window->LstHead->item(i)->text();
        QCOMPARE(headers, (QStringList{u"From: a@x.jp"_qs, u"Subject: cut off"_qs}));
    }

    void blankTrimsKeepTabsAndFullWidthSpaces()
    {
        // The condition of a check pass is trimmed of blanks only: 　山田 keeps its
        // full-width space, a TAB stays.
        QString name, value;
        // The text is split at its first blank, and the value loses the blank at its end but not
        // the TAB before it. QString::trimmed() would not do here: it takes TABs and U+3000 for
        // white space and would strip both.
        ModPOP3::SplitAtSpace(u"Subject: \u3000山田\t "_qs, name, value);
        QCOMPARE(name, u"Subject:"_qs);
        QCOMPARE(value, u"\u3000山田\t"_qs);
        FrmHead dialog(nullptr);
        dialog.EdtAtai->setText(u" \u3000山田 "_qs);
        dialog.EdtMark->setText(u"\t! "_qs);
        dialog.BtnOK->click();
        QCOMPARE(dialog.Value, u"\u3000山田"_qs);
        QCOMPARE(dialog.Mark, u"\t!"_qs);
    }

    void listingWithBareLineFeeds()
    {
        MailboxFixture f;
        // Here both the status line and the listing end in LF alone. The rows must come out as
        // they do with CR LF.
        f.server.AddConnection(loggedIn(u"< LIST \n>> +OK 2 messages:\\n1 120\\n2 4512\\n.\\n"_qs));
        f.Login(f.server.HostText());
        f.window->BtnMail->click();
        QCOMPARE(f.server.Failure(), QString());
        QCOMPARE(f.window->LstMail->count(), 3);
        QCOMPARE(f.window->LstMail->LineText(1), u"1 120"_qs);
        QCOMPARE(f.window->LstMail->LineText(2), u"2 4512"_qs);
    }

    void fetchWaitsForTheDotLine()
    {
        MailboxFixture f;
        openMailList(f, u"1 240\\r\\n.\\r\\n"_qs,
                     u"< TOP 1 1\n>> +OK\\r\\nFrom: a@x.jp\\r\\n\npause 1500\n>> \\r\\nfirst line\\r\\n.\\r\\n"_qs);
        QVERIFY(f.window->BtnGetHead2());  // waits beyond the one-second grace of old
        QCOMPARE(f.Body(), u"+OK\r\nFrom: a@x.jp\r\n\r\nfirst line\r\n.\r\n"_qs);
        QCOMPARE(f.window->LstHead->count(), 1);
    }

    // Sampled while the body streams in: a plain mail keeps no raw copy of itself once its
    // header block has come (its empty line opening the next write); a MIME mail keeps
    // every byte and gets its readable view at the end.
    void onlyAMimeMailKeepsItsRawText_data()
    {
        // The header column lacks the empty line, because the test sends that with the body. In
        // the base64 row the transfer encoding stands on a folded line, so whether the mail needs
        // a view can't be told from the line with the header's name.
        QTest::addColumn<QByteArray>("header");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("mime");
        QTest::addColumn<QString>("shown");  // the body box after the header block
        // こんにちは
        QTest::newRow("ISO-2022-JP text/plain 7bit")
            << QByteArray("Subject: jis\r\nContent-Type: text/plain; charset=ISO-2022-JP\r\n")
            << QByteArray("\x1b$B$3$s$K$A$O\x1b(B\r\n") << false << u"こんにちは\r\n.\r\n"_qs;
        QTest::newRow("no MIME at all") << QByteArray("Subject: plain\r\n") << QByteArray("just text\r\n") << false
                                        << u"just text\r\n.\r\n"_qs;
        // あい
        QTest::newRow("UTF-8 text/plain base64")
            << QByteArray("Subject: b64\r\nContent-Type: text/plain; charset=UTF-8\r\nContent-Transfer-Encoding:\r\n base64\r\n")
            << QByteArray("44GC44GE\r\n") << true << u"あい\r\n.\r\n"_qs;
    }
    void onlyAMimeMailKeepsItsRawText()
    {
        QFETCH(QByteArray, header);
        QFETCH(QByteArray, body);
        QFETCH(bool, mime);
        QFETCH(QString, shown);
        // This switch belongs to ModPOP3 and not to the fixture. It must be on before the fetch,
        // since the raw text is collected while the answer comes in.
        ModPOP3::DecodeMime = true;
        MailboxFixture f;
        FakeServer::Script script = loggedIn(u"< LIST \n> +OK n messages:\n>> 1 240\\r\\n.\\r\\n\n< RETR 1"_qs);
        // Three writes: the header block without its empty line, then the empty line with the
        // body, then the dot line. The longer pause before the dot line leaves the poll time to
        // see the state after the body has been taken in.
        script += {FakeServer::Step::send("+OK\r\n" + header), {FakeServer::Step::Pause, {}, 80},
                   FakeServer::Step::send("\r\n" + body), {FakeServer::Step::Pause, {}, 300},
                   FakeServer::Step::send(".\r\n")};
        f.server.AddConnection(script);
        f.Login(f.server.HostText());
        f.window->BtnMail->click();
        f.window->LstMail->setCurrentRow(1);
        // The last sample inside the answer comes in the pause after the body.
        QByteArray kept;
        int samples = 0;
        QTimer poll;
        poll.setInterval(5);
        // The timer fires inside click(), which keeps the event loop running while it waits for
        // the answer. Samples outside an answer are skipped, so `kept` holds the state from just
        // before the dot line and not what is left after the fetch.
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (!f.window->Engine->InAnswer())
                return;
            kept = f.window->Engine->Fetched.raw.Bytes();
            ++samples;
        });
        poll.start();
        f.window->BtnGetHead->click();
        poll.stop();
        QCOMPARE(f.server.Failure(), QString());
        // A plain mail is expected to give an empty `kept`, which is also its starting value.
        // Without this check that case would pass even if the poll had never looked.
        QVERIFY(samples > 10);
        // The raw text of a MIME mail is the header, the empty line and the body, without the
        // status line or the dot line.
        QCOMPARE(kept, mime ? header + "\r\n" + body : QByteArray());
        QCOMPARE(f.window->Mail.hasView, mime);
        const QString box = f.Body();
        // The box holds status line, header, empty line and body. The 4 skips the CR LF CR LF that
        // closes the header block.
        QCOMPARE(box.mid(box.indexOf(u"\r\n\r\n"_qs) + 4), shown);
    }

    void negativeAnswerAfterLoginIsLoggedAndShownOnce_data()
    {
        QTest::addColumn<QString>("procedure");
        QTest::addColumn<QString>("command");  // the command the server refuses
        QTest::newRow("LIST") << u"BtnMail"_qs << u"LIST "_qs;
        QTest::newRow("RETR") << u"BtnGetHead"_qs << u"RETR 1"_qs;
        QTest::newRow("TOP") << u"BtnGetHead2"_qs << u"TOP 1 1"_qs;
        QTest::newRow("DELE") << u"BtnDel"_qs << u"DELE 1"_qs;
        QTest::newRow("TOP in a check pass, which stops there") << u"LstMail_DblClick"_qs << u"TOP 1 1"_qs;
    }
    void negativeAnswerAfterLoginIsLoggedAndShownOnce()
    {
        QFETCH(QString, procedure);
        QFETCH(QString, command);
        MailboxFixture f;
        // After the refusal the server awaits QUIT and nothing else, so a client that went on with
        // another command would show up in Failure().
        const QString refusal = u"< "_qs + command + u"\n> -ERR [IN-USE] no such message\n< QUIT\n> +OK bye\nclose"_qs;
        // The list is filled before the refusal comes, so that the empty list at the end proves
        // that the refusal cleared it. In the LIST row it is the second LIST that is refused.
        openMailList(f, u"1 240\\r\\n2 300\\r\\n.\\r\\n"_qs, refusal);
        QCOMPARE(f.window->LstMail->count(), 3);
        if (procedure == u"BtnMail")
            f.window->BtnMail->click();
        else if (procedure == u"BtnGetHead")
            f.window->BtnGetHead->click();
        else if (procedure == u"BtnGetHead2")
            QVERIFY(!f.window->BtnGetHead2());
        else if (procedure == u"BtnDel")
            f.window->BtnDel->click();
        else
            f.window->LstMail_DblClick();
        QCOMPARE(f.server.Failure(), QString());
        QVERIFY(f.server.Finished());  // in the pass: no TOP for the second mail
        QVERIFY(!f.LoggedIn());
        QStringList boxes = f.env.BoxTexts();
        // The check pass asks this before it starts. With the question taken out, one expectation
        // fits the five rows: the refusal, shown once.
        boxes.removeAll(u"To: の内容をチェックします"_qs);
        QCOMPARE(boxes, QStringList{u"-ERR [IN-USE] no such message"_qs});
        QVERIFY(f.Log().contains(u"-ERR [IN-USE] no such message\r\nQUIT \r\n"_qs));
        // Even the heading is gone once the session has ended.
        QCOMPARE(f.window->LstMail->count(), 0);
        QVERIFY(f.window->BtnLogIn->isEnabled());
    }

    // A refusal without words refuses as one with them, at every step of a
    // session: the message says the server refused, and the session is over.
    void bareRefusalEndsTheSessionAtEveryStep_data()
    {
        QTest::addColumn<QString>("command");  // the line the server refuses, or its greeting
        QTest::addColumn<QString>("refusal");  // script escapes
        QTest::addColumn<QString>("message");
        // The text shown when the refusal brings no words of its own. A refusal with words is
        // shown as the server sent it, as in the last row.
        const QString bare = u"サーバーが拒否しました (-ERR)"_qs;
        QTest::newRow("greeting -ERR CR LF") << u"greeting"_qs << u"-ERR\\r\\n"_qs << bare;
        for (const char *command : {"USER taro", "PASS secret pw", "STAT ", "LIST ", "RETR 1", "TOP 1 1", "DELE 1"})
            QTest::addRow("%s -ERR CR LF", command) << QString::fromLatin1(command) << u"-ERR\\r\\n"_qs << bare;
        QTest::newRow("PASS -ERR LF") << u"PASS secret pw"_qs << u"-ERR\\n"_qs << bare;
        QTest::newRow("LIST -err LF") << u"LIST "_qs << u"-err\\n"_qs << bare;
        // Blanks after the code do not count as words, and the case of "-ERR" does not matter.
        QTest::newRow("RETR -Err and blanks") << u"RETR 1"_qs << u"-Err  \\r\\n"_qs << bare;
        QTest::newRow("STAT with words") << u"STAT "_qs << u"-ERR locked\\r\\n"_qs << u"-ERR locked"_qs;
    }
    void bareRefusalEndsTheSessionAtEveryStep()
    {
        QFETCH(QString, command);
        QFETCH(QString, refusal);
        QFETCH(QString, message);
        // The commands in the order a session sends them, with the answers that lead on to the
        // next one. RETR, TOP and DELE have no answer because none of them is needed to reach
        // another: each is sent straight after LIST.
        const QList<std::pair<QString, QString>> conversation = {
            {u"USER taro"_qs, u"> +OK user"_qs}, {u"PASS secret pw"_qs, u"> +OK pass"_qs}, {u"STAT "_qs, u"> +OK 2 320"_qs},
            {u"LIST "_qs, u"> +OK 2 messages\n>> 1 240\\r\\n2 300\\r\\n.\\r\\n"_qs}, {u"RETR 1"_qs, QString()},
            {u"TOP 1 1"_qs, QString()}, {u"DELE 1"_qs, QString()}};
        QString script;
        if (command != u"greeting") {
            script = u"> +OK ready\n"_qs;
            // Plays the conversation up to the refused command. For "LIST " the script answers
            // USER, PASS and STAT and then refuses LIST. For "TOP 1 1" the loop also passes RETR,
            // but skips it for its empty answer. For the greeting none of this runs, and the
            // refusal is the first line the server sends.
            for (const auto &[line, answer] : conversation) {
                if (line == command)
                    break;
                if (!answer.isEmpty())
                    script += u"< "_qs + line + u'\n' + answer + u'\n';
            }
            script += u"< "_qs + command + u'\n';
        }
        script += u">> "_qs + refusal + u"\n< QUIT\n> +OK bye\nclose"_qs;
        MailboxFixture f;
        f.server.AddConnection(script);
        f.Login(f.server.HostText());
        // STAT counts as part of the login: the dialog is accepted after its answer, so a refused
        // STAT leaves the user at the dialog.
        const bool atLogin = command == u"greeting" || command.startsWith(u"USER") || command.startsWith(u"PASS")
                             || command.startsWith(u"STAT");
        QCOMPARE(f.dialog.accepted, !atLogin);
        if (!atLogin) {
            f.window->BtnMail->click();
            f.window->LstMail->setCurrentRow(1);
            if (command.startsWith(u"RETR"))
                f.window->BtnGetHead->click();
            else if (command.startsWith(u"TOP"))
                QVERIFY(!f.window->BtnGetHead2());
            else if (command.startsWith(u"DELE"))
                f.window->BtnDel->click();
        }
        // The goodbye may still be under way when click() or Login() returns, so the test waits
        // for the script's end before it looks at the rest.
        QTRY_VERIFY_WITH_TIMEOUT(f.server.Finished(), 3000);  // the logout said QUIT, and nothing else came
        QCOMPARE(f.server.Failure(), QString());
        QCOMPARE(f.env.BoxTexts(), QStringList{message});
        QCOMPARE(f.env.boxes[0].icon, Prompts::Icon::Warning);
        QVERIFY(!f.LoggedIn());
        QVERIFY(!f.WSockOpen());
        QCOMPARE(f.window->Status(), message);
        QVERIFY(f.Log().contains(u"QUIT \r\n"_qs));
        QCOMPARE(f.window->LstMail->count(), 0);
        QVERIFY(f.window->BtnLogIn->isEnabled());
        QVERIFY(f.window->BtnMail->isEnabled());
        // The login dialog gets its OK button back, so the user can try again without opening it
        // anew.
        if (atLogin)
            QVERIFY(f.dialog.okEnabledAfter);
    }

    // Inside a mail, after its status line, "-ERR" is a line of the mail like any other.
    void refusalWordsInsideAMailAreMailText_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<bool>("cutLines");
        QTest::newRow("RETR, one write") << u"RETR 1"_qs << false;
        QTest::newRow("RETR, each line apart") << u"RETR 1"_qs << true;
        QTest::newRow("TOP, one write") << u"TOP 1 1"_qs << false;
        QTest::newRow("TOP, each line apart") << u"TOP 1 1"_qs << true;
    }
    void refusalWordsInsideAMailAreMailText()
    {
        QFETCH(QString, command);
        QFETCH(bool, cutLines);
        // Three body lines that look like refusals: bare, in small letters with a bare LF, and
        // with words. Sent a line at a time, each comes as a write of its own, just as a status
        // line would. What tells them apart is that the status line has already been read.
        const QByteArray answer = "+OK\r\nSubject: x\r\n\r\n-ERR\r\n-err\n-ERR no\r\n.\r\n";
        MailboxFixture f;
        FakeServer::Script script = loggedIn(u"< LIST \n> +OK 1 messages\n>> 1 240\\r\\n.\\r\\n\n< "_qs + command);
        script += cutLines ? lineByLine(answer) : FakeServer::Script{FakeServer::Step::send(answer)};
        // The server awaits QUIT from the logout button at the end and then waits for the client
        // to close the connection.
        script += FakeServer::Parse(u"< QUIT\n> +OK bye\nwait-close"_qs);
        f.server.AddConnection(script);
        f.Login(f.server.HostText());
        f.window->BtnMail->click();
        f.window->LstMail->setCurrentRow(1);
        if (command.startsWith(u"RETR"))
            f.window->BtnGetHead->click();
        else
            QVERIFY(f.window->BtnGetHead2());
        QVERIFY(f.env.boxes.isEmpty());
        QVERIFY(f.LoggedIn());
        // The line that came with a bare LF is shown with CR LF like its neighbours.
        QVERIFY(f.Body().endsWith(u"\r\n-ERR\r\n-err\r\n-ERR no\r\n.\r\n"_qs));
        QVERIFY(!f.server.ReceivedLines().contains(u"QUIT"_qs));
        f.window->BtnLogOut->click();
        QCOMPARE(f.server.Failure(), QString());
    }

    void selectionAndLoginChecks()
    {
        MailboxFixture f;
        f.window->BtnGetHead->click();
        QCOMPARE(f.env.BoxTexts(), QStringList{u"ログインして下さゐ"_qs});
        f.server.AddConnection(loggedIn());
        f.Login(f.server.HostText());
        // Drops the login message, so that the next check counts just the boxes of the two clicks
        // on the heading.
        f.env.boxes.clear();
        f.window->LstMail->setCurrentRow(0);  // the heading line
        f.window->BtnGetHead->click();
        f.window->BtnDel->click();
        // One box for each button: the heading is a row of the list, but it is no mail.
        QCOMPARE(f.env.BoxTexts(), QStringList(2, u"左側のリストボックスで、どれか一つ、メイルを選択してね"_qs));
        QCOMPARE(f.env.boxes[0].icon, Prompts::Icon::Information);
    }

    void fetchAndDeleteNeedASelectedLine_data()
    {
        QTest::addColumn<QString>("button");
        QTest::newRow("fetch") << u"BtnGetHead"_qs;
        QTest::newRow("delete") << u"BtnDel"_qs;
    }
    void fetchAndDeleteNeedASelectedLine()
    {
        QFETCH(QString, button);
        MailboxFixture f;
        // The script ends after the listing, so a command sent by either button would be reported
        // by Failure().
        openMailList(f, u"1 240\\r\\n.\\r\\n"_qs, QString());
        f.window->show();
        // The click below goes to a position taken from the list's layout, so the window has to be
        // on screen first.
        QVERIFY(QTest::qWaitForWindowExposed(f.window.get()));
        // Ctrl+click on the selected line deselects it; it stays the current line.
        MailListView *list = f.window->LstMail;
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::ControlModifier,
                          list->visualRowRect(1).center());
        QCOMPARE(list->currentRow(), 1);
        // The current row and the selected row now differ: 1 against -1. A button that went by
        // currentRow() would fetch or delete a mail the user had just deselected.
        QVERIFY(list->SelectedRow() == -1);
        // The button is looked up by its object name, so the names in the data rows must match
        // those in the window.
        f.window->findChild<QPushButton *>(button)->click();
        QCOMPARE(f.env.BoxTexts(), QStringList{u"左側のリストボックスで、どれか一つ、メイルを選択してね"_qs});
        QCOMPARE(f.server.Failure(), QString());
        QCOMPARE(f.server.ReceivedLines().size(), 4);  // USER, PASS, STAT, LIST: nothing more was sent
        QCOMPARE(list->LineText(1), u"1 240"_qs);  // and nothing marked
    }

    void enterInTheMailListFetches_data()
    {
        QTest::addColumn<int>("key");
        // Keypad Enter comes with KeypadModifier, as from a real keyboard. A check for "no
        // modifiers" would let Return through but not this key.
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<int>("row");  // the line Enter is pressed on
        QTest::newRow("Return on a mail line") << int(Qt::Key_Return) << int(Qt::NoModifier) << 2;
        QTest::newRow("keypad Enter on a mail line") << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << 2;
        QTest::newRow("Return on the heading") << int(Qt::Key_Return) << int(Qt::NoModifier) << 0;
    }
    void enterInTheMailListFetches()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(int, row);
        MailboxFixture f;
        // openMailList() leaves row 1 selected and the test moves to row 2, so RETR 2 shows that
        // Enter takes the line it is pressed on. For the heading the server is given nothing to
        // answer.
        openMailList(f, u"1 100\\r\\n2 200\\r\\n.\\r\\n"_qs,
                     row > 0 ? u"< RETR 2\n>> +OK 30 octets\\r\\nSubject: two\\r\\n\\r\\nbody\\r\\n.\\r\\n"_qs : QString());
        f.window->show();
        QVERIFY(QTest::qWaitForWindowActive(f.window.get()));
        MailListView *list = f.window->LstMail;
        list->setCurrentRow(row);
        list->setFocus();
        QTRY_VERIFY(list->hasFocus());
        QStringList dialogs;  // the login dialog, were the default button pressed
        // Catches any modal dialog instead of opening it, which would block the test. The names
        // gathered here must stay empty: Enter belongs to the list and must not reach the window's
        // default button.
        Prompts::SetModalRunner([&](QDialog *d) { dialogs << d->objectName(); return 0; });
        QTest::keyClick(list, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        Prompts::SetModalRunner(nullptr);
        QCOMPARE(dialogs, QStringList());
        QCOMPARE(f.server.Failure(), QString());
        QVERIFY(f.server.Finished());
        QVERIFY(f.LoggedIn());
        QStringList lines;
        for (int i = 0; i < list->count(); ++i)
            lines << list->LineText(i);
        // The lines are as they were listed. Had Enter started a check pass, addresses would have
        // been added to them.
        QCOMPARE(lines, (QStringList{u"ﾒｲﾙ一覧"_qs, u"1 100"_qs, u"2 200"_qs}));
        if (row > 0) {
            // The first four lines are USER, PASS, STAT and LIST, so mid(4) is what Enter itself
            // sent.
            QCOMPARE(f.server.ReceivedLines().mid(4), QStringList{u"RETR 2"_qs});
            QCOMPARE(f.env.BoxTexts(), QStringList());
            QVERIFY(f.Body().contains(u"Subject: two\r\n\r\nbody\r\n"_qs));
            QCOMPARE(f.window->LstHead->item(0)->text(), u"Subject: two"_qs);
        } else {
            QCOMPARE(f.server.ReceivedLines().size(), 4);  // USER, PASS, STAT, LIST: nothing more was sent
            QCOMPARE(f.env.BoxTexts(), QStringList{u"左側のリストボックスで、どれか一つ、メイルを選択してね"_qs});
        }
    }

    void doubleClickInTheMailListRunsTheToPass()
    {
        MailboxFixture f;
        // One TOP is scripted, so a fetch started by the first click of the pair would break the
        // script.
        openMailList(f, u"1 100\\r\\n.\\r\\n"_qs, u"< TOP 1 1\n>> +OK\\r\\nTo: one@x.jp\\r\\n\\r\\n.\\r\\n"_qs);
        f.window->show();
        QVERIFY(QTest::qWaitForWindowActive(f.window.get()));
        MailListView *list = f.window->LstMail;
        const QPoint at = list->visualRowRect(1).center();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, at);  // a double-click's first click
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        QCOMPARE(f.server.Failure(), QString());
        QVERIFY(f.server.Finished());
        QCOMPARE(f.server.ReceivedLines().mid(4), QStringList{u"TOP 1 1"_qs});  // the pass's header fetch, no RETR
        QCOMPARE(f.env.BoxTexts(), QStringList{u"To: の内容をチェックします"_qs});
        // The pass adds the address it found to the mail's line, after one blank.
        QCOMPARE(list->LineText(1), u"1 100 one@x.jp"_qs);
    }

    void fileErrorEndsTheProcedureCleanly_data()
    {
        QTest::addColumn<QString>("procedure");
        QTest::addColumn<QString>("conversation");  // after the listing
        QTest::addColumn<bool>("inStep");           // the session goes on and takes the next command
        // Cc.Txt is a folder: it can be neither deleted nor written.
        QTest::newRow("Cc.Txt cannot be deleted before RETR") << u"BtnGetHead"_qs << QString() << true;
        // The answer is complete and correct, and the error arises on the client's side while it
        // is being read. The rest of it, up to the dot line, must still be taken off the
        // connection.
        QTest::newRow("Cc.Txt cannot be written while TOP's answer arrives")
            << u"BtnGetHead2"_qs << u"< TOP 1 1\n>> +OK\\r\\nTo: b@x.jp\\r\\nSubject: s\\r\\n\\r\\nx\\r\\n.\\r\\n"_qs << true;
        // The list has two mails but only the first TOP is scripted, so a pass that went on after
        // the error would break the script.
        QTest::newRow("Cc.Txt cannot be written in a check pass, which stops there")
            << u"LstMail_DblClick"_qs << u"< TOP 1 1\n>> +OK\\r\\nTo: b@x.jp\\r\\n\\r\\nx\\r\\n.\\r\\n"_qs << true;
    }
    void fileErrorEndsTheProcedureCleanly()
    {
        QFETCH(QString, procedure);
        QFETCH(QString, conversation);
        MailboxFixture f;
        // The folder inside makes Cc.Txt a folder that is not empty, so it can't be removed as an
        // empty one either.
        QVERIFY(QDir(f.env.Path(QString())).mkpath(u"Cc.Txt/kept"_qs));
        // DELE is scripted after the failing step to test the session itself: its answer must be
        // the next thing the client reads. In the first row no RETR is scripted, because deleting
        // Cc.Txt fails before the command is sent.
        openMailList(f, u"1 240\\r\\n2 300\\r\\n.\\r\\n"_qs,
                     conversation + u"\n< DELE 1\n> +OK deleted"_qs);
        if (procedure == u"BtnGetHead")
            f.window->BtnGetHead->click();
        else if (procedure == u"BtnGetHead2")
            QVERIFY(!f.window->BtnGetHead2());
        else
            f.window->LstMail_DblClick();
        QStringList boxes = f.env.BoxTexts();
        boxes.removeAll(u"To: の内容をチェックします"_qs);
        QCOMPARE(boxes.size(), 1);
        QVERIFY2(boxes[0].contains(u"Cc.Txt"_qs), qPrintable(boxes[0]));
        QCOMPARE(f.env.boxes.last().icon, Prompts::Icon::Warning);
        // Outside an answer and with nothing pending. Were lines of the TOP answer left over, DELE
        // would take one of them for its own status line.
        QVERIFY(!f.window->Engine->InAnswer());
        QCOMPARE(f.window->Engine->PendingCommand, int(CmdNone));
        QVERIFY(f.window->BtnGetHead->isEnabled());
        QVERIFY(f.LoggedIn());
        // In step: the next command gets its own answer.
        f.window->LstMail->setCurrentRow(1);
        f.window->BtnDel->click();
        QCOMPARE(f.server.Failure(), QString());
        QVERIFY(f.server.Finished());
        QVERIFY(f.Log().endsWith(u"DELE 1\r\n+OK deleted\r\n"_qs));
    }

    void checkPassKeepsTheButtonsGated()
    {
        MailboxFixture f;
        // QUIT is awaited after the third TOP. A logout that got through in the middle of the pass
        // would send it too early and show in Failure().
        f.server.AddConnection(loggedIn(
            u"< LIST \n> +OK n messages:\n>> 1 100\\r\\n2 200\\r\\n3 300\\r\\n.\\r\\n\n"
            "< TOP 1 1\n>> +OK\\r\\nTo: one@x.jp\\r\\n\\r\\n.\\r\\n\n"
            "< TOP 2 1\n>> +OK\\r\\nTo: two@x.jp\\r\\n\\r\\n.\\r\\n\n"
            "< TOP 3 1\n>> +OK\\r\\nTo: three@x.jp\\r\\n\\r\\n.\\r\\n\n"
            "< QUIT\n> +OK bye\nclose"_qs));
        f.Login(f.server.HostText());
        f.window->BtnMail->click();
        // Between two mails of the pass the user presses the logout button and
        // double-clicks the list again: neither may run while the pass does.
        QStringList enabledSeen;
        int tries = 0;
        // The pass makes each mail the current row, and this signal is the way into the gap
        // between two of them. Row 1 returns before `tries` is touched. Row 2 finds it at 0,
        // raises it to 1 and runs the body. Row 3 finds 1 and returns.
        QObject::connect(f.window->LstMail, &MailListView::currentRowChanged, f.window.get(), [&](int row) {
            if (row < 2 || tries++ > 0)
                return;
            for (QPushButton *b : {f.window->BtnDel, f.window->BtnEdtCls, f.window->BtnEnd, f.window->BtnGetHead,
                                   f.window->BtnLogIn, f.window->BtnLogOut, f.window->BtnMail})
                if (b->isEnabled())
                    enabledSeen << b->objectName();
            // click() does nothing on a disabled button. The double-click is called directly and
            // has no button to hold it back, so the procedure itself must see that a pass is
            // running.
            f.window->BtnLogOut->click();
            f.window->LstMail_DblClick();
        });
        f.window->LstMail_DblClick();
        QCOMPARE(enabledSeen, QStringList());
        // One question, so the inner double-click ended before it asked anything.
        QCOMPARE(f.env.BoxTexts(), QStringList{u"To: の内容をチェックします"_qs});
        QCOMPARE(f.window->LstMail->count(), 4);
        QCOMPARE(f.window->LstMail->LineText(1), u"1 100 one@x.jp"_qs);
        QCOMPARE(f.window->LstMail->LineText(3), u"3 300 three@x.jp"_qs);
        QVERIFY(f.window->BtnLogOut->isEnabled());  // back once the pass has ended
        f.window->BtnLogOut->click();
        QCOMPARE(f.server.Failure(), QString());
        QVERIFY(f.server.Finished());
    }

    void firstFieldThatIsNoNumber()
    {
        MailboxFixture f;
        // The first field of the line goes into the command as the mail's number. "x1" is none,
        // and the error must end in a message box with the session still open.
        openMailList(f, u"x1 240\\r\\n.\\r\\n"_qs, QString());
        f.window->BtnGetHead->click();
        QCOMPARE(f.env.boxes.size(), 1);
        QVERIFY(f.env.boxes[0].text.startsWith(u"型が一致しません"_qs));
        QVERIFY(f.window->BtnGetHead->isEnabled());  // the window stays usable
        QVERIFY(f.LoggedIn());
    }

    void messageNumbersFromTheServer_data()
    {
        QTest::addColumn<QString>("line");
        // The argument has a blank in front, ready to be put behind a command word. Zeros at the
        // front are dropped: "012 240" gives " 12".
        QTest::addColumn<QString>("argument");  // empty: refused
        QTest::newRow("leading zeros go") << u"012 240"_qs << u" 12"_qs;
        // 2147483648 is 2^31 and still taken; the row below, one higher, is refused. The number
        // does not fit a signed 32-bit integer.
        QTest::newRow("the largest taken") << u"2147483648 1"_qs << u" 2147483648"_qs;
        QTest::newRow("past 2^31") << u"2147483649 1"_qs << QString();
        QTest::newRow("zero") << u"0 1"_qs << QString();
        QTest::newRow("negative") << u"-1 1"_qs << QString();
        // This number has no positive counterpart in 64 bits, so code that drops the sign by
        // negating would overflow on it.
        QTest::newRow("smallest 64-bit number") << u"-9223372036854775808 1"_qs << QString();
        QTest::newRow("past 64 bits") << u"99999999999999999999 1"_qs << QString();
    }
    void messageNumbersFromTheServer()
    {
        QFETCH(QString, line);
        QFETCH(QString, argument);
        if (!argument.isEmpty()) {
            QCOMPARE(ModPOP3::MessageNumberArgument(line), argument);
            return;
        }
        // A refused number is reported by an exception. Its text opens with the same words as the
        // box in firstFieldThatIsNoNumber().
        try {
            const QString taken = ModPOP3::MessageNumberArgument(line);
            QFAIL(qPrintable(u"taken as"_qs + taken));
        } catch (const std::runtime_error &e) {
            QVERIFY(QString::fromStdString(e.what()).startsWith(u"型が一致しません"_qs));
        }
    }

    void deleteMarksTheLine()
    {
        MailboxFixture f;
        // The line keeps its "012" while the command carries 12, and the same DELE is scripted
        // twice for the second click.
        openMailList(f, u"012 240\\r\\n.\\r\\n"_qs, u"< DELE 12\n> +OK Marked to be deleted.\n< DELE 12\n> +OK again"_qs);
        f.window->BtnDel->click();
        QCOMPARE(f.window->LstMail->LineText(1), u"012 240 *"_qs);
        QVERIFY(f.Log().endsWith(u"DELE 12\r\n+OK Marked to be deleted.\r\n"_qs));
        // The marked line "012 240 *" still gives 12 as its first field, and a line that is marked
        // already is not refused: it gets a second mark.
        f.window->BtnDel->click();
        QCOMPARE(f.window->LstMail->LineText(1), u"012 240 * *"_qs);
        QCOMPARE(f.server.Failure(), QString());
        QVERIFY(f.server.Finished());
    }

    void headerConditionPass_data()
    {
        QTest::addColumn<QString>("conversation");  // after the login
        QTest::addColumn<QString>("clicked");       // the header line double-clicked
        QTest::addColumn<QString>("typed");         // typed into the value box (null: left as offered)
        QTest::addColumn<QString>("question");
        QTest::addColumn<QStringList>("marked");    // the mail list afterwards
        // Mail 2 is marked already (two blanks); mail 3's subject differs in case only.
        QTest::newRow("name without case, value with case")
            << u"< LIST \n> +OK n messages:\n>> 1 100\\r\\n2 200 *\\r\\n3 300\\r\\n4 400\\r\\n.\\r\\n\n"
               "< TOP 1 1\n>> +OK\\r\\nSubject: Sale now\\r\\n\\r\\nx\\r\\n.\\r\\n\n"
               "< TOP 3 1\n>> +OK\\r\\nSubject: SALE now\\r\\n\\r\\nx\\r\\n.\\r\\n\n"
               "< TOP 4 1\n>> +OK\\r\\nFrom: a@x.jp\\r\\nsubject: Big Sale\\r\\n\\r\\nx\\r\\n.\\r\\n"_qs
            << u"Subject: Sale"_qs << QString() << u"Subject: に Sale を含むメイルをチェックします"_qs
            << QStringList{u"ﾒｲﾙ一覧"_qs, u"1 100 !"_qs, u"2 200 *"_qs, u"3 300"_qs, u"4 400 !"_qs};
        // An empty Subject: is listed as the bare name, without a blank: mail 2 follows
        // a matching mail, mail 5's empty Subject: a From: line holding the value.
        const QString subjects =
            u"< LIST \n> +OK n messages:\n>> 1 100\\r\\n2 200\\r\\n3 300\\r\\n4 400\\r\\n5 500\\r\\n6 600\\r\\n.\\r\\n\n"
            "< TOP 1 1\n>> +OK\\r\\nSubject: Sale now\\r\\n\\r\\nx\\r\\n.\\r\\n\n"
            "< TOP 2 1\n>> +OK\\r\\nSubject: \\r\\n\\r\\nx\\r\\n.\\r\\n\n"
            "< TOP 3 1\n>> +OK\\r\\nFrom: a@x.jp\\r\\n\\r\\nx\\r\\n.\\r\\n\n"
            "< TOP 4 1\n>> +OK\\r\\nsubject: other\\r\\n\\r\\nx\\r\\n.\\r\\n\n"
            "< TOP 5 1\n>> +OK\\r\\nFrom: Sale <s@x.jp>\\r\\nSubject:\\r\\n\\r\\nx\\r\\n.\\r\\n\n"
            "< TOP 6 1\n>> +OK\\r\\nSubject:Sale\\r\\n\\r\\nx\\r\\n.\\r\\n"_qs;
        // Mails 1, 4 and 6 have a Subject: with text and are marked whatever it says. Mails 2 and
        // 5 have the bare name and mail 3 has no Subject: at all. The question shows two blanks in
        // a row, where the empty value stands.
        QTest::newRow("empty value marks the mails whose header has a value")
            << subjects << u"Subject: Sale"_qs << u""_qs << u"Subject: に  を含むメイルをチェックします"_qs
            << QStringList{u"ﾒｲﾙ一覧"_qs, u"1 100 !"_qs, u"2 200"_qs, u"3 300"_qs, u"4 400 !"_qs, u"5 500"_qs, u"6 600 !"_qs};
        // The same mails with "Sale" as the value: mail 4 drops out because its subject is
        // "other". Mail 5 has the word in From:, which is not the header asked for. Mail 6 counts
        // although no blank follows its colon.
        QTest::newRow("a value is looked for in each mail's own line")
            << subjects << u"Subject: Sale"_qs << QString() << u"Subject: に Sale を含むメイルをチェックします"_qs
            << QStringList{u"ﾒｲﾙ一覧"_qs, u"1 100 !"_qs, u"2 200"_qs, u"3 300"_qs, u"4 400"_qs, u"5 500"_qs, u"6 600 !"_qs};
    }
    void headerConditionPass()
    {
        QFETCH(QString, conversation);
        QFETCH(QString, clicked);
        QFETCH(QString, typed);
        MailboxFixture f;
        f.server.AddConnection(loggedIn(conversation));
        f.Login(f.server.HostText());
        f.window->BtnMail->click();
        // The header line is put into the list by hand, so no mail has to be fetched first. The
        // double-click splits it at the blank into the header's name and the value offered in the
        // dialog.
        f.window->LstHead->addItem(clicked);
        f.window->LstHead->setCurrentRow(0);
        // Stands in for the user at the dialog and must be set before the double-click opens it.
        // It returns 1, the value of QDialog::Accepted.
        Prompts::SetModalRunner([typed](QDialog *d) {
            auto *head = qobject_cast<FrmHead *>(d);
            // isNull() and not isEmpty(): clearing the box is a case of its own, different from
            // leaving the offered value alone.
            if (!typed.isNull())
                head->EdtAtai->setText(typed);
            // The blanks around the mark are trimmed by the dialog. The pass puts one of its own
            // before it, so "1 100" becomes "1 100 !".
            head->EdtMark->setText(u" ! "_qs);
            head->BtnOK->click();
            return 1;
        });
        f.window->LstHead_DblClick();
        Prompts::SetModalRunner(nullptr);
        QCOMPARE(f.server.Failure(), QString());
        QVERIFY(f.server.Finished());
        QFETCH(QString, question);
        QCOMPARE(f.env.BoxTexts(), QStringList{question});
        QStringList lines;
        for (int i = 0; i < f.window->LstMail->count(); ++i)
            lines << f.window->LstMail->LineText(i);
        QTEST(lines, "marked");
    }

    void headerLineWithoutBlankKeepsTheCondition()
    {
        MailboxFixture f;
        // The second line has no blank to split at, so it yields no condition. The dialog then
        // offers the one from the first double-click again.
        f.window->LstHead->addItems({u"Subject: Sale"_qs, u"NoBlankHere"_qs});
        QStringList seen;
        Prompts::SetModalRunner([&](QDialog *d) {
            auto *head = qobject_cast<FrmHead *>(d);
            seen << head->LblMongon[0]->text() + u'|' + head->EdtAtai->text();
            head->BtnOK->click();
            return 1;
        });
        // Answers No to the question after each dialog, so no pass starts; there is no server
        // here.
        f.env.answers = {false, false};
        f.window->LstHead->setCurrentRow(0);
        f.window->LstHead_DblClick();
        f.window->LstHead->setCurrentRow(1);
        f.window->LstHead_DblClick();
        Prompts::SetModalRunner(nullptr);
        QCOMPARE(seen, (QStringList{u"Subject: に|Sale"_qs, u"Subject: に|Sale"_qs}));
    }

    void toPass()
    {
        MailboxFixture f;
        // No mail is selected before the pass, which goes through the list from row 1 by itself.
        // Mail 2 has both Reply-To: and To:, and the order of the lines decides.
        f.server.AddConnection(loggedIn(
            u"< LIST \n> +OK n messages:\n>> 1 100\\r\\n2 200\\r\\n.\\r\\n\n"
            "< TOP 1 1\n>> +OK\\r\\nTo: one@x.jp\\r\\n\\r\\n.\\r\\n\n"
            "< TOP 2 1\n>> +OK\\r\\nReply-To: r@x.jp\\r\\nTo: two@x.jp\\r\\n\\r\\n.\\r\\n"_qs));
        f.Login(f.server.HostText());
        f.window->BtnMail->click();
        f.window->LstMail_DblClick();
        QCOMPARE(f.server.Failure(), QString());
        QCOMPARE(f.env.BoxTexts(), QStringList{u"To: の内容をチェックします"_qs});
        QCOMPARE(f.window->LstMail->LineText(1), u"1 100 one@x.jp"_qs);
        QCOMPARE(f.window->LstMail->LineText(2), u"2 200 r@x.jp"_qs);  // Reply-To: came first
    }

    void passStopsAtTheFirstMailThatCannotBeFetched()
    {
        MailboxFixture f;
        f.window->LstMail->addItems({u"1 100"_qs, u"2 200"_qs, u"3 300"_qs});
        f.window->LstMail_DblClick();
        // The list has three mails but the login message comes once: the pass gives up at the
        // first failed fetch instead of repeating it for the other two.
        QCOMPARE(f.env.BoxTexts(), (QStringList{u"To: の内容をチェックします"_qs, u"ログインして下さゐ"_qs}));
    }

    void passDeclined()
    {
        MailboxFixture f;
        f.window->LstMail->addItems({u"1 100"_qs});
        f.env.answers = {false};
        f.window->LstMail_DblClick();
        // The question is the only box. No login message follows, so the pass did not try to fetch
        // anything.
        QCOMPARE(f.env.boxes.size(), 1);
        QCOMPARE(f.window->LstMail->LineText(1), u"1 100"_qs);
    }

    void ownDecoderSetting()
    {
        // ESC $ B and an invalid pair 0x24 0x20: the own decoder marks the pair as one
        // character; the converter alone marks the lone byte and keeps the blank.
        MailboxFixture f;
        QByteArray chunk("\x1b$B$ \x1b(B\r\n");
        // The setting takes effect at each call: the same window decodes the same bytes in two
        // ways without being built anew.
        ModPOP3::UseOwnDecoder = false;
        QCOMPARE(f.window->DecodeReceived(chunk), u"〓 \r\n"_qs);
        chunk = "\x1b$B$ \x1b(B\r\n";
        ModPOP3::UseOwnDecoder = true;
        QCOMPARE(f.window->DecodeReceived(chunk), u"〓\r\n"_qs);
        // The setting outlives the fixture, so it is put back for whatever runs next.
        ModPOP3::UseOwnDecoder = false;
    }
};

// The class is declared in a .cpp file, so the code moc generates for Q_OBJECT has to be included
// at the end. Without it the program would not link.
QTEST_MAIN(TestPop3Mail)
#include "tst_pop3mail.moc"
