// The mail list, fetching, deleting and the check passes against the scripted fake server.
#include "MailboxFixture.h"

#include "Codes.h"
#include "EventWait.h"
#include "FrmHead.h"
#include "MailRows.h"
#include "MailSummary.h"

#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLocale>
#include <QElapsedTimer>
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
const QString MailShown = u"From: 山田 <yamada@example.jp>\r\nSubject: 山田\r\nTo: taro@example.jp\r\n\r\n"
                          u"こんにちは\r\n.dot line\r\nReply-To: forwarded@example.jp\r\n.\r\n"_qs;
const QStringList MailHeaders = {u"From: 山田 <yamada@example.jp>"_qs, u"Subject: 山田"_qs, u"To: taro@example.jp"_qs};

const QByteArray FoldedAnswer = "+OK\r\nSubject: =?UTF-8?B?5paH5a0=?=\r\n =?UTF-8?B?lw==?=\r\nTo: t@x.jp\r\n\r\n"
                                 "\x1b(I1\r\n123\r\n.\r\n";

// Sends `bytes` in two writes cut at `cut`, with a pause between them.
FakeServer::Script cutInTwo(const QByteArray &bytes, qsizetype cut)
{
    return {FakeServer::Step::send(bytes.left(cut)), {FakeServer::Step::Pause, {}, 80},
            FakeServer::Step::send(bytes.mid(cut))};
}

// Sends `bytes` one line per write, with a pause after each.
FakeServer::Script lineByLine(const QByteArray &bytes)
{
    FakeServer::Script script;
    for (qsizetype pos = 0; pos < bytes.size();) {
        const qsizetype end = bytes.indexOf('\n', pos) + 1;
        script << FakeServer::Step::send(bytes.mid(pos, end - pos)) << FakeServer::Step{FakeServer::Step::Pause, {}, 60};
        pos = end;
    }
    return script;
}

FakeServer::Script loggedIn(const QString &more = QString())
{
    return FakeServer::Parse(MailboxFixture::LoginScript() + more);
}

// Logs in, fetches a mail list of `listing` (script escapes) and selects its first mail;
// the server then plays `more`.
void openMailList(MailboxFixture &f, const QString &listing, const QString &more)
{
    f.server.AddConnection(loggedIn(u"< LIST \n> +OK n messages:\n>> "_qs + listing + u"\n"_qs + more));
    f.Login(f.server.HostText());
    f.window->BtnMail->click();
    f.window->LstMail->setCurrentRow(1);
}

// The header pass is on: POP3.Ini without ListHeaders.
const QByteArray HeaderPassIni = "[POP3]\r\nTimeout=5\r\n";

// A TOP n 0 answer holding these header lines (CR LF added to each).
QByteArray headerAnswer(const QList<QByteArray> &lines)
{
    QByteArray answer = "+OK\r\n";
    for (const QByteArray &line : lines)
        answer += line + "\r\n";
    return answer + "\r\n.\r\n";
}

// The mail list's column `column` of line `line`, as the view shows it.
QString cell(const MailboxFixture &f, int line, int column)
{
    const MailListModel *model = f.window->LstMail->Model();
    return model->data(model->index(model->RowOfLine(line), column), Qt::DisplayRole).toString();
}

// Logs in and lists `count` mails ("n n*100"); CAPA is answered by `capa`; the
// script goes on with `more`. The header pass then runs on its own.
void listWithHeaderPass(MailboxFixture &f, int count, const QByteArray &capa, const FakeServer::Script &more)
{
    QByteArray listing = "+OK\r\n";
    for (int i = 1; i <= count; ++i)
        listing += QByteArray::number(i) + ' ' + QByteArray::number(i * 100) + "\r\n";
    FakeServer::Script script = loggedIn(u"< LIST "_qs);
    script << FakeServer::Step::send(listing + ".\r\n") << FakeServer::Parse(u"< CAPA"_qs)
           << FakeServer::Step::send(capa);
    script += more;
    f.server.AddConnection(script);
    f.Login(f.server.HostText());
    f.window->EdtBun->SetText(QString());  // the login's answers
    f.window->BtnMail->click();
}

FakeServer::Script expectTop(int number)
{
    return FakeServer::Parse(u"< TOP %1 0"_qs.arg(number));
}

const QByteArray NoCapa = "-ERR unknown command\r\n";
const QByteArray Capa = "+OK\r\nTOP\r\nUSER\r\nPIPELINING\r\nUIDL\r\n.\r\n";

// 2026-07-01 09:30 in Tokyo, as the columns should show it.
const QByteArray TokyoDate = "Date: Wed, 1 Jul 2026 09:30:00 +0900 (JST)";
QString tokyoDateShown()
{
    return ShortDateText(QDateTime(QDate(2026, 7, 1), QTime(0, 30), Qt::UTC), QDateTime::currentDateTime());
}

} // namespace

