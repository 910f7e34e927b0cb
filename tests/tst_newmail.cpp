// New mail: the unique-id listing (UIDL), the header fields a listing shows,
// the store of the mails a mailbox listed last, with what the user saw, the
// timed check against fake servers, its clock, and what the tray shows.
#include "CheckSchedule.h"
#include "CheckSettings.h"
#include "Codes.h"
#include "EventWait.h"
#include "FakeServer.h"
#include "FrmHead.h"
#include "MailCheck.h"
#include "MailboxFixture.h"
#include "NewMailTray.h"
#include "HeaderSummary.h"
#include "MailSummary.h"
#include "Pop3Capabilities.h"
#include "SeenMails.h"
#include "TestSupport.h"
#include "TextFile.h"
#include "UidlListing.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QSignalSpy>
#include <QTest>

namespace {

using Entries = std::vector<UidlListing::Entry>;

// Numbers the ids from 1 in the order given, as a server would: listing({"a", "b"}) is mail 1 with
// id a and mail 2 with id b. A listing with a mail deleted is written by leaving its id out, which
// moves the later mails down by one.
Entries listing(std::initializer_list<const char *> uids)
{
    Entries entries;
    quint32 number = 0;
    for (const char *uid : uids)
        entries.push_back({++number, QByteArray(uid)});
    return entries;
}

// The instant is parsed from the date text, so a header made without a date has an invalid
// instant, the same state SummariseHeader gives for a mail without a Date field.
HeaderSummary header(const QString &sender, const QString &subject, const QString &date = QString())
{
    HeaderSummary h;
    h.sender = sender;
    h.subject = subject;
    h.date = date;
    h.instant = QDateTime::fromString(date, Qt::RFC2822Date);
    return h;
}

// One string holds numbers, ids, their order and the count of rejected lines, so one comparison
// checks them all: mails 1 and 3 with two bad lines read "1=a 3=c !2". An empty listing still has
// the blank before the mark, " !0".
QString describe(const UidlListing &l)
{
    QStringList parts;
    for (const UidlListing::Entry &e : l.Entries())
        parts << QString::number(e.number) + u'=' + QString::fromLatin1(e.uid);
    return parts.join(u' ') + u" !"_qs + QString::number(l.Rejected());
}

// Runs one timed check against the fake server to its end.
const MailCheck::Result &runCheck(MailCheck &check, const FakeServer &server, int timeoutSeconds = 5,
                                  const QString &password = u"secret pw"_qs)
{
    // The spy has to exist before Start, or an early Finished would be missed. The wait has its
    // own limit of 20 seconds, well above the timeout of the check itself. The result comes back
    // by reference, so `check` must outlive the reader, and each further run needs a fresh
    // reference.
    QSignalSpy finished(&check, &MailCheck::Finished);
    check.Start({server.HostText(), u"taro"_qs, password, ConnectionSecurity::None}, timeoutSeconds);
    WaitUntil([&] { return finished.count() > 0; }, 20000);
    return check.LastResult();
}

// In these scripts "<" is a line the client has to send and ">" a line the server answers. The
// timed check asks CAPA before it logs in, and the user name and password are the ones runCheck
// passes by default. PIPELINING is not offered here, so each later TOP is scripted directly before
// its own answer.
const QString CheckLogin = u"> +OK ready\n< CAPA\n> +OK capabilities\n> TOP\n> UIDL\n> .\n"
                           "< USER taro\n> +OK\n< PASS secret pw\n> +OK logged in\n"_qs;

// The position in the list gives the message number: {a, b} becomes "1 a" and "2 b" between the
// status line and the closing dot.
QString uidlAnswer(const QStringList &uids)
{
    QString text = u"< UIDL\n> +OK\n"_qs;
    for (int i = 0; i < uids.size(); ++i)
        text += u"> "_qs + QString::number(i + 1) + u' ' + uids[i] + u'\n';
    return text + u"> .\n"_qs;
}

// "TOP n 0" asks for the header and no body lines. The ">>" line writes its line break as an
// escape and supplies the empty line that ends a header; the dot after it ends the answer.
QString topAnswer(int number, const QString &headerLines)
{
    return u"< TOP "_qs + QString::number(number) + u" 0\n> +OK\n"_qs + headerLines + u">> \\r\\n\n> .\n"_qs;
}

// The window's user listing of mails 1 to `count` (sizes n*100) after the
// login, with CAPA answered by a server with or without UIDL (and PIPELINING).
QString userListing(int count, bool uidl)
{
    // The window lists first and asks for the capabilities afterwards, unlike the timed check,
    // which asks before USER. A caller appends whatever should follow: the UIDL answer, the header
    // pass, the logout.
    QString text = MailboxFixture::LoginScript() + u"< LIST \n> +OK\n"_qs;
    // The sizes make the line texts predictable: userListing(2, ...) lists "1 100" and "2 200",
    // the texts the window tests later expect from LineText.
    for (int n = 1; n <= count; ++n)
        text += u"> %1 %2\n"_qs.arg(n).arg(n * 100);
    return text + u"> .\n< CAPA\n> +OK\n> TOP\n> PIPELINING\n"_qs + (uidl ? u"> UIDL\n"_qs : QString()) + u"> .\n"_qs;
}

// A TOP n 0 answer of these header lines (without its command line).
QString headerOnly(const QString &headerLines)
{
    // The command is left out because in a pipelined pass all the TOP commands stand together
    // before the first answer.
    return u"> +OK\n"_qs + headerLines + u">> \\r\\n\n> .\n"_qs;
}

// The tests expect this header to show as sender 山田 and subject 一通目 😀. Its date, 09:30 at +0900,
// is 00:30 UTC on the same day.
const QString MailOneHeader = u"> From: =?ISO-2022-JP?B?GyRCOzNFRBsoQg==?= <yamada@example.jp>\n"
                              "> Subject: =?UTF-8?B?5LiA6YCa55uuIPCfmIA=?=\n> Date: Wed, 1 Jul 2026 09:30:00 +0900\n"_qs;
// A sender without a display name and a date with a two-digit year and no seconds. The tests
// compare the shown date only between two listings, not with a fixed text.
const QString MailTwoHeader = u"> From: hana@example.jp\n> Subject: two\n> Date: 1 Jan 00 00:00 GMT\n"_qs;
const QString Logout = u"< QUIT\n> +OK bye\nclose\n"_qs;

// The pipelined header pass of mails 2 and 1 of the first listing.
QString firstPass()
{
    // The window asks for the highest number first, and the answers have to follow the order of
    // the commands: mail 2, then mail 1.
    return u"< TOP 2 0\n< TOP 1 0\npause 100\nidle\n"_qs + headerOnly(MailTwoHeader) + headerOnly(MailOneHeader);
}

// Column `column` of line `line` of the window's list, in `role`.
QVariant listCell(const MailboxFixture &f, int line, int column, int role = Qt::DisplayRole)
{
    const MailListModel *model = f.window->LstMail->Model();
    return model->data(model->index(model->RowOfLine(line), column), role);
}

// A mail counts as shown new only when both signs are there. When just one is, the result is false
// as well, and the warning is what tells that case from a mail with no sign at all.
bool shownNew(const MailboxFixture &f, int line)
{
    const bool mark = listCell(f, line, MailListModel::ColumnNew).toString() == u"新"_qs;
    const bool bold = listCell(f, line, MailListModel::ColumnSubject, Qt::FontRole).value<QFont>().bold();
    if (mark != bold)
        qWarning("line %d: the mark and the bold face disagree", line);
    return mark && bold;
}

// Logs the window in on the next connection, lists, and waits for the header pass to end.
void listInTheWindow(MailboxFixture &f)
{
    // The script for this connection must have been added to the server before the call. The click
    // returns while headers may still be arriving, so the wait is on the engine's pass. A QVERIFY
    // in a helper leaves only the helper, which is why callers look at the server's Failure()
    // next.
    f.Login(f.server.HostText());
    f.window->BtnMail->click();
    QVERIFY(WaitUntil([&] { return !f.window->Engine->HeaderPassRunning(); }, 5000));
}

} // namespace

