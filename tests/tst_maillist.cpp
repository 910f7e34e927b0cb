// The mail list: a million mails in a compact store, the header pass that fills
// sender, subject and date (against scripted fake servers), and sorting.
#include "MailboxFixture.h"

#include "MailRows.h"
#include "MailSummary.h"

#include <QElapsedTimer>
#include <QFile>
#include <QHeaderView>
#include <QLocale>
#include <QTest>
#include <QTimer>

namespace {

// Sends `bytes` in two writes cut at `cut`, with a pause between them.
FakeServer::Script cutInTwo(const QByteArray &bytes, qsizetype cut)
{
    return {FakeServer::Step::send(bytes.left(cut)), {FakeServer::Step::Pause, {}, 80},
            FakeServer::Step::send(bytes.mid(cut))};
}

FakeServer::Script loggedIn(const QString &more = QString())
{
    return FakeServer::Parse(MailboxFixture::LoginScript() + more);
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
// Without UIDL: these listings ask for no unique ids.
const QByteArray Capa = "+OK\r\nTOP\r\nUSER\r\nPIPELINING\r\n.\r\n";

// 2026-07-01 09:30 in Tokyo, as the columns should show it.
const QByteArray TokyoDate = "Date: Wed, 1 Jul 2026 09:30:00 +0900 (JST)";
QString tokyoDateShown()
{
    return ShortDateText(QDateTime(QDate(2026, 7, 1), QTime(0, 30), Qt::UTC), QDateTime::currentDateTime());
}

} // namespace

class TestMailList : public QObject {
    Q_OBJECT
private slots:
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
        QTest::newRow("year before 1900") << u"1 Jan 0001 00:00 +0000"_qs << QDateTime();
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

};

QTEST_MAIN(TestMailList)
#include "tst_maillist.moc"