class TestPop3Mail : public QObject {
    Q_OBJECT
private slots:
    void mailList_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<int>("cut");  // -1: one write
        const QByteArray answer = "+OK 2 messages:\r\n1 120\r\n2 4512\r\n.\r\n";
        QTest::newRow("status and listing together") << answer << -1;
        QTest::newRow("status apart") << answer << int(answer.indexOf("1 120"));
        QTest::newRow("cut inside a listing line") << answer << int(answer.indexOf("20\r\n2"));
        QTest::newRow("cut inside the dot line") << answer << int(answer.size() - 2);
    }
    void mailList()
    {
        QFETCH(QByteArray, answer);
        QFETCH(int, cut);
        MailboxFixture f;
        FakeServer::Script script = loggedIn(u"< LIST "_qs);
        script += cut < 0 ? FakeServer::Script{FakeServer::Step::send(answer)} : cutInTwo(answer, cut);
        f.server.AddConnection(script);
        f.Login(f.server.HostText());
        f.window->EdtBun->SetText(QString());
        f.window->BtnMail->click();
        QCOMPARE(f.server.Failure(), QString());
        QCOMPARE(f.window->LstMail->count(), 3);
        QCOMPARE(f.window->LstMail->LineText(0), u"ﾒｲﾙ一覧"_qs);
        QCOMPARE(f.window->LstMail->LineText(1), u"1 120"_qs);
        QCOMPARE(f.window->LstMail->LineText(2), u"2 4512"_qs);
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
        script += cutInTwo(answer, 4096 + 3);
        f.server.AddConnection(script);
        f.Login(f.server.HostText());
        f.window->BtnMail->click();
        QCOMPARE(f.window->LstMail->count(), 10001);
        QCOMPARE(f.window->LstMail->LineText(10000), u"10000 11000"_qs);
    }

    // A mailbox of a million mails lists, within 64 bytes a mail, and a mail
    // from its end is fetched and deleted as on a short list.
    void millionMails()
    {
        MailboxFixture f;
        const int count = 1'000'000;
        QByteArray answer = "+OK 1000000 messages:\r\n";
        answer.reserve(16 << 20);
        for (int i = 1; i <= count; ++i)
            answer += QByteArray::number(i) + ' ' + QByteArray::number(1000 + i % 90000) + "\r\n";
        answer += ".\r\n";
        FakeServer::Script script = loggedIn(u"< LIST "_qs);
        script += FakeServer::Step::send(std::move(answer));
        script += FakeServer::Parse(u"< RETR 1000000\n>> +OK\r\nSubject: last\r\n\r\nthe last mail\r\n.\r\n\n"
                                    "< DELE 1000000\n> +OK deleted"_qs.replace(u"\r\n"_qs, u"\\r\\n"_qs));
        f.server.AddConnection(script);
        f.Login(f.server.HostText());
        const qint64 before = HeapBytes();
        QElapsedTimer t;
        t.start();
        f.window->BtnMail->click();
        const qint64 listed = t.elapsed();
        const qint64 held = HeapBytes() - before;
        QCOMPARE(f.server.Failure(), QString());
        QCOMPARE(f.window->LstMail->count(), count + 1);
        QCOMPARE(f.window->LstMail->LineText(0), u"ﾒｲﾙ一覧"_qs);
        QCOMPARE(f.window->LstMail->LineText(count), u"1000000 11000"_qs);
        QVERIFY2(held <= 64 * qint64(count) * SanitizerFactor, qPrintable(QString::number(held)));
        QVERIFY2(f.window->LstMail->Model()->Rows().Bytes() <= 32 * qint64(count), "");
        QVERIFY2(listed < 10000 * SanitizerFactor, qPrintable(QString::number(listed)));
        f.window->LstMail->setCurrentRow(count);
        f.window->BtnGetHead->click();
        QVERIFY(f.Body().contains(u"the last mail"_qs));
        f.window->BtnDel->click();
        QCOMPARE(f.server.Failure(), QString());
        QVERIFY(f.server.Finished());
        QCOMPARE(f.server.ReceivedLines().mid(4), (QStringList{u"RETR 1000000"_qs, u"DELE 1000000"_qs}));
        QCOMPARE(f.window->LstMail->LineText(count), u"1000000 11000 *"_qs);
        QCOMPARE(f.window->LstMail->LineText(count - 1), u"999999 10999"_qs);
        QCOMPARE(f.env.BoxTexts(), QStringList());
    }

    // Dates of mail headers, leniently: what RFC 5322 allows and what old
    // programs write; what is no date gives none.
    void mailDates_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDateTime>("instant");  // invalid: no date
        const auto utc = [](int y, int mo, int d, int h, int mi, int s = 0) {
            return QDateTime(QDate(y, mo, d), QTime(h, mi, s), Qt::UTC);
        };
        QTest::newRow("full") << u"Sat, 02 Jan 2027 10:00:00 +0900"_qs << utc(2027, 1, 2, 1, 0);
        QTest::newRow("no day name, no seconds") << u"2 Jan 2027 10:00 -0130"_qs << utc(2027, 1, 2, 11, 30);
        QTest::newRow("comment and folding") << u"Sat, 2 Jan 2027\r\n 10:00:05 +0000 (UTC)"_qs << utc(2027, 1, 2, 10, 0, 5);
        QTest::newRow("two-digit year") << u"Fri, 31 Dec 99 23:59:59 GMT"_qs << utc(1999, 12, 31, 23, 59, 59);
        QTest::newRow("two-digit year, 2000s") << u"1 Feb 26 00:00:00 JST"_qs << utc(2026, 1, 31, 15, 0);
        QTest::newRow("old zone") << u"Mon, 21 Dec 2026 08:00:00 EST"_qs << utc(2026, 12, 21, 13, 0);
        QTest::newRow("unknown zone as UTC") << u"21 Dec 2026 08:00:00 XYZ"_qs << utc(2026, 12, 21, 8, 0);
        QTest::newRow("month first") << u"Dec 21 2026 08:00:00 +0000"_qs << utc(2026, 12, 21, 8, 0);
        QTest::newRow("leap second") << u"31 Dec 2016 23:59:60 +0000"_qs << utc(2016, 12, 31, 23, 59, 59);
        QTest::newRow("no time") << u"21 Dec 2026"_qs << QDateTime();
        QTest::newRow("no month") << u"21 Foo 2026 08:00 +0000"_qs << QDateTime();
        QTest::newRow("31 February") << u"31 Feb 2026 08:00 +0000"_qs << QDateTime();
        QTest::newRow("garbage") << u"yesterday, about noon"_qs << QDateTime();
        QTest::newRow("empty") << QString() << QDateTime();
    }
    void mailDates()
    {
        QFETCH(QString, text);
        QFETCH(QDateTime, instant);
        const QDateTime parsed = ParseMailDate(text);
        QCOMPARE(parsed.isValid(), instant.isValid());
        if (instant.isValid())
            QCOMPARE(parsed.toMSecsSinceEpoch(), instant.toMSecsSinceEpoch());
    }

    // Sender, subject and date from a header block: the first of each, names
    // in any case, folded lines unfolded, encoded-words decoded; the body is
    // never read, and a long header costs time in proportion.
    void summaryOfAHeader()
    {
        const QByteArray header = "Received: from x\r\n by y\r\nsubject: =?ISO-2022-JP?B?GyRCMnE1RBsoQg==?=\r\n"
                                  "\t=?UTF-8?B?44Gu5qGI5YaF?=\r\nFROM: \"=?UTF-8?B?5bGx55Sw?=\" <yamada@x.jp>\r\n"
                                  "From: second@x.jp\r\nDate: 2 Jan 2027 10:00 +0900\r\n\r\nSubject: in the body\r\n";
        const MailSummary summary = MailSummary::FromHeader(header);
        QCOMPARE(summary.sender, u"山田"_qs);
        QCOMPARE(summary.subject, u"会議の案内"_qs);
        QCOMPARE(summary.date.toMSecsSinceEpoch(), QDateTime(QDate(2027, 1, 2), QTime(1, 0), Qt::UTC).toMSecsSinceEpoch());
        QCOMPARE(MailSummary::FromHeader("From: <only@x.jp>\r\n").sender, u"only@x.jp"_qs);
        QCOMPARE(MailSummary::FromHeader("From: no address\r\n").sender, u"no address"_qs);
        QCOMPARE(MailSummary::FromHeader("\r\nFrom: a@x.jp\r\n").sender, QString());
        // 256 KiB of folded lines and a subject at the end.
        QByteArray huge = "X-Long: a\r\n";
        while (huge.size() < Pop3Engine::MaxListedHeader)
            huge += " folded continuation line of the long header\r\n";
        huge += "Subject: last\r\n";
        QElapsedTimer t;
        t.start();
        QCOMPARE(MailSummary::FromHeader(huge).subject, u"last"_qs);
        QVERIFY2(t.elapsed() < 200 * SanitizerFactor, qPrintable(QString::number(t.elapsed())));
    }

    // A header longer than the list keeps is read whole and cut for the list;
    // the pass goes on with the next mail.
    void hugeHeaderIsCutForTheList()
    {
        MailboxFixture f(HeaderPassIni);
        QByteArray huge = "+OK\r\nSubject: huge\r\n";
        while (huge.size() < 2 * Pop3Engine::MaxListedHeader)
            huge += "X-Filler: " + QByteArray(70, 'x') + "\r\n";
        huge += "From: lost@x.jp\r\n\r\n.\r\n";
        FakeServer::Script more = expectTop(2);
        more << FakeServer::Step::send(huge) << expectTop(1) << FakeServer::Step::send(headerAnswer({"From: one@x.jp"}));
        listWithHeaderPass(f, 2, NoCapa, more);
        QTRY_VERIFY(!f.window->Engine->HeaderPassRunning());
        QCOMPARE(f.server.Failure(), QString());
        QCOMPARE(cell(f, 2, MailListModel::ColumnSubject), u"huge"_qs);
        QCOMPARE(cell(f, 2, MailListModel::ColumnSender), QString());  // past the cut
        QCOMPARE(cell(f, 1, MailListModel::ColumnSender), u"one@x.jp"_qs);
        QVERIFY(f.LoggedIn());
    }

    // Every line reads back exactly as it came or was set, whatever its form.
    void mailRowsKeepEveryLine_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<uint>("number");
        QTest::addColumn<qulonglong>("size");
        QTest::newRow("plain") << u"12 4512"_qs << 12u << 4512ull;
        QTest::newRow("size 0") << u"3 0"_qs << 3u << 0ull;
        QTest::newRow("largest number") << u"4294967295 1"_qs << 4294967295u << 1ull;
        QTest::newRow("number past 32 bits") << u"4294967296 1"_qs << 0u << 1ull;
        QTest::newRow("leading zero") << u"012 240"_qs << 12u << 240ull;
        QTest::newRow("two blanks") << u"1  240"_qs << 1u << 240ull;
        QTest::newRow("leading blank") << u" 1 240"_qs << 1u << 240ull;
        QTest::newRow("more fields") << u"1 240 extra"_qs << 1u << 240ull;
        QTest::newRow("deleted mark") << u"1 240 *"_qs << 1u << 240ull;
        QTest::newRow("no size") << u"7"_qs << 7u << 0ull;
        QTest::newRow("heading") << u"ﾒｲﾙ一覧"_qs << 0u << 0ull;
        QTest::newRow("To: value") << u"2 200 山田 <yamada@x.jp>"_qs << 2u << 200ull;
        QTest::newRow("empty") << QString() << 0u << 0ull;
    }
    void mailRowsKeepEveryLine()
    {
        QFETCH(QString, line);
        MailRows rows;
        rows.Append(u"1 100");
        rows.Append(line);
        rows.Append(u"3 300");
        QCOMPARE(rows.Text(1), line);
        QTEST(rows.Number(1), "number");
        QTEST(qulonglong(rows.Size(1)), "size");
        // Set, longer and shorter, and back: the neighbours stay.
        rows.SetText(1, line + u" *"_qs);
        QCOMPARE(rows.Text(1), line + u" *"_qs);
        rows.SetText(0, line);
        QCOMPARE(rows.Text(0), line);
        rows.SetText(1, u"2 200"_qs);
        QCOMPARE(rows.Text(1), u"2 200"_qs);
        QCOMPARE(rows.Text(2), u"3 300"_qs);
        QCOMPARE(rows.Text(0), line);
        // Marks set again and again do not pile up.
        for (int i = 0; i < 100000; ++i)
            rows.SetText(1, u"2 200 "_qs + QString::number(i));
        QCOMPARE(rows.Text(1), u"2 200 99999"_qs);
        QVERIFY2(rows.Bytes() < 1 << 20, qPrintable(QString::number(rows.Bytes())));
    }

    // After LIST the header of every mail comes with TOP n 0, newest first and,
    // without PIPELINING, one at a time; the columns fill, the line texts and
    // everything a fetch fills stay as they were, and a refused TOP leaves
    // that mail with its number and size, the session open.
    void headerPassFillsTheColumns()
    {
        MailboxFixture f(HeaderPassIni);
        const QDateTime today = QDateTime::currentDateTime();
        const QByteArray now = today.toString(Qt::RFC2822Date).toLatin1();
        FakeServer::Script more = expectTop(4);
        more << FakeServer::Parse(u"pause 150\nidle"_qs)  // one at a time: nothing more until the answer
             << FakeServer::Step::send(headerAnswer({"From: \"Taro Yamada\" <taro@x.jp>", "Subject: plain subject", TokyoDate}))
             << expectTop(3) << FakeServer::Step::send("-ERR no such message\r\n") << expectTop(2)
             << FakeServer::Step::send(headerAnswer({"Subject: =?UTF-8?B?5bGx55Sw?=\r\n =?UTF-8?B?5bGx55Sw?=",
                                                     "From: =?ISO-2022-JP?B?GyRCOzNFRBsoQg==?= <yamada@example.jp>",
                                                     "Date: 1 Jan 00 00:00 GMT", "To: someone@x.jp"}))
             << expectTop(1) << FakeServer::Step::send(headerAnswer({"from: hana@y.jp", "Date: " + now}));
        listWithHeaderPass(f, 4, NoCapa, more);
        QTRY_VERIFY(f.server.Finished());
        QTRY_VERIFY(!f.window->Engine->HeaderPassRunning());
        QCOMPARE(f.server.Failure(), QString());
        QVERIFY(f.LoggedIn());
        QCOMPARE(f.env.BoxTexts(), QStringList());
        QCOMPARE(f.server.ReceivedLines().mid(4),
                 (QStringList{u"CAPA"_qs, u"TOP 4 0"_qs, u"TOP 3 0"_qs, u"TOP 2 0"_qs, u"TOP 1 0"_qs}));
        const QStringList texts = {u"ﾒｲﾙ一覧"_qs, u"1 100"_qs, u"2 200"_qs, u"3 300"_qs, u"4 400"_qs};
        for (int line = 0; line < texts.size(); ++line)
            QCOMPARE(f.window->LstMail->LineText(line), texts[line]);
        using M = MailListModel;
        QCOMPARE(cell(f, 4, M::ColumnNumber), u"4"_qs);
        QCOMPARE(cell(f, 4, M::ColumnSize), u"400"_qs);
        QCOMPARE(cell(f, 4, M::ColumnSender), u"Taro Yamada"_qs);
        QCOMPARE(cell(f, 4, M::ColumnSubject), u"plain subject"_qs);
        QCOMPARE(cell(f, 4, M::ColumnDate), tokyoDateShown());
        QCOMPARE(cell(f, 3, M::ColumnSender), QString());
        QCOMPARE(cell(f, 3, M::ColumnSize), u"300"_qs);
        QCOMPARE(cell(f, 2, M::ColumnSender), u"山田"_qs);
        QCOMPARE(cell(f, 2, M::ColumnSubject), u"山田山田"_qs);
        QCOMPARE(cell(f, 2, M::ColumnDate),
                 ShortDateText(QDateTime(QDate(2000, 1, 1), QTime(0, 0), Qt::UTC), QDateTime::currentDateTime()));
        QCOMPARE(cell(f, 1, M::ColumnSender), u"hana@y.jp"_qs);  // no display name: the address
        QCOMPARE(cell(f, 1, M::ColumnDate), QLocale::system().toString(today.time(), QLocale::ShortFormat));
        QCOMPARE(cell(f, 0, M::ColumnNumber), u"ﾒｲﾙ一覧"_qs);
        // A list of its own: nothing of a fetch was touched.
        QCOMPARE(f.window->LstHead->count(), 0);
        QCOMPARE(f.Body(), QString());
        QVERIFY(!QFile::exists(f.env.Path(u"Cc.Txt"_qs)));
        QVERIFY(f.statuses.contains(u"ﾍｯﾀﾞ取得中 1/4"_qs));
        QCOMPARE(f.window->Status(), u"ﾍｯﾀﾞ取得完了 4/4"_qs);
    }

    // With PIPELINING the TOP commands go in batches, never more than 100
    // waiting for their answers (the server checks after each batch that the
    // client has sent nothing more), and every row fills.
    void pipelinedHeaderPass()
    {
        MailboxFixture f(HeaderPassIni);
        const int count = 250;
        FakeServer::Script more;
        const auto batch = [&](int from, int to) {  // the TOP lines from mail `from` down to `to`, then their answers
            QByteArray answers;
            for (int n = from; n >= to; --n) {
                more += expectTop(n);
                answers += headerAnswer({"Subject: mail " + QByteArray::number(n)});
            }
            more << FakeServer::Parse(u"pause 150\nidle"_qs) << FakeServer::Step::send(answers);
        };
        batch(250, 151);
        batch(150, 51);
        batch(50, 1);
        listWithHeaderPass(f, count, Capa, more);
        QTRY_VERIFY(f.server.Finished());
        QTRY_VERIFY(!f.window->Engine->HeaderPassRunning());
        QCOMPARE(f.server.Failure(), QString());
        QVERIFY(f.window->Engine->Pipelining);
        for (int line = 1; line <= count; ++line)
            QCOMPARE(cell(f, line, MailListModel::ColumnSubject), u"mail "_qs + QString::number(line));
        QCOMPARE(f.window->Status(), u"ﾍｯﾀﾞ取得完了 250/250"_qs);
        QVERIFY(f.LoggedIn());
    }

    // Sorting by a column: number and size as numbers, the date by its
    // instant, text by collation; the heading stays first, equal rows and rows
    // without a value keep the server's order, and the lines keep their texts.
    void sortingByAColumn_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<bool>("descending");
        QTest::addColumn<QList<int>>("lines");  // the line of each row, after the heading
        using M = MailListModel;
        QTest::newRow("number") << int(M::ColumnNumber) << false << QList<int>{2, 1, 4, 3};
        QTest::newRow("number, back") << int(M::ColumnNumber) << true << QList<int>{3, 4, 1, 2};
        QTest::newRow("size") << int(M::ColumnSize) << false << QList<int>{2, 4, 3, 1};
        QTest::newRow("size, back") << int(M::ColumnSize) << true << QList<int>{1, 3, 2, 4};
        QTest::newRow("sender") << int(M::ColumnSender) << false << QList<int>{3, 1, 4, 2};
        QTest::newRow("subject") << int(M::ColumnSubject) << false << QList<int>{3, 4, 2, 1};
        QTest::newRow("subject, back") << int(M::ColumnSubject) << true << QList<int>{1, 2, 4, 3};
        QTest::newRow("date") << int(M::ColumnDate) << false << QList<int>{3, 1, 2, 4};
        QTest::newRow("date, back") << int(M::ColumnDate) << true << QList<int>{4, 2, 1, 3};
        QTest::newRow("the server's order") << -1 << false << QList<int>{1, 2, 3, 4};
    }
    void sortingByAColumn()
    {
        QFETCH(int, column);
        QFETCH(bool, descending);
        QFETCH(QList<int>, lines);
        MailboxFixture f;
        MailListView *list = f.window->LstMail;
        const QStringList texts = {u"10 1000 *"_qs, u"9 20"_qs, u"100 300"_qs, u"11 20"_qs};
        list->addItems(texts);
        const auto date = [](const char *text) { return ParseMailDate(QString::fromLatin1(text)); };
        list->Model()->SetSummary(1, {u"beta"_qs, u"い"_qs, date("1 Jan 2026 09:00 +0900")});   // 00:00 UTC
        list->Model()->SetSummary(2, {u"gamma"_qs, u"あ"_qs, date("1 Jan 2026 01:00 +0000")});  // 01:00 UTC
        list->Model()->SetSummary(4, {u"beta"_qs, u"Subject"_qs, date("2 Jan 2026 00:00 +0000")});
        list->setCurrentRow(3);
        list->SortBy(column, descending ? Qt::DescendingOrder : Qt::AscendingOrder);
        const MailListModel *model = list->Model();
        QCOMPARE(model->LineOfRow(0), 0);
        QList<int> shown;
        for (int row = 1; row < model->rowCount(); ++row)
            shown << model->LineOfRow(row);
        QCOMPARE(shown, lines);
        for (int line = 1; line <= 4; ++line)
            QCOMPARE(list->LineText(line), texts[line - 1]);
        // The selected line is still the one the user selected.
        QCOMPARE(list->SelectedRow(), 3);
        QCOMPARE(list->currentRow(), 3);
        QCOMPARE(model->data(model->index(1, MailListModel::ColumnNumber), Qt::DisplayRole).toString(),
                 texts[lines[0] - 1].section(u' ', 0, 0));
    }

    // Clicks on a column heading sort by it and back; a row picked in the
    // sorted view is fetched and deleted by its own number, and the To: pass
    // marks each mail's own line.
    void sortedListKeepsTheServersNumbers()
    {
        MailboxFixture f(HeaderPassIni);
        FakeServer::Script more = expectTop(3);
        more << FakeServer::Step::send(headerAnswer({"Subject: a"})) << expectTop(2)
             << FakeServer::Step::send(headerAnswer({"Subject: c"})) << expectTop(1)
             << FakeServer::Step::send(headerAnswer({"Subject: b"}))
             << FakeServer::Parse(u"< DELE 3\n> +OK deleted\n"
                                  "< TOP 1 1\n>> +OK\\r\\nTo: one@x.jp\\r\\n\\r\\n.\\r\\n\n"
                                  "< TOP 2 1\n>> +OK\\r\\nTo: two@x.jp\\r\\n\\r\\n.\\r\\n"_qs);
        listWithHeaderPass(f, 3, NoCapa, more);
        QTRY_VERIFY(!f.window->Engine->HeaderPassRunning());
        f.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.window.get()));
        MailListView *list = f.window->LstMail;
        QHeaderView *heading = list->horizontalHeader();
        const auto clickHeading = [&](int column) {
            QTest::mouseClick(heading->viewport(), Qt::LeftButton, Qt::NoModifier,
                              QPoint(heading->sectionViewportPosition(column) + 4, heading->height() / 2));
        };
        list->scrollTo(list->Model()->index(0, MailListModel::ColumnSubject));
        clickHeading(MailListModel::ColumnSubject);
        clickHeading(MailListModel::ColumnSubject);  // and back: c, b, a
        QCOMPARE(heading->sortIndicatorOrder(), Qt::DescendingOrder);
        QCOMPARE(list->Model()->LineOfRow(0), 0);
        QCOMPARE(list->Model()->LineOfRow(1), 2);
        QCOMPARE(list->Model()->LineOfRow(3), 3);
        list->scrollTo(list->Model()->index(3, 0));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier,
                          list->visualRect(list->Model()->index(3, MailListModel::ColumnSubject)).center());
        QCOMPARE(list->SelectedRow(), 3);
        f.window->BtnDel->click();
        f.window->LstMail_DblClick();
        QCOMPARE(f.server.Failure(), QString());
        QVERIFY(f.server.Finished());
        QCOMPARE(f.server.ReceivedLines().mid(8), (QStringList{u"DELE 3"_qs, u"TOP 1 1"_qs, u"TOP 2 1"_qs}));
        QCOMPARE(list->LineText(1), u"1 100 one@x.jp"_qs);
        QCOMPARE(list->LineText(2), u"2 200 two@x.jp"_qs);
        QCOMPARE(list->LineText(3), u"3 300 *"_qs);
        QCOMPARE(list->Model()->LineOfRow(0), 0);
        QCOMPARE(f.env.BoxTexts(), QStringList{u"To: の内容をチェックします"_qs});
    }

    // Lines the pass has not filled get their headers when they are scrolled
    // into view (as the lines past the newest 20,000 do), once the window is idle.
    void headersOfLinesScrolledIntoView()
    {
        MailboxFixture f(HeaderPassIni);
        f.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.window.get()));
        MailListView *list = f.window->LstMail;
        const int count = 200, picked = 150;
        // Which lines show when line `picked` is scrolled into view: the same list, dry.
        QStringList dry;
        for (int i = 1; i <= count; ++i)
            dry << QString::number(i) + u' ' + QString::number(i * 100);
        list->addItems(dry);
        list->setCurrentRow(picked);
        const int first = list->Model()->LineOfRow(list->rowAt(0));
        const int last = list->Model()->LineOfRow(list->rowAt(list->viewport()->height() - 1));
        QVERIFY2(first > 2 && last >= picked && last < count - 1, qPrintable(u"%1-%2"_qs.arg(first).arg(last)));
        list->clear();
        list->addItem(FrmPOP3::MailListHeading);

        FakeServer::Script more = expectTop(count);
        more << FakeServer::Step::send(headerAnswer({"Subject: newest"})) << expectTop(count - 1)
             << FakeServer::Parse(u"pause 200"_qs) << FakeServer::Step::send(headerAnswer({"Subject: dropped"}));
        for (int line = first; line <= last; ++line)
            more << expectTop(line) << FakeServer::Step::send(headerAnswer({"Subject: s" + QByteArray::number(line)}));
        more << FakeServer::Parse(u"pause 300\nidle"_qs);
        listWithHeaderPass(f, count, NoCapa, more);
        QTRY_COMPARE(cell(f, count, MailListModel::ColumnSubject), u"newest"_qs);
        QTest::keyClick(f.window.get(), Qt::Key_Escape);  // stops the pass
        QVERIFY(!f.window->Engine->HeaderPassRunning());
        list->setCurrentRow(picked);
        QTRY_VERIFY(f.server.Finished());
        QCOMPARE(f.server.Failure(), QString());
        for (int line = first; line <= last; ++line)
            QTRY_COMPARE(cell(f, line, MailListModel::ColumnSubject), u"s"_qs + QString::number(line));
        QCOMPARE(cell(f, first - 1, MailListModel::ColumnSubject), QString());
        QCOMPARE(cell(f, count - 1, MailListModel::ColumnSubject), QString());
        QVERIFY(f.LoggedIn());
    }

    // 5,000 filled rows hold at most 2 KiB a mail, and the window answers
    // throughout: no stall of 100 ms while the rows fill.
    void filledRowsAreSmallAndTheWindowAnswers()
    {
        MailboxFixture f(HeaderPassIni);
        const int count = 5000;
        const QByteArray answer = headerAnswer(
            {"From: =?ISO-2022-JP?B?GyRCOzNFRBsoQg==?= <yamada@example.jp>", "To: taro@example.jp",
             "Subject: =?UTF-8?B?5Lya6K2w44Gu5qGI5YaF44Gn44GZ44CC5p2l6YCx44Gu5LqI5a6a44KS44GU56K66KqN44GP44Gg44GV44GE?=",
             TokyoDate, "Message-ID: <0123456789abcdef@example.jp>", "Received: from a.example.jp by b.example.jp"});
        FakeServer::Script more;
        for (int from = count; from > 0; from -= 100) {
            QByteArray answers;
            for (int n = from; n > from - 100; --n) {
                more += expectTop(n);
                answers += answer;
            }
            more << FakeServer::Step::send(answers);
        }
        QElapsedTimer sinceTick;
        qint64 longestStall = 0;
        QTimer ticks;
        QObject::connect(&ticks, &QTimer::timeout, [&] {
            longestStall = std::max(longestStall, sinceTick.restart());
        });
        const qint64 before = HeapBytes();
        sinceTick.start();
        ticks.start(5);
        listWithHeaderPass(f, count, Capa, more);
        sinceTick.restart();
        longestStall = 0;  // the listing's own procedure is no part of the filling
        QTRY_VERIFY_WITH_TIMEOUT(!f.window->Engine->HeaderPassRunning(), 20000);
        ticks.stop();
        const qint64 held = HeapBytes() - before;
        QCOMPARE(f.server.Failure(), QString());
        QCOMPARE(cell(f, 1, MailListModel::ColumnSender), u"山田"_qs);
        QCOMPARE(cell(f, count, MailListModel::ColumnSubject), u"会議の案内です。来週の予定をご確認ください"_qs);
        QVERIFY2(held <= 2048 * qint64(count) * SanitizerFactor, qPrintable(QString::number(held)));
        QVERIFY2(longestStall < 100 * SanitizerFactor, qPrintable(QString::number(longestStall)));
    }

    // On a list of more than 20,000 mails the pass fills the newest 20,000 and
    // the lines in view; the others keep number and size.
    void headerPassFillsTheNewest20000()
    {
        MailboxFixture f(HeaderPassIni);
        f.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.window.get()));
        MailListView *list = f.window->LstMail;
        const int count = FrmPOP3::HeaderPassMails + 50;
        QStringList dry;  // which lines the view shows at first: the same list, dry
        for (int i = 1; i <= count; ++i)
            dry << QString::number(i) + u' ' + QString::number(i * 100);
        list->addItems(dry);
        const int visible = list->Model()->LineOfRow(list->rowAt(list->viewport()->height() - 1));
        QVERIFY2(visible > 1 && visible < 50, qPrintable(QString::number(visible)));
        list->clear();
        list->addItem(FrmPOP3::MailListHeading);

        QList<int> order;  // the first hundred, then the lines in view, then the rest of the newest
        for (int n = count; n > count - 100; --n)
            order << n;
        for (int n = 1; n <= visible; ++n)
            order << n;
        for (int n = count - 100; n > 50; --n)
            order << n;
        FakeServer::Script more;
        for (int n : order)
            more << expectTop(n) << FakeServer::Step::send(headerAnswer({"Subject: s" + QByteArray::number(n)}));
        more << FakeServer::Parse(u"pause 200\nidle"_qs);
        listWithHeaderPass(f, count, Capa, more);
        QTRY_VERIFY_WITH_TIMEOUT(f.server.Finished(), 30000);
        QCOMPARE(f.server.Failure(), QString());
        QVERIFY(!f.window->Engine->HeaderPassRunning());
        QCOMPARE(cell(f, count, MailListModel::ColumnSubject), u"s%1"_qs.arg(count));
        QCOMPARE(cell(f, 51, MailListModel::ColumnSubject), u"s51"_qs);
        QCOMPARE(cell(f, visible, MailListModel::ColumnSubject), u"s%1"_qs.arg(visible));
        QCOMPARE(cell(f, 50, MailListModel::ColumnSubject), QString());
        QCOMPARE(cell(f, 50, MailListModel::ColumnSize), u"5000"_qs);
        QCOMPARE(f.window->Status(), u"ﾍｯﾀﾞ取得完了 %1/%1"_qs.arg(FrmPOP3::HeaderPassMails + visible));
    }

    // A header answer cut anywhere fills the same columns.
    void headerAnswerCutAnywhere_data()
    {
        QTest::addColumn<int>("cut");
        const QByteArray answer = headerAnswer({"From: =?ISO-2022-JP?B?GyRCOzNFRBsoQg==?= <yamada@example.jp>",
                                                "Subject: =?UTF-8?B?5bGx55Sw?=", TokyoDate});
        for (int cut : {1, 3, 5, 20, 40, int(answer.indexOf("Subject")) + 12, int(answer.size()) - 4, int(answer.size()) - 1})
            QTest::addRow("cut at %d", cut) << cut;
    }
    void headerAnswerCutAnywhere()
    {
        QFETCH(int, cut);
        MailboxFixture f(HeaderPassIni);
        const QByteArray answer = headerAnswer({"From: =?ISO-2022-JP?B?GyRCOzNFRBsoQg==?= <yamada@example.jp>",
                                                "Subject: =?UTF-8?B?5bGx55Sw?=", TokyoDate});
        listWithHeaderPass(f, 1, NoCapa, expectTop(1) + cutInTwo(answer, cut));
        QTRY_VERIFY(!f.window->Engine->HeaderPassRunning());
        QCOMPARE(f.server.Failure(), QString());
        QCOMPARE(cell(f, 1, MailListModel::ColumnSender), u"山田"_qs);
        QCOMPARE(cell(f, 1, MailListModel::ColumnSubject), u"山田"_qs);
        QCOMPARE(cell(f, 1, MailListModel::ColumnDate), tokyoDateShown());
        QCOMPARE(f.Body(), QString());
    }

    // A button pressed, or Esc, in the middle of the pass stops it: the answer
    // asked for is read and dropped, and the command goes out at once.
    void stopInTheMiddleOfThePass_data()
    {
        QTest::addColumn<bool>("fetch");  // the fetch button; else Esc
        QTest::newRow("fetch button") << true;
        QTest::newRow("Esc") << false;
    }
    void stopInTheMiddleOfThePass()
    {
        QFETCH(bool, fetch);
        MailboxFixture f(HeaderPassIni);
        FakeServer::Script more = expectTop(3);
        more << FakeServer::Step::send(headerAnswer({"From: three@x.jp", "Subject: three"})) << expectTop(2)
             << FakeServer::Parse(u"pause 300"_qs)
             << FakeServer::Step::send(headerAnswer({"From: two@x.jp", "Subject: two"}));
        if (fetch)
            more << FakeServer::Parse(u"< RETR 1"_qs)
                 << FakeServer::Step::send("+OK\r\nSubject: the first\r\n\r\nbody one\r\n.\r\n");
        else
            more << FakeServer::Parse(u"pause 300\nidle"_qs);
        listWithHeaderPass(f, 3, NoCapa, more);
        QTRY_COMPARE(cell(f, 3, MailListModel::ColumnSubject), u"three"_qs);
        if (fetch) {
            f.window->LstMail->setCurrentRow(1);
            f.window->BtnGetHead->click();
        } else {
            QTest::keyClick(f.window.get(), Qt::Key_Escape);
            QCOMPARE(f.window->Status(), u"ﾍｯﾀﾞ取得を中止しました"_qs);
        }
        QTRY_VERIFY(f.server.Finished());
        QCOMPARE(f.server.Failure(), QString());
        QVERIFY(f.LoggedIn());
        QVERIFY(!f.window->Engine->HeaderPassRunning());
        QCOMPARE(f.env.BoxTexts(), QStringList());
        QCOMPARE(cell(f, 2, MailListModel::ColumnSubject), QString());  // read and dropped
        QCOMPARE(cell(f, 1, MailListModel::ColumnSubject), QString());
        QStringList sent = {u"CAPA"_qs, u"TOP 3 0"_qs, u"TOP 2 0"_qs};
        if (fetch) {
            sent << u"RETR 1"_qs;
            QVERIFY(f.Body().contains(u"body one"_qs));
            QVERIFY(!f.Body().contains(u"two"_qs));
            QCOMPARE(f.window->LstHead->item(0)->text(), u"Subject: the first"_qs);
        }
        QCOMPARE(f.server.ReceivedLines().mid(4), sent);
        QVERIFY(f.window->BtnMail->isEnabled());
    }

    // A server that closes in the middle of the pass ends the session, quietly;
    // what came stays in the list.
    void serverClosesInThePass()
    {
        MailboxFixture f(HeaderPassIni);
        FakeServer::Script more = expectTop(2);
        more << FakeServer::Step::send(headerAnswer({"Subject: two"})) << expectTop(1)
             << FakeServer::Step::send("+OK\r\nSubject: cut") << FakeServer::Parse(u"close"_qs);
        listWithHeaderPass(f, 2, NoCapa, more);
        QTRY_VERIFY(!f.LoggedIn());
        QCOMPARE(f.server.Failure(), QString());
        QVERIFY(!f.window->Engine->HeaderPassRunning());
        QCOMPARE(cell(f, 2, MailListModel::ColumnSubject), u"two"_qs);
        QCOMPARE(cell(f, 1, MailListModel::ColumnSubject), QString());
        QCOMPARE(f.window->LstMail->LineText(1), u"1 100"_qs);
        QCOMPARE(f.env.BoxTexts(), QStringList());
        QCOMPARE(f.Body(), QString());
        QVERIFY(f.window->BtnLogIn->isEnabled());
    }

    // The To: pass and delete on the filled list: the marks go into the line
    // texts, the columns stay beside them.
    void checkPassAndDeleteOnTheFilledList()
    {
        MailboxFixture f(HeaderPassIni);
        FakeServer::Script more = expectTop(2);
        more << FakeServer::Step::send(headerAnswer({"Subject: two"})) << expectTop(1)
             << FakeServer::Step::send(headerAnswer({"Subject: one"}))
             << FakeServer::Parse(u"< TOP 1 1\n>> +OK\\r\\nTo: one@x.jp\\r\\n\\r\\n.\\r\\n\n"
                                  "< TOP 2 1\n>> +OK\\r\\nTo: two@x.jp\\r\\n\\r\\n.\\r\\n\n< DELE 2\n> +OK deleted"_qs);
        listWithHeaderPass(f, 2, NoCapa, more);
        QTRY_VERIFY(!f.window->Engine->HeaderPassRunning());
        f.window->LstMail_DblClick();
        f.window->LstMail->setCurrentRow(2);
        f.window->BtnDel->click();
        QCOMPARE(f.server.Failure(), QString());
        QVERIFY(f.server.Finished());
        QCOMPARE(f.window->LstMail->LineText(1), u"1 100 one@x.jp"_qs);
        QCOMPARE(f.window->LstMail->LineText(2), u"2 200 two@x.jp *"_qs);
        QCOMPARE(cell(f, 2, MailListModel::ColumnSize), u"200 two@x.jp *"_qs);
        QCOMPARE(cell(f, 1, MailListModel::ColumnSubject), u"one"_qs);
        QCOMPARE(cell(f, 2, MailListModel::ColumnSubject), u"two"_qs);
        QVERIFY(FrmPOP3::IsChecked(f.window->LstMail->LineText(1)));
    }

    void fetchWholeMail_data()
    {
        QTest::addColumn<int>("cut");
        const QByteArray answer = "+OK 240 octets\r\n" + Mail + ".\r\n";
        QTest::newRow("one write") << -1;
        QTest::newRow("status line apart") << int(answer.indexOf("From"));
        QTest::newRow("inside a header line") << int(answer.indexOf("ject:"));
        QTest::newRow("inside an encoded-word") << int(answer.indexOf("5bGx") + 2);
        QTest::newRow("inside an escape sequence") << int(answer.indexOf("\x1b$B") + 1);
        QTest::newRow("inside a two-byte run") << int(answer.indexOf("$3$s") + 3);
        QTest::newRow("inside the dot line") << int(answer.size() - 2);
    }
    void fetchWholeMail()
    {
        QFETCH(int, cut);
        MailboxFixture f;
        const QByteArray answer = "+OK 240 octets\r\n" + Mail + ".\r\n";
        FakeServer::Script script = loggedIn(u"< LIST \n> +OK n messages:\n>> 1 240\\r\\n.\\r\\n\n< RETR 1"_qs);
        script += cut < 0 ? FakeServer::Script{FakeServer::Step::send(answer)} : cutInTwo(answer, cut);
        f.server.AddConnection(script);
        f.Login(f.server.HostText());
        f.window->BtnMail->click();
        f.window->LstMail->setCurrentRow(1);
        f.window->BtnGetHead->click();
        QCOMPARE(f.server.Failure(), QString());
        QCOMPARE(f.Body(), u"+OK 240 octets\r\n"_qs + MailShown);
        QStringList headers;
        for (int i = 0; i < f.window->LstHead->count(); ++i)
            headers << f.window->LstHead->item(i)->text();
        QCOMPARE(headers, MailHeaders);  // the forwarded Reply-To: in the body is not among them
        QVERIFY(f.Log().endsWith(u"RETR 1\r\n"_qs));
        QCOMPARE(Codes::fromSjis(f.env.ReadFile(u"Cc.Txt"_qs)), u"taro@example.jp\r\n"_qs);
        QVERIFY(f.window->BtnGetHead->isEnabled());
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
            FileSizeLimit full(4);
            f.window->BtnGetHead->click();
        }
        QVERIFY(!f.env.FileExists(u"Cc.Txt"_qs));
        QCOMPARE(f.env.boxes.size(), 1);
        QVERIFY2(f.env.boxes[0].text.startsWith(f.env.Path(u"Cc.Txt"_qs) + u" に書けません: "_qs),
                 qPrintable(f.env.boxes[0].text));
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
        QTest::newRow("between the folded lines") << int(answer.indexOf(" =?UTF-8?B?lw"));
        QTest::newRow("between the kana line and the next") << int(answer.indexOf("123"));
    }
    void foldedHeaderReadsTheSameHoweverCut()
    {
        QFETCH(int, cut);
        MailboxFixture f;
        FakeServer::Script script = loggedIn(u"< LIST \n> +OK n messages:\n>> 1 240\\r\\n.\\r\\n\n< RETR 1"_qs);
        script += cut < 0 ? FakeServer::Script{FakeServer::Step::send(FoldedAnswer)}
                  : cut == 0 ? lineByLine(FoldedAnswer) : cutInTwo(FoldedAnswer, cut);
        f.server.AddConnection(script);
        f.Login(f.server.HostText());
        f.window->BtnMail->click();
        f.window->LstMail->setCurrentRow(1);
        f.window->BtnGetHead->click();
        QCOMPARE(f.server.Failure(), QString());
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
        QCOMPARE(headers, (QStringList{u"To: t@x.jp"_qs, u"Subject: hello  Reply-To: evil@evil.example"_qs}));
        QCOMPARE(Codes::fromSjis(f.env.ReadFile(u"Cc.Txt"_qs)), u"t@x.jp\r\n"_qs);
    }

    void pendingSubjectStaysWithItsMail()
    {
        // The first header has no empty line: its Subject is listed when its answer
        // ends, and the next mail's list does not get it.
        MailboxFixture f;
        openMailList(f, u"1 100\\r\\n2 100\\r\\n.\\r\\n"_qs,
                     u"< TOP 1 1\n>> +OK\\r\\nSubject: first\\r\\n.\\r\\n\n"
                     "< TOP 2 1\n>> +OK\\r\\nFrom: a@x.jp\\r\\n\\r\\nx\\r\\n.\\r\\n"_qs);
        QVERIFY(f.window->BtnGetHead2());
        QCOMPARE(f.window->LstHead->count(), 1);
        QCOMPARE(f.window->LstHead->item(0)->text(), u"Subject: first"_qs);
        f.window->LstMail->setCurrentRow(2);
        QVERIFY(f.window->BtnGetHead2());
        QCOMPARE(f.server.Failure(), QString());
        QCOMPARE(f.window->LstHead->count(), 1);
        QCOMPARE(f.window->LstHead->item(0)->text(), u"From: a@x.jp"_qs);
    }

    void closedSessionStillListsItsPendingSubject()
    {
        MailboxFixture f;
        openMailList(f, u"1 100\\r\\n.\\r\\n"_qs, u"< TOP 1 1\n>> +OK\\r\\nFrom: a@x.jp\\r\\nSubject: cut off\\r\\n\nclose"_qs);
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
        ModPOP3::DecodeMime = true;
        MailboxFixture f;
        FakeServer::Script script = loggedIn(u"< LIST \n> +OK n messages:\n>> 1 240\\r\\n.\\r\\n\n< RETR 1"_qs);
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
        QVERIFY(samples > 10);
        QCOMPARE(kept, mime ? header + "\r\n" + body : QByteArray());
        QCOMPARE(f.window->Mail.hasView, mime);
        const QString box = f.Body();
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
        const QString refusal = u"< "_qs + command + u"\n> -ERR [IN-USE] no such message\n< QUIT\n> +OK bye\nclose"_qs;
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
        boxes.removeAll(u"To: の内容をチェックします"_qs);
        QCOMPARE(boxes, QStringList{u"-ERR [IN-USE] no such message"_qs});
        QVERIFY(f.Log().contains(u"-ERR [IN-USE] no such message\r\nQUIT \r\n"_qs));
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
        const QString bare = u"サーバーが拒否しました (-ERR)"_qs;
        QTest::newRow("greeting -ERR CR LF") << u"greeting"_qs << u"-ERR\\r\\n"_qs << bare;
        for (const char *command : {"USER taro", "PASS secret pw", "STAT ", "LIST ", "RETR 1", "TOP 1 1", "DELE 1"})
            QTest::addRow("%s -ERR CR LF", command) << QString::fromLatin1(command) << u"-ERR\\r\\n"_qs << bare;
        QTest::newRow("PASS -ERR LF") << u"PASS secret pw"_qs << u"-ERR\\n"_qs << bare;
        QTest::newRow("LIST -err LF") << u"LIST "_qs << u"-err\\n"_qs << bare;
        QTest::newRow("RETR -Err and blanks") << u"RETR 1"_qs << u"-Err  \\r\\n"_qs << bare;
        QTest::newRow("STAT with words") << u"STAT "_qs << u"-ERR locked\\r\\n"_qs << u"-ERR locked"_qs;
    }
    void bareRefusalEndsTheSessionAtEveryStep()
    {
        QFETCH(QString, command);
        QFETCH(QString, refusal);
        QFETCH(QString, message);
        const QList<std::pair<QString, QString>> conversation = {
            {u"USER taro"_qs, u"> +OK user"_qs}, {u"PASS secret pw"_qs, u"> +OK pass"_qs}, {u"STAT "_qs, u"> +OK 2 320"_qs},
            {u"LIST "_qs, u"> +OK 2 messages\n>> 1 240\\r\\n2 300\\r\\n.\\r\\n"_qs}, {u"RETR 1"_qs, QString()},
            {u"TOP 1 1"_qs, QString()}, {u"DELE 1"_qs, QString()}};
        QString script;
        if (command != u"greeting") {
            script = u"> +OK ready\n"_qs;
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
        const QByteArray answer = "+OK\r\nSubject: x\r\n\r\n-ERR\r\n-err\n-ERR no\r\n.\r\n";
        MailboxFixture f;
        FakeServer::Script script = loggedIn(u"< LIST \n> +OK 1 messages\n>> 1 240\\r\\n.\\r\\n\n< "_qs + command);
        script += cutLines ? lineByLine(answer) : FakeServer::Script{FakeServer::Step::send(answer)};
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
        f.env.boxes.clear();
        f.window->LstMail->setCurrentRow(0);  // the heading line
        f.window->BtnGetHead->click();
        f.window->BtnDel->click();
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
        openMailList(f, u"1 240\\r\\n.\\r\\n"_qs, QString());
        f.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.window.get()));
        // Ctrl+click on the selected line deselects it; it stays the current line.
        MailListView *list = f.window->LstMail;
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::ControlModifier,
                          list->visualRowRect(1).center());
        QCOMPARE(list->currentRow(), 1);
        QVERIFY(list->SelectedRow() == -1);
        f.window->findChild<QPushButton *>(button)->click();
        QCOMPARE(f.env.BoxTexts(), QStringList{u"左側のリストボックスで、どれか一つ、メイルを選択してね"_qs});
        QCOMPARE(f.server.Failure(), QString());
        QCOMPARE(f.server.ReceivedLines().size(), 4);  // USER, PASS, STAT, LIST: nothing more was sent
        QCOMPARE(list->LineText(1), u"1 240"_qs);  // and nothing marked
    }

    void enterInTheMailListFetches_data()
    {
        QTest::addColumn<int>("key");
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
        openMailList(f, u"1 100\\r\\n2 200\\r\\n.\\r\\n"_qs,
                     row > 0 ? u"< RETR 2\n>> +OK 30 octets\\r\\nSubject: two\\r\\n\\r\\nbody\\r\\n.\\r\\n"_qs : QString());
        f.window->show();
        QVERIFY(QTest::qWaitForWindowActive(f.window.get()));
        MailListView *list = f.window->LstMail;
        list->setCurrentRow(row);
        list->setFocus();
        QTRY_VERIFY(list->hasFocus());
        QStringList dialogs;  // the login dialog, were the default button pressed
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
        QCOMPARE(lines, (QStringList{u"ﾒｲﾙ一覧"_qs, u"1 100"_qs, u"2 200"_qs}));
        if (row > 0) {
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
        QCOMPARE(list->LineText(1), u"1 100 one@x.jp"_qs);
    }

    void fileErrorEndsTheProcedureCleanly_data()
    {
        QTest::addColumn<QString>("procedure");
        QTest::addColumn<QString>("conversation");  // after the listing
        QTest::addColumn<bool>("inStep");           // the session goes on and takes the next command
        // Cc.Txt is a folder: it can be neither deleted nor written.
        QTest::newRow("Cc.Txt cannot be deleted before RETR") << u"BtnGetHead"_qs << QString() << true;
        QTest::newRow("Cc.Txt cannot be written while TOP's answer arrives")
            << u"BtnGetHead2"_qs << u"< TOP 1 1\n>> +OK\\r\\nTo: b@x.jp\\r\\nSubject: s\\r\\n\\r\\nx\\r\\n.\\r\\n"_qs << true;
        QTest::newRow("Cc.Txt cannot be written in a check pass, which stops there")
            << u"LstMail_DblClick"_qs << u"< TOP 1 1\n>> +OK\\r\\nTo: b@x.jp\\r\\n\\r\\nx\\r\\n.\\r\\n"_qs << true;
    }
    void fileErrorEndsTheProcedureCleanly()
    {
        QFETCH(QString, procedure);
        QFETCH(QString, conversation);
        MailboxFixture f;
        QVERIFY(QDir(f.env.Path(QString())).mkpath(u"Cc.Txt/kept"_qs));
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
        QObject::connect(f.window->LstMail, &MailListView::currentRowChanged, f.window.get(), [&](int row) {
            if (row < 2 || tries++ > 0)
                return;
            for (QPushButton *b : {f.window->BtnDel, f.window->BtnEdtCls, f.window->BtnEnd, f.window->BtnGetHead,
                                   f.window->BtnLogIn, f.window->BtnLogOut, f.window->BtnMail})
                if (b->isEnabled())
                    enabledSeen << b->objectName();
            f.window->BtnLogOut->click();
            f.window->LstMail_DblClick();
        });
        f.window->LstMail_DblClick();
        QCOMPARE(enabledSeen, QStringList());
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
        QTest::addColumn<QString>("argument");  // empty: refused
        QTest::newRow("leading zeros go") << u"012 240"_qs << u" 12"_qs;
        QTest::newRow("the largest taken") << u"2147483648 1"_qs << u" 2147483648"_qs;
        QTest::newRow("past 2^31") << u"2147483649 1"_qs << QString();
        QTest::newRow("zero") << u"0 1"_qs << QString();
        QTest::newRow("negative") << u"-1 1"_qs << QString();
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
        openMailList(f, u"012 240\\r\\n.\\r\\n"_qs, u"< DELE 12\n> +OK Marked to be deleted.\n< DELE 12\n> +OK again"_qs);
        f.window->BtnDel->click();
        QCOMPARE(f.window->LstMail->LineText(1), u"012 240 *"_qs);
        QVERIFY(f.Log().endsWith(u"DELE 12\r\n+OK Marked to be deleted.\r\n"_qs));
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
        QTest::newRow("empty value marks the mails whose header has a value")
            << subjects << u"Subject: Sale"_qs << u""_qs << u"Subject: に  を含むメイルをチェックします"_qs
            << QStringList{u"ﾒｲﾙ一覧"_qs, u"1 100 !"_qs, u"2 200"_qs, u"3 300"_qs, u"4 400 !"_qs, u"5 500"_qs, u"6 600 !"_qs};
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
        f.window->LstHead->addItem(clicked);
        f.window->LstHead->setCurrentRow(0);
        Prompts::SetModalRunner([typed](QDialog *d) {
            auto *head = qobject_cast<FrmHead *>(d);
            if (!typed.isNull())
                head->EdtAtai->setText(typed);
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
        f.window->LstHead->addItems({u"Subject: Sale"_qs, u"NoBlankHere"_qs});
        QStringList seen;
        Prompts::SetModalRunner([&](QDialog *d) {
            auto *head = qobject_cast<FrmHead *>(d);
            seen << head->LblMongon[0]->text() + u'|' + head->EdtAtai->text();
            head->BtnOK->click();
            return 1;
        });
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
        QCOMPARE(f.env.BoxTexts(), (QStringList{u"To: の内容をチェックします"_qs, u"ログインして下さゐ"_qs}));
    }

    void passDeclined()
    {
        MailboxFixture f;
        f.window->LstMail->addItems({u"1 100"_qs});
        f.env.answers = {false};
        f.window->LstMail_DblClick();
        QCOMPARE(f.env.boxes.size(), 1);
        QCOMPARE(f.window->LstMail->LineText(1), u"1 100"_qs);
    }

    void ownDecoderSetting()
    {
        // ESC $ B and an invalid pair 0x24 0x20: the own decoder marks the pair as one
        // character; the converter alone marks the lone byte and keeps the blank.
        MailboxFixture f;
        QByteArray chunk("\x1b$B$ \x1b(B\r\n");
        ModPOP3::UseOwnDecoder = false;
        QCOMPARE(f.window->DecodeReceived(chunk), u"〓 \r\n"_qs);
        chunk = "\x1b$B$ \x1b(B\r\n";
        ModPOP3::UseOwnDecoder = true;
        QCOMPARE(f.window->DecodeReceived(chunk), u"〓\r\n"_qs);
        ModPOP3::UseOwnDecoder = false;
    }
};

QTEST_MAIN(TestPop3Mail)
#include "tst_pop3mail.moc"