// Qt Test runs each private slot as a test of its own and takes its rows from the slot of the same
// name ending in _data. The order goes from the parsers over the store to the timed check, the
// tray and the whole window. Tests that touch the disk make their own TestEnvironment or
// MailboxFixture, so no store file of one mailbox is carried into the next test.
class TestNewMail : public QObject {
    Q_OBJECT

private slots:
    // The expected column is in the notation of describe(): number=id pairs, then "!" and the
    // number of rejected lines.
    void uidlListing_data()
    {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QString>("expected");
        const QByteArray seventy(70, 'x');
        QTest::newRow("two mails, CR LF") << QByteArray("1 whqtswO00WBw418f9t5JxYwZ\r\n2 QhdPYR:00WBw1Ph7x7\r\n")
                                          << u"1=whqtswO00WBw418f9t5JxYwZ 2=QhdPYR:00WBw1Ph7x7 !0"_qs;
        QTest::newRow("bare LF and trailing blanks") << QByteArray("3 abc  \n") << u"3=abc !0"_qs;
        QTest::newRow("70 characters is the most") << "1 " + seventy + "\r\n" << u"1="_qs + QString::fromLatin1(seventy) + u" !0"_qs;
        // An id over the limit is dropped whole, not shortened to 70 characters, since a shortened
        // id could match another mail. The line after it is still read.
        QTest::newRow("71 characters is too many") << "1 " + seventy + "y\r\n2 b\r\n" << u"2=b !1"_qs;
        // Mail 3 uses 0x7E and 0x21, the two ends of the allowed range. The literal is split after
        // \x01 because a following b would be read as another hex digit.
        QTest::newRow("a character below 0x21 or above 0x7E")
            << QByteArray("1 a\x01" "b\r\n2 \xE3\x81\x82\r\n3 ~!\r\n") << u"3=~! !2"_qs;
        QTest::newRow("a blank inside the id") << QByteArray("1 a b\r\n") << u" !1"_qs;
        // Four of the five lines fall: a word for a number, number 0, 2^31, and a line that starts
        // with a blank. 2^31 - 1 is the largest number accepted.
        QTest::newRow("no number, number 0, too large")
            << QByteArray("x a\r\n0 b\r\n2147483648 c\r\n2147483647 d\r\n 5 e\r\n") << u"2147483647=d !4"_qs;
        QTest::newRow("no id") << QByteArray("1\r\n1 \r\n") << u" !2"_qs;
        QTest::newRow("the first of a number or an id counts")
            << QByteArray("1 a\r\n1 b\r\n2 a\r\n3 c\r\n") << u"1=a 3=c !2"_qs;
        // An empty line is neither a mail nor an error: the rejected count stays 0.
        QTest::newRow("an empty line lists nothing") << QByteArray("\r\n1 a\r\n") << u"1=a !0"_qs;
        // A hundred thousand digits count as one rejected line, not as several, and the line after
        // them is read normally.
        QTest::newRow("an overlong line is skipped to its end")
            << QByteArray(100000, '7') + "\r\n4 d\r\n" << u"4=d !1"_qs;
        // Without its line end "2 b" may still grow, for example into "2 bc", so it is neither
        // listed nor counted as rejected until more input completes it.
        QTest::newRow("an unfinished last line is held, not listed") << QByteArray("1 a\r\n2 b") << u"1=a !0"_qs;
    }
    void uidlListing()
    {
        QFETCH(QByteArray, input);
        QFETCH(QString, expected);
        UidlListing whole;
        whole.Add(input);
        QCOMPARE(describe(whole), expected);
        // Cut anywhere, or byte by byte, the listing reads the same.
        const qsizetype step = input.size() / 512 + 1;
        // Input shorter than 512 bytes has a step of 1 and is cut at every position, also inside a
        // CR LF pair and before the first byte, where the first piece is empty. The overlong row
        // has 100007 bytes, so a step of 196, and is cut in 511 places to keep the test quick.
        for (qsizetype c = 0; c <= input.size(); c += step) {
            UidlListing cut;
            cut.Add(QByteArrayView(input).first(c));
            cut.Add(QByteArrayView(input).sliced(c));
            QCOMPARE(describe(cut), expected);
        }
        // Feeding single bytes shows that no state depends on the size of a piece. The overlong
        // row is left out here, as it would need a hundred thousand calls.
        if (input.size() < 1000) {
            UidlListing single;
            for (const char ch : input)
                single.Add(QByteArrayView(&ch, 1));
            QCOMPARE(describe(single), expected);
        }
    }

    // Three lines more than the limit are offered. The first MaxMails are kept and the rest only
    // counted, so a server cannot make the listing grow without end.
    void uidlListingStopsAtItsLimit()
    {
        QByteArray input;
        for (int i = 1; i <= UidlListing::MaxMails + 3; ++i)
            input += QByteArray::number(i) + " u" + QByteArray::number(i) + "\r\n";
        UidlListing l;
        l.Add(input);
        QCOMPARE(int(l.Entries().size()), UidlListing::MaxMails);
        QCOMPARE(l.Rejected(), 3);
        // UidOf takes a message number, not an index: number 7 gives "u7". A number without an
        // entry, here the first one past the limit, gives an empty id and no error.
        QCOMPARE(l.UidOf(7), QByteArray("u7"));
        QCOMPARE(l.UidOf(quint32(UidlListing::MaxMails + 1)), QByteArray());
    }

    // Names are compared without regard to case, in the server's answer and in the question alike.
    // Only the first word of a line is a capability: "SASL PLAIN" offers SASL, and PLAIN is its
    // argument.
    void capabilities()
    {
        Pop3Capabilities caps;
        caps.Add("TOP\r\nuidl\r\nSASL PLAIN\r\nPIPELINING\r\n");
        QVERIFY(caps.Has("UIDL"));
        QVERIFY(caps.Has("pipelining"));
        QVERIFY(caps.Has("SASL"));
        QVERIFY(!caps.Has("PLAIN"));
        QVERIFY(!caps.Has("STLS"));
        QVERIFY(Pop3Capabilities().IsEmpty());
    }

    void headerSummary_data()
    {
        QTest::addColumn<QByteArray>("block");
        QTest::addColumn<QString>("sender");
        QTest::addColumn<QString>("subject");
        QTest::addColumn<QString>("date");
        // The date is kept as the text the mail had, while the instant is parsed beside it.
        QTest::newRow("ISO-2022-JP encoded-words") << QByteArray(
            "From: =?ISO-2022-JP?B?GyRCOzNFRBsoQg==?= <yamada@example.jp>\r\n"
            "Subject: =?ISO-2022-JP?B?GyRCJDMkcyRLJEEkTxsoQg==?=\r\nDate: Fri, 1 Jan 2027 09:00:00 +0900\r\n\r\n")
            << u"山田"_qs << u"こんにちは"_qs << u"Fri, 1 Jan 2027 09:00:00 +0900"_qs;
        // The break between two encoded-words vanishes, so the folded subject reads as one text
        // without a blank at the fold. The sender is the bare address, as there is no display
        // name. The second From stands after the empty line, which makes it body text that must
        // not be read.
        QTest::newRow("UTF-8 emoji, folded subject") << QByteArray(
            "Subject: =?UTF-8?B?8J+OiSDlkIjmoLw=?=\r\n =?UTF-8?Q?=E3=81=8A=E3=82=81=E3=81=A7=E3=81=A8=E3=81=86?=\r\n"
            "From: hanako@example.jp\r\n\r\nFrom: not@header.jp\r\n")
            << u"hanako@example.jp"_qs << u"🎉 合格おめでとう"_qs << QString();
        // Field names match in any case, the quotes around the name are dropped, and the first of
        // two Subject fields wins. The block also ends without an empty line, which must not lose
        // the fields read so far.
        QTest::newRow("raw ISO-2022-JP, quoted name, repeated field")
            << QByteArray("from: \"Taro\" <taro@example.jp>\r\nSUBJECT: \x1B$B$\"\x1B(B\r\nSubject: second\r\n")
            << u"Taro"_qs << u"あ"_qs << QString();
        // Nothing in the mail names a charset, so it has to be recognised from the bytes
        // themselves.
        QTest::newRow("raw Shift_JIS") << QByteArray("Subject: \x82\xa0\x82\xa2\r\n\r\n") << QString() << u"あい"_qs
                                       << QString();
        // The tab and the 0x01 each turn into one blank, which keeps a subject on a single line of
        // the list. The literal is split because c is a hex digit.
        QTest::newRow("control characters become blanks")
            << QByteArray("Subject: a\tb\x01" "c\r\n") << QString() << u"a b c"_qs << QString();
    }
    void headerSummary()
    {
        QFETCH(QByteArray, block);
        QFETCH(QString, sender);
        QFETCH(QString, subject);
        QFETCH(QString, date);
        const HeaderSummary s = SummariseHeader(block);
        QCOMPARE(s.sender, sender);
        QCOMPARE(s.subject, subject);
        QCOMPARE(s.date, date);
        // The instant is valid exactly in the rows that have a date; a mail without one must not
        // get an invented time.
        QCOMPARE(s.instant.isValid(), !date.isEmpty());
    }

    // Both parts are far over the limit: a subject of 100000 characters, then 200000 blanks that
    // begin like a folded continuation and have no line end. The result must be exactly
    // MaxFieldChars long, so it is cut and not discarded.
    void headerSummaryIsCut()
    {
        const HeaderSummary s = SummariseHeader("Subject: " + QByteArray(100000, 'a') + "\r\n" + QByteArray(200000, ' '));
        QCOMPARE(s.subject.size(), HeaderSummary::MaxFieldChars);
    }

    // Japanese, emoji, and every character the format escapes survive a save and a load.
    void storeRoundTrip()
    {
        TestEnvironment env;
        // The host is trimmed and put in lower case and the port stays, so different spellings of
        // one server lead to the same store.
        const QString key = SeenMails::MailboxKey(u"taro"_qs, u" Mail.Example.JP:995 "_qs);
        QCOMPARE(key, u"taro@mail.example.jp:995"_qs);
        SeenMails store(key);
        // The second argument tells whether the user saw this listing. With false the mails are
        // recorded but stay new until MarkSeen or a listing with true.
        store.TakeListing(listing({"a1", "b2", "c3"}), false);
        store.SetHeader("a1", header(u"山田 太郎"_qs, u"会議の件 🗓️ ﾃｽﾄ"_qs, u"Fri, 1 Jan 2027 09:00:00 +0900"_qs));
        // Tab, backslash and CR LF are the characters the file format itself uses for fields,
        // escapes and line ends. Unescaped, they would break the line into wrong fields.
        store.SetHeader("b2", header(u"tab\there"_qs, u"back\\slash\r\nline"_qs));
        store.MarkSeen();
        // Taking a new listing keeps the seen marks and headers of the ids already known. After
        // MarkSeen only d4 is unseen, which gives the NewCount of 1 checked below.
        store.TakeListing(listing({"a1", "b2", "c3", "d4"}), false);
        const QString path = SeenMails::PathFor(key);
        QCOMPARE(QFileInfo(path).dir().absolutePath(), QDir(env.Path(QString())).absolutePath());
        store.Save(path);
        QVERIFY(Codes::isValidUtf8(env.ReadFile(SeenMails::FileName(key))));
        // Starts with a text so that the comparison after Load proves that Load itself emptied it.
        QString problem = u"x"_qs;
        const SeenMails loaded = SeenMails::Load(path, key, &problem);
        QCOMPARE(problem, QString());
        QCOMPARE(loaded.Mails().size(), size_t(4));
        // The mails c3 and d4 never got a header, so the loop also checks that a missing header
        // comes back as missing and not as an empty one.
        for (size_t i = 0; i < 4; ++i) {
            QCOMPARE(loaded.Mails()[i].uid, store.Mails()[i].uid);
            QCOMPARE(loaded.Mails()[i].seen, store.Mails()[i].seen);
            QCOMPARE(loaded.Mails()[i].header, store.Mails()[i].header);
        }
        QCOMPARE(loaded.Find("a1")->header->subject, u"会議の件 🗓️ ﾃｽﾄ"_qs);
        // 09:00 at +0900 is midnight UTC, so the instant is the same moment after the round trip,
        // whatever the zone of the text.
        QCOMPARE(loaded.Find("a1")->header->instant, QDateTime(QDate(2027, 1, 1), QTime(0, 0), Qt::UTC));
        QCOMPARE(loaded.NewCount(), 1);
        // Another mailbox's store never reads this file.
        QCOMPARE(SeenMails::Load(path, u"jiro@mail.example.jp:995"_qs).Mails().size(), size_t(0));
        // Two mailboxes get two file names. Even when Load is handed the path of the wrong file,
        // as just above, the key is compared and nothing is taken from it.
        QVERIFY(SeenMails::FileName(key) != SeenMails::FileName(u"jiro@mail.example.jp:995"_qs));
    }

    // A save that fails must throw and leave the earlier file byte for byte as it was, since the
    // seen marks in it cannot be fetched again from the server.
    void fullDiskKeepsTheOldStore()
    {
        TestEnvironment env;
        const QString key = u"taro@pop.example.jp"_qs;
        SeenMails store(key);
        store.TakeListing(listing({"a"}), true);
        store.Save(SeenMails::PathFor(key));
        const QByteArray old = env.ReadFile(SeenMails::FileName(key));
        store.TakeListing(listing({"a", "b", "c"}), true);
        // The long subject makes the second store much larger than the first and puts it well over
        // the limit set below.
        store.SetHeader("b", header(u"差出人"_qs, QString(400, u'件')));
        {
            // The limit holds only inside this block, so the reads and the directory listing after
            // it run under normal conditions.
            FileSizeLimit full(16);
            QVERIFY_THROWS_EXCEPTION(FileError, store.Save(SeenMails::PathFor(key)));
        }
        QCOMPARE(env.ReadFile(SeenMails::FileName(key)), old);
        QCOMPARE(QDir(env.Path(QString())).entryList(QDir::Files | QDir::Hidden).size(), 1);  // no new file left behind
    }

    // The link stands where the store belongs. Save has to replace the link itself; writing
    // through it would overwrite a file the user keeps elsewhere.
    void saveReplacesASymlinkNotItsTarget()
    {
        TestEnvironment env;
        QTemporaryDir elsewhere;
        const QString target = QDir(elsewhere.path()).filePath(u"precious"_qs);
        QFile f(target);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("keep\n");
        f.close();
        const QString key = u"taro@pop.example.jp"_qs;
        QVERIFY(QFile::link(target, SeenMails::PathFor(key)));
        SeenMails store(key);
        store.TakeListing(listing({"a"}), true);
        store.Save(SeenMails::PathFor(key));
        // `f` still names the target and not the link, so this reads the file outside the store's
        // directory.
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("keep\n"));
        QVERIFY(!QFileInfo(SeenMails::PathFor(key)).isSymLink());
        QCOMPARE(SeenMails::Load(SeenMails::PathFor(key), key).Mails().size(), size_t(1));
    }

    // Two sessions with a mail delivered between them: the second listing
    // shows only that mail as new, and the headers of the others come from the cache.
    void newMarksOverTwoListings()
    {
        TestEnvironment env;
        const QString key = u"taro@pop.example.jp"_qs;
        {
            // No file exists yet. Load then gives an empty store, against which every mail is new
            // and has no header.
            SeenMails first = SeenMails::Load(SeenMails::PathFor(key), key);
            // Classify only compares a listing with the store. It has to come before TakeListing:
            // once the listing is taken with true, its mails count as seen and nothing would be
            // left to mark.
            const auto rows = first.Classify(listing({"a", "b"}));
            QVERIFY(rows[0].isNew && rows[1].isNew && !rows[0].header);
            first.TakeListing(listing({"a", "b"}), true);
            first.SetHeader("a", header(u"山田"_qs, u"一通目"_qs));
            first.SetHeader("b", header(u"花子"_qs, u"二通目 😀"_qs));
            first.Save(SeenMails::PathFor(key));
        }
        SeenMails second = SeenMails::Load(SeenMails::PathFor(key), key);
        // Mail "a" was deleted on the server; "c" arrived.
        const Entries now{{1, "b"}, {2, "c"}};
        // Mail b was number 2 in the first session and is number 1 now. Message numbers are given
        // anew in each session, so mails are matched by id alone; matching by number would take b
        // for the deleted mail a.
        const auto rows = second.Classify(now);
        QCOMPARE(rows.size(), size_t(2));
        QCOMPARE(rows[0].number, 1u);
        QVERIFY(!rows[0].isNew);
        QVERIFY(rows[0].header);
        QCOMPARE(rows[0].header->subject, u"二通目 😀"_qs);
        QVERIFY(rows[1].isNew);
        QVERIFY(!rows[1].header);  // only this one needs TOP
        // Taking the listing drops ids it does not contain, so the store is never larger than the
        // mailbox.
        second.TakeListing(now, true);
        QVERIFY(!second.Find("a"));  // the store holds the last listing only
        QCOMPARE(second.NewCount(), 0);
    }

    // A timed check lists and caches, but what it found stays new until the user lists it.
    void timedCheckMarksNothingSeen()
    {
        SeenMails store(u"taro@pop.example.jp"_qs);
        // The user's listing makes a seen. The check after it adds b as new, and the next one adds
        // c while b stays new although the store already knows it, so the count goes from 1 to 2.
        store.TakeListing(listing({"a"}), true);
        store.TakeListing(listing({"a", "b"}), false);
        store.SetHeader("b", header(u"山田"_qs, u"新着"_qs));
        QCOMPARE(store.NewCount(), 1);
        store.TakeListing(listing({"a", "b", "c"}), false);
        QCOMPARE(store.NewCount(), 2);
        const auto rows = store.Classify(listing({"a", "b", "c"}));
        QVERIFY(!rows[0].isNew && rows[1].isNew && rows[2].isNew);
        QCOMPARE(rows[1].header->subject, u"新着"_qs);  // cached by the check, used by the list
        store.TakeListing(listing({"a", "b", "c"}), true);
        QCOMPARE(store.NewCount(), 0);
    }

    // A broken line is skipped, the rest is read; nothing in the file makes the store grow unbounded.
    void damagedStoreLinesAreSkipped()
    {
        const QString key = u"taro@pop.example.jp"_qs;
        // The two lines every store starts with: the format with its version, and the mailbox key
        // the file belongs to.
        const QByteArray head = "OmbrixSeenMails 1\r\nMailbox\ttaro@pop.example.jp\r\n";
        // A mail line has six fields split by tabs: flags (s for seen, h for a header), the id,
        // the time in seconds, and three texts, the last being the subject. Of the ten lines here
        // only the first good1 and good2 survive. The others have an unknown flag, an unknown
        // escape, too few fields, bytes that are not UTF-8, a time that is no number, a repeated
        // id, an id far too long, and no line end.
        const QByteArray bytes = head + "s\tgood1\t\t\t\t\r\n"
                                        "x\tbadflag\t\t\t\t\r\n"
                                        "sh\tbad escape\t\t\\q\t\t\r\n"
                                        "s\ttoo\tfew\r\n"
                                        "sh\tbadutf8\t\t\t\xff\t\r\n"
                                        "sh\tbadtime\tsoon\t\t\t\r\n"
                                        "s\tgood1\t\t\t\t\r\n"
                                        + "s\t" + QByteArray(20000, 'x') + "\t\t\t\t\r\n"
                                        + "h\tgood2\t0\td\ts\tsub\r\n"
                                        "s\tunended\t\t\t\t";
        const SeenMails store = SeenMails::Parse(bytes, key);
        QCOMPARE(store.Mails().size(), size_t(2));
        QCOMPARE(store.Mails()[0].uid, QByteArray("good1"));
        QVERIFY(store.Mails()[0].seen);
        QCOMPARE(store.Mails()[1].header->subject, u"sub"_qs);
        // Time 0 is a real moment, the start of 1970, and must not be taken for a missing date.
        QCOMPARE(store.Mails()[1].header->instant, QDateTime::fromSecsSinceEpoch(0, Qt::UTC));
        // With a different first line the file is not a store of this format, so none of its mail
        // lines count, however well formed they are.
        QCOMPARE(SeenMails::Parse("Other 1\r\n" + bytes.mid(head.size()), key).Mails().size(), size_t(0));
    }

    void hugeStoreFileIsReadOnlyInPart()
    {
        TestEnvironment env;
        const QString key = u"taro@pop.example.jp"_qs;
        QFile f(SeenMails::PathFor(key));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("OmbrixSeenMails 1\r\nMailbox\ttaro@pop.example.jp\r\ns\tfirst\t\t\t\t\r\n");
        QVERIFY(f.resize(qint64(8) << 30));  // sparse: 8 GiB of zero bytes after the first mail
        f.close();
        // The zero bytes contain no line end, so they form one endless unfinished line. Load has
        // to stop at a bound of its own; reading the whole file first would need 8 GiB of memory.
        const SeenMails store = SeenMails::Load(SeenMails::PathFor(key), key);
        QCOMPARE(store.Mails().size(), size_t(1));
    }

    // Two timed checks with a mail delivered between them: each fetches only
    // the headers it has not cached, names only what arrived since, and marks nothing seen.
    void timedChecksFetchOnlyNewHeaders()
    {
        TestEnvironment env;
        FakeServer server;
        // The check keeps its store under this key, so the file prepared here is the one it reads
        // and updates, and the one loaded again at the end.
        const QString key = CheckSettings::PasswordKey(u"taro"_qs, server.HostText());
        SeenMails before(key);
        before.TakeListing(listing({"a"}), true);
        before.SetHeader("a", header(u"山田"_qs, u"既読"_qs));
        before.Save(SeenMails::PathFor(key));
        // Each connection serves one check. Mail a has a cached header, so only TOP 2 is scripted,
        // and a TOP for any other mail would depart from the script.
        server.AddConnection(CheckLogin + uidlAnswer({u"a"_qs, u"b"_qs})
                             + topAnswer(2, u"> From: =?UTF-8?B?6Iqx5a2Q?= <hanako@example.jp>\n> Subject: =?UTF-8?B?8J+OiSDlkIjmoLw=?=\n"_qs)
                             + u"< QUIT\n> +OK bye\nclose\n"_qs);
        // By now b is cached by the first check, although it is still new, and only mail 3 is
        // fetched.
        server.AddConnection(CheckLogin + uidlAnswer({u"a"_qs, u"b"_qs, u"c"_qs})
                             + topAnswer(3, u"> From: jiro@example.jp\n> Subject: three\n"_qs)
                             + u"< QUIT\n> +OK bye\nclose\n"_qs);
        MailCheck check;
        {
            // The block ends the use of this reference before the second run replaces the result.
            const MailCheck::Result &r = runCheck(check, server);
            QCOMPARE(r.failure, QString());
            QVERIFY(r.uidl);
            QCOMPARE(r.newCount, 1);
            QCOMPARE(r.arrived.size(), size_t(1));
            QCOMPARE(r.arrived[0].uid, QByteArray("b"));
            QCOMPARE(r.arrived[0].header.sender, u"花子"_qs);
            QCOMPARE(r.arrived[0].header.subject, u"🎉 合格"_qs);
        }
        {
            const MailCheck::Result &r = runCheck(check, server);
            QCOMPARE(server.Failure(), QString());
            QCOMPARE(r.failure, QString());
            // newCount and arrived differ on purpose. b and c are both unseen, so the count is 2,
            // but only c came since the last check, so only c is announced. Otherwise the user
            // would be told about b again at every check.
            QCOMPARE(r.newCount, 2);
            QCOMPARE(r.arrived.size(), size_t(1));
            QCOMPARE(r.arrived[0].header.subject, u"three"_qs);
        }
        QVERIFY(server.Finished());
        const SeenMails after = SeenMails::Load(SeenMails::PathFor(key), key);
        QCOMPARE(after.Mails().size(), size_t(3));
        QVERIFY(after.Find("a")->seen);
        QVERIFY(!after.Find("b")->seen && !after.Find("c")->seen);
        QCOMPARE(after.Find("b")->header->subject, u"🎉 合格"_qs);
        // What the list will show after a login: b and c new, every header from the cache.
        const auto rows = after.Classify(listing({"a", "b", "c"}));
        QVERIFY(!rows[0].isNew && rows[1].isNew && rows[2].isNew);
        QVERIFY(rows[0].header && rows[1].header && rows[2].header);
    }

    // Without UIDL nothing is known to be new: no UIDL when CAPA does not list it,
    // and a refused UIDL (after a refused CAPA) ends nothing but the marks.
    void serversWithoutUidlGiveNoMarks_data()
    {
        QTest::addColumn<QString>("script");
        // CAPA answered and did not name UIDL, so the script goes straight from PASS to QUIT, and
        // a UIDL sent anyway would not fit it.
        QTest::newRow("CAPA without UIDL") << u"> +OK ready\n< CAPA\n> +OK\n> TOP\n> .\n< USER taro\n> +OK\n"
                                              "< PASS secret pw\n> +OK\n< QUIT\n> +OK bye\nclose\n"_qs;
        // Here CAPA itself is refused, which tells nothing about UIDL. The check therefore has to
        // try the command and accept the -ERR.
        QTest::newRow("CAPA and UIDL refused") << u"> +OK ready\n< CAPA\n> -ERR unknown\n< USER taro\n> +OK\n"
                                                  "< PASS secret pw\n> +OK\n< UIDL\n> -ERR unknown\n< QUIT\n> +OK bye\nclose\n"_qs;
    }
    void serversWithoutUidlGiveNoMarks()
    {
        QFETCH(QString, script);
        TestEnvironment env;
        FakeServer server;
        server.AddConnection(script);
        MailCheck check;
        const MailCheck::Result &r = runCheck(check, server);
        QCOMPARE(server.Failure(), QString());
        QVERIFY(server.Finished());
        // A server without UIDL is a successful check. The caller tells it from an empty mailbox
        // by the uidl flag, as newCount is 0 in both cases.
        QCOMPARE(r.failure, QString());
        QVERIFY(!r.uidl);
        QCOMPARE(r.newCount, 0);
        QVERIFY(r.arrived.empty());
    }

    // When the server gave a reason, its own line follows the colon unchanged. A timeout and a
    // lost connection have no such line and show a fixed text.
    void failedChecksSayWhy_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("failure");
        QTest::newRow("wrong password") << u"> +OK ready\n< CAPA\n> -ERR\n< USER taro\n> +OK\n< PASS secret pw\n"
                                           "> -ERR [AUTH] Authentication failed.\nwait-close\n"_qs
                                        << u"ログインを拒否されました: -ERR [AUTH] Authentication failed."_qs;
        // The pause of 3 seconds is longer than the timeout of 1 second the test uses, so the
        // check must give up by itself while the connection is still open.
        QTest::newRow("silent server") << u"> +OK ready\n< CAPA\npause 3000\n"_qs << u"サーバーが応答しません"_qs;
        QTest::newRow("closed in the middle") << u"> +OK ready\n< CAPA\nclose\n"_qs << u"サーバーが接続を切りました"_qs;
        QTest::newRow("refused greeting") << u"> -ERR busy\nwait-close\n"_qs << u"サーバーが接続を断りました: -ERR busy"_qs;
    }
    void failedChecksSayWhy()
    {
        QFETCH(QString, script);
        QFETCH(QString, failure);
        TestEnvironment env;
        FakeServer server;
        server.AddConnection(script);
        MailCheck check;
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(runCheck(check, server, 1).failure, failure);
        // Well under the 20 seconds runCheck would wait, which proves that the check ended through
        // its own timeout and not through the helper's.
        QVERIFY(clock.elapsed() < 5000);
        QVERIFY(!check.Running());
        // A failed check writes no store. An empty one would claim a listing that never took
        // place.
        QVERIFY(!TextFile::Exists(SeenMails::PathFor(CheckSettings::PasswordKey(u"taro"_qs, server.HostText()))));
    }

    void abortIsQuiet()
    {
        TestEnvironment env;
        FakeServer server;
        server.AddConnection(u"> +OK ready\n< CAPA\npause 2000\n"_qs);
        MailCheck check;
        QSignalSpy finished(&check, &MailCheck::Finished);
        check.Start({server.HostText(), u"taro"_qs, u"pw"_qs, ConnectionSecurity::None}, 5);
        // Waiting for CAPA to reach the server puts the abort in the middle of a session, with an
        // answer still outstanding.
        QVERIFY(WaitUntil([&] { return server.ReceivedLines().contains(u"CAPA"_qs); }, 5000));
        check.Abort();
        QVERIFY(!check.Running());
        // Lets the event loop run, so that a Finished queued or sent late would be counted by the
        // spy. The caller of Abort already knows that the check is over.
        QTest::qWait(300);
        QCOMPARE(finished.count(), 0);
        QVERIFY(WaitUntil([&] { return !server.ClientConnected(); }, 5000));
    }

    // The clock lets a tick go while the program is busy and tries at the next one.
    void scheduleWaitsWhileBusy()
    {
        bool busy = true;
        // The lambda holds `busy` by reference and is asked at each tick, so changing the variable
        // below takes effect without touching the schedule.
        CheckSchedule schedule([&] { return busy; });
        QSignalSpy due(&schedule, &CheckSchedule::Due);
        schedule.SetIntervalMs(40);
        QVERIFY(schedule.Running());
        // Three skipped ticks with no Due show that ticks go on while busy and are not saved up
        // silently.
        QVERIFY(WaitUntil([&] { return schedule.Skipped() >= 3; }, 5000));
        QCOMPARE(due.count(), 0);
        busy = false;
        // Two signals and not one, since the schedule has to repeat after it gets through.
        QVERIFY(WaitUntil([&] { return due.count() >= 2; }, 5000));
        schedule.SetIntervalMinutes(0);
        QVERIFY(!schedule.Running());
        const int count = due.count();
        // 150 ms is more than three of the old 40 ms intervals, so a timer still running would
        // raise the count.
        QTest::qWait(150);
        QCOMPARE(due.count(), count);
        schedule.SetIntervalMinutes(3);
        QCOMPARE(schedule.IntervalMs(), 180000);
    }

    // The tray's count and tooltip follow the checks; a failure changes only the tooltip.
    void trayFollowsTheChecks()
    {
        NewMailTray tray;
        MailCheck::Result found;
        found.uidl = true;
        found.newCount = 5;
        // Four mails arrived but five are new: the count and tooltip go by newCount, while the
        // notice goes by arrived and stops after three lines.
        for (int i = 1; i <= 4; ++i)
            found.arrived.push_back({QByteArray::number(i), header(u"差出人%1"_qs.arg(i), u"件名 😀"_qs)});
        tray.CheckEnded(found);
        QCOMPARE(tray.NewCount(), 5);
        QCOMPARE(tray.ToolTip(), u"新着 5 通"_qs);
        QCOMPARE(NewMailTray::NoticeLines(found.arrived),
                 (QStringList{u"差出人1: 件名 😀"_qs, u"差出人2: 件名 😀"_qs, u"差出人3: 件名 😀"_qs}));
        MailCheck::Result failed;
        failed.failure = u"サーバーが応答しません"_qs;
        // The failed result carries no count worth showing. The 5 from the last good check stays,
        // and the reason is added as a second tooltip line.
        tray.CheckEnded(failed);
        QCOMPARE(tray.NewCount(), 5);
        QCOMPARE(tray.ToolTip(), u"新着 5 通\n自動チェック失敗: サーバーが応答しません"_qs);
        // A result with no failure text and uidl not set stands for a server without UIDL. The old
        // count no longer means anything and drops to 0, and the tooltip mentions UIDL as the
        // cause.
        tray.CheckEnded(MailCheck::Result{});
        QCOMPARE(tray.NewCount(), 0);
        QVERIFY(tray.ToolTip().contains(u"UIDL"_qs));
        tray.Clear();
        QCOMPARE(tray.ToolTip(), u"新着 0 通"_qs);
    }

    // No timed check while the user is in a session or a dialog; a check that
    // cannot start says why in the tooltip, never in a box.
    void timedCheckWaitsForTheUser()
    {
        MailboxFixture f("[POP3]\r\nTimeout=5\r\nCheckInterval=2\r\n");
        // The setting is in minutes and the timer in milliseconds: 2 * 60 * 1000 = 120000.
        QCOMPARE(f.window->Schedule->IntervalMs(), 120000);
        QVERIFY(!f.window->BusyForTimedCheck());
        bool busyInDialog = false;
        f.server.AddConnection(MailboxFixture::LoginScript() + u"< QUIT\n> +OK bye\nclose\n"_qs);
        // The hook runs while the login dialog is still open. The variable starts as false, so a
        // true afterwards proves both that the hook ran and that an open dialog counts as busy.
        f.beforeOk = [&](FrmLogin *) { busyInDialog = f.window->BusyForTimedCheck(); };
        f.Login(f.server.HostText());
        QVERIFY(busyInDialog);
        QVERIFY(f.LoggedIn());
        QVERIFY(f.window->BusyForTimedCheck());
        f.window->BtnLogOut->click();
        QVERIFY(!f.window->BusyForTimedCheck());
        // A copy of the log from before the ticks, to show below that a check that cannot start
        // writes nothing into it.
        const QString log = f.Log();
        // Ticks every 50 ms in place of two minutes, so the tooltip can be awaited within the
        // test.
        f.window->SetCheckIntervalMsForTests(50);
        QVERIFY(WaitUntil([&] { return f.window->Tray->ToolTip().contains(u"POP3Server01"_qs); }, 5000));
        QVERIFY(f.env.boxes.isEmpty());
        QCOMPARE(f.Log(), log);
        // Nobody tells the window about the changed file. It has to pick up the new interval by
        // itself, and 0 switches the schedule off.
        f.env.WriteFile(u"POP3.Ini"_qs, "[POP3]\r\nCheckInterval=0\r\n");
        QVERIFY(WaitUntil([&] { return !f.window->Schedule->Running(); }, 5000));
    }

    // UIDL in the window's own session: the listing into Uids, its status line
    // to the log, nothing to the body box; a refusal ends the session like any.
    void uidlInTheSession_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("uids");
        QTest::addColumn<bool>("loggedIn");
        QTest::newRow("listed") << u"> +OK 2 messages\n> 1 whqtswO00WBw418f9t5JxYwZ\n> 2 QhdPYR:00WBw1Ph7x7\n> .\n"_qs
                                << u"1=whqtswO00WBw418f9t5JxYwZ 2=QhdPYR:00WBw1Ph7x7 !0"_qs << true;
        // After the -ERR the script expects QUIT, so the refusal must end in a regular logout and
        // leave the list of ids empty.
        QTest::newRow("refused") << u"> -ERR unknown command\n< QUIT\n> +OK bye\nclose\n"_qs << u" !0"_qs << false;
    }
    void uidlInTheSession()
    {
        QFETCH(QString, answer);
        QFETCH(QString, uids);
        QFETCH(bool, loggedIn);
        MailboxFixture f;
        f.server.AddConnection(MailboxFixture::LoginScript() + u"< UIDL\n"_qs + answer);
        f.Login(f.server.HostText());
        QVERIFY(f.LoggedIn());
        // Waits for the last line the login writes to the body box. Without it that line could
        // arrive after the copy is taken, and the later comparison would blame UIDL for it.
        WaitUntil([&] { return f.Body().endsWith(u"+OK 2 320\r\n"_qs); }, 5000);
        const QString body = f.Body();
        // The checks follow without any wait, so the call has to return only after the whole
        // answer, or the refusal, has been handled.
        f.window->Engine->ListUniqueIds();
        QCOMPARE(f.server.Failure(), QString());
        QCOMPARE(describe(f.window->Engine->Uids), uids);
        QCOMPARE(f.Body(), body);
        QCOMPARE(f.LoggedIn(), loggedIn);
        QVERIFY(f.Log().contains(u"UIDL\r\n"_qs + (loggedIn ? u"+OK 2 messages"_qs : u"-ERR unknown command"_qs)));
    }

    // Two sessions of the window with a mail delivered between them: the
    // second listing marks exactly that mail new (bold and "新"), asks only for
    // its header, and shows the others from the cache, every character kept.
    // A server without UIDL: no marks, no store, every header fetched.
    void windowNewMarksOverTwoSessions_data()
    {
        QTest::addColumn<bool>("uidl");
        QTest::newRow("UIDL") << true;
        QTest::newRow("no UIDL") << false;
    }
    void windowNewMarksOverTwoSessions()
    {
        QFETCH(bool, uidl);
        MailboxFixture f("[POP3]\r\nTimeout=5\r\n");
        // Without UIDL the script holds neither the command nor an answer, so the window must go
        // from CAPA directly to the header pass.
        const QString uids = uidl ? uidlAnswer({u"a"_qs, u"b"_qs}) : QString();
        f.server.AddConnection(userListing(2, uidl) + uids + firstPass() + Logout);
        listInTheWindow(f);
        QCOMPARE(f.server.Failure(), QString());
        QCOMPARE(shownNew(f, 1), uidl);  // nothing seen yet
        QCOMPARE(shownNew(f, 2), uidl);
        QVERIFY(!shownNew(f, 0));
        QCOMPARE(listCell(f, 0, MailListModel::ColumnNumber).toString(), u"ﾒｲﾙ一覧"_qs);
        // The six cells as they looked when the headers came from the server. They are compared
        // with the second listing, where the UIDL row takes them from the cache.
        QStringList fetched;
        for (int line = 1; line <= 2; ++line)
            for (int column : {MailListModel::ColumnSender, MailListModel::ColumnSubject, MailListModel::ColumnDate})
                fetched << listCell(f, line, column).toString();
        f.window->BtnLogOut->click();
        // Marks where the first session ends, so that the TOP commands counted later belong to the
        // second one only.
        const qsizetype firstLines = f.server.ReceivedLines().size();

        // Mail 3 arrived.
        const QString secondPass = uidl ? uidlAnswer({u"a"_qs, u"b"_qs, u"c"_qs}) + u"< TOP 3 0\n"_qs
                                              + headerOnly(u"> Subject: three\n"_qs)
                                        : u"< TOP 3 0\n< TOP 2 0\n< TOP 1 0\npause 100\nidle\n"_qs
                                              + headerOnly(u"> Subject: three\n"_qs) + headerOnly(MailTwoHeader)
                                              + headerOnly(MailOneHeader);
        // With UIDL only mail 3 is asked for, in one TOP. Without it nothing can be matched to
        // earlier mails, so all three headers are fetched again, highest number first.
        f.server.AddConnection(userListing(3, uidl) + secondPass + Logout);
        listInTheWindow(f);
        QCOMPARE(f.server.Failure(), QString());
        const QStringList second = f.server.ReceivedLines().mid(firstLines);
        QCOMPARE(second.filter(u"TOP"_qs).size(), uidl ? 1 : 3);
        // Both rows of data expect no mark here, for different reasons: with UIDL the first
        // listing made these mails seen, and without it no mail is ever marked.
        QVERIFY(!shownNew(f, 1));
        QVERIFY(!shownNew(f, 2));
        QCOMPARE(shownNew(f, 3), uidl);
        using M = MailListModel;
        QCOMPARE(listCell(f, 1, M::ColumnSender).toString(), u"山田"_qs);
        QCOMPARE(listCell(f, 1, M::ColumnSubject).toString(), u"一通目 😀"_qs);
        // 09:30 at +0900 is 00:30 UTC. The short form depends on the present time, so the expected
        // text is made by the same function and not written out.
        QCOMPARE(listCell(f, 1, M::ColumnDate).toString(),
                 ShortDateText(QDateTime(QDate(2026, 7, 1), QTime(0, 30), Qt::UTC), QDateTime::currentDateTime()));
        QCOMPARE(listCell(f, 2, M::ColumnSender).toString(), u"hana@example.jp"_qs);
        QStringList shown;  // the cached rows as the pass showed them
        for (int line = 1; line <= 2; ++line)
            for (int column : {M::ColumnSender, M::ColumnSubject, M::ColumnDate})
                shown << listCell(f, line, column).toString();
        QCOMPARE(shown, fetched);
        QCOMPARE(listCell(f, 3, M::ColumnSubject).toString(), u"three"_qs);
        for (int line = 1; line <= 3; ++line)  // the marks are beside the line text, never in it
            QCOMPARE(f.window->LstMail->LineText(line), u"%1 %2"_qs.arg(line).arg(line * 100));
        // Sorted by the mark: the new mail first, the heading still on top.
        f.window->LstMail->SortBy(M::ColumnNew, Qt::AscendingOrder);
        QCOMPARE(f.window->LstMail->Model()->LineOfRow(0), 0);
        QCOMPARE(f.window->LstMail->Model()->LineOfRow(1), uidl ? 3 : 1);
        const QString key = SeenMails::MailboxKey(u"taro"_qs, f.server.HostText());
        // Without ids there is nothing to recognise a mail by later, so no file may be written.
        // This runs before the logout, which means the store is on disk as soon as the header pass
        // ends.
        QCOMPARE(QFile::exists(SeenMails::PathFor(key)), uidl);
        if (uidl) {  // the store holds this listing, seen, with every header
            const SeenMails stored = SeenMails::Load(SeenMails::PathFor(key), key);
            QCOMPARE(stored.Mails().size(), size_t(3));
            QCOMPARE(stored.NewCount(), 0);
            QCOMPARE(stored.Find("c")->header->subject, u"three"_qs);
        }
        f.window->BtnLogOut->click();
        QVERIFY(f.server.Finished());
    }

    // A timed check between two listings of the user: the mail it found stays
    // new for the user's next listing, whose header comes from the check's
    // cache (no TOP at all); that listing clears the tray.
    void timedCheckBetweenListingsMarksNothingSeen()
    {
        MailboxFixture f("[POP3]\r\nTimeout=5\r\n");
        f.server.AddConnection(userListing(2, true) + uidlAnswer({u"a"_qs, u"b"_qs}) + firstPass() + Logout);
        listInTheWindow(f);
        f.window->BtnLogOut->click();
        // The check connects while the window is logged out. Only TOP 3 is scripted, so the check
        // must find the headers of a and b in the store the window wrote: both share one file.
        f.server.AddConnection(CheckLogin + uidlAnswer({u"a"_qs, u"b"_qs, u"c"_qs})
                               + topAnswer(3, u"> Subject: three\n"_qs) + Logout);
        QSignalSpy finished(f.window->TimedCheck, &MailCheck::Finished);
        // Started directly and not by the schedule, with the password CheckLogin expects.
        f.window->TimedCheck->Start({f.server.HostText(), u"taro"_qs, u"secret pw"_qs, ConnectionSecurity::None}, 5);
        QVERIFY(WaitUntil([&] { return finished.count() > 0; }, 10000));
        QCOMPARE(f.window->TimedCheck->LastResult().failure, QString());
        QCOMPARE(f.window->Tray->NewCount(), 1);
        const qsizetype before = f.server.ReceivedLines().size();
        // No TOP in this script. All three headers have to come from the store, two from the
        // window's first pass and one from the check.
        f.server.AddConnection(userListing(3, true) + uidlAnswer({u"a"_qs, u"b"_qs, u"c"_qs}) + Logout);
        listInTheWindow(f);
        QCOMPARE(f.server.Failure(), QString());
        QCOMPARE(f.server.ReceivedLines().mid(before).filter(u"TOP"_qs), QStringList());
        QVERIFY(!shownNew(f, 1));
        QVERIFY(!shownNew(f, 2));
        QVERIFY(shownNew(f, 3));
        QCOMPARE(listCell(f, 3, MailListModel::ColumnSubject).toString(), u"three"_qs);
        // The user has now seen the list, so the tray's count of 1 goes back to 0.
        QCOMPARE(f.window->Tray->NewCount(), 0);
        f.window->BtnLogOut->click();
        QVERIFY(f.server.Finished());
    }

    // The header-condition pass, the To: pass and delete on a list with new
    // marks, sorted: the marks of the passes and of delete go into the line
    // text, the passes skip what is checked and the message numbers are read
    // from it, and the new marks stay in their column.
    void checkPassesAndDeleteOnTheNewList()
    {
        MailboxFixture f("[POP3]\r\nTimeout=5\r\n");
        // After the listing the script follows the three actions below. The condition pass asks
        // for both mails, and the first one matches "Subject: Sale". The To: pass asks only for
        // mail 2, as mail 1 is checked by then. DELE 2 comes from the delete button.
        f.server.AddConnection(userListing(2, true) + uidlAnswer({u"a"_qs, u"b"_qs}) + firstPass()
                               + u"< TOP 1 1\n>> +OK\\r\\nSubject: Sale\\r\\n\\r\\n.\\r\\n\n"
                                 "< TOP 2 1\n>> +OK\\r\\nSubject: other\\r\\n\\r\\n.\\r\\n\n"
                                 "< TOP 2 1\n>> +OK\\r\\nTo: two@x.jp\\r\\n\\r\\n.\\r\\n\n< DELE 2\n> +OK deleted\n"_qs);
        listInTheWindow(f);
        f.window->LstMail->SortBy(MailListModel::ColumnSubject, Qt::DescendingOrder);
        f.window->LstHead->addItem(u"Subject: Sale"_qs);
        f.window->LstHead->setCurrentRow(0);
        // Stands in for the user in the condition dialog: types "!" as the mark and presses OK. It
        // is taken out again after the pass, so no later dialog is answered by it.
        Prompts::SetModalRunner([](QDialog *d) {
            auto *head = qobject_cast<FrmHead *>(d);
            head->EdtMark->setText(u"!"_qs);
            head->BtnOK->click();
            return 1;
        });
        f.window->LstHead_DblClick();
        Prompts::SetModalRunner(nullptr);
        // The mark is appended to the line text after a blank. Later passes and IsChecked read it
        // from there, which is why the new mark must not be put into the same text.
        QCOMPARE(f.window->LstMail->LineText(1), u"1 100 !"_qs);
        f.window->LstMail_DblClick();
        // Row 0 is the heading, so this is the second mail row of the sorted list. The script's
        // DELE 2 holds only if the row is led back to the right message number.
        f.window->LstMail->setCurrentRow(2);
        f.window->BtnDel->click();
        QCOMPARE(f.server.Failure(), QString());
        QVERIFY(f.server.Finished());
        QCOMPARE(f.window->LstMail->LineText(1), u"1 100 !"_qs);
        // The text has grown in two steps: the recipient from the To: pass, then the star from the
        // delete.
        QCOMPARE(f.window->LstMail->LineText(2), u"2 200 two@x.jp *"_qs);
        QVERIFY(FrmPOP3::IsChecked(f.window->LstMail->LineText(1)));
        QVERIFY(shownNew(f, 1));
        QVERIFY(shownNew(f, 2));
        // The condition pass received "Subject: other" for this mail, but its answer serves only
        // the condition; the column keeps the header of the listing.
        QCOMPARE(listCell(f, 2, MailListModel::ColumnSubject).toString(), u"two"_qs);
    }
};

// The window tests need the application object that QTEST_MAIN creates. As the class with Q_OBJECT
// is in a source file, its generated moc code has to be included after the class.
QTEST_MAIN(TestNewMail)
#include "tst_newmail.moc"
