// The mailbox program against a real Dovecot POP3 server.
#include "DovecotServer.h"
#include "EventWait.h"
#include "JapaneseMails.h"
#include "MailboxFixture.h"
#include "MailSummary.h"
#include "TcpRelay.h"

#include <QFont>

#include <QTest>

namespace {

// The header list's expected lines for MailA, already decoded and in display order. The comparison
// is of whole lists, so an extra, missing or moved line fails the test.
const QStringList HeadersA = {u"From: 山田 <yamada@example.jp>"_qs, u"To: taro@example.jp"_qs,
                              u"Cc: 花子 <hanako@example.jp>"_qs, u"Reply-To: list@example.jp"_qs,
                              u"Message-ID: <a1@example.jp>"_qs, u"Subject: こんにちは"_qs,
                              u"Date: Sun, 20 Dec 2026 10:00:00 +0900"_qs,
                              u"Content-Type: text/plain; charset=ISO-2022-JP"_qs};
// 会議 (UTF-8 Q) and の案内 (UTF-8 B) on a folded Subject; a folded References.
const QByteArray MailB = "From: jiro@example.jp\n"
                         "To: taro@example.jp\n"
                         "Subject: =?UTF-8?Q?=E4=BC=9A=E8=AD=B0?=\n =?UTF-8?B?44Gu5qGI5YaF?=\n"
                         "References: <r1@example.jp>\n <r2@example.jp>\n"
                         "Message-ID: <b2@example.jp>\n"
                         "\n"
                         "body\n";
// MailB's two encoded words join into one subject with no blank from the fold between them. Its
// References line is left out here although the body box shows it.
const QStringList HeadersB = {u"From: jiro@example.jp"_qs, u"To: taro@example.jp"_qs, u"Subject: 会議の案内"_qs,
                              u"Message-ID: <b2@example.jp>"_qs};

QStringList listLines(const QListWidget *list)
{
    QStringList lines;
    for (int i = 0; i < list->count(); ++i)
        lines << list->item(i)->text();
    return lines;
}

QStringList listLines(const MailListView *list)
{
    QStringList lines;
    for (int i = 0; i < list->count(); ++i)
        lines << list->LineText(i);
    return lines;
}

// The body box without the status line that begins it.
QString withoutStatusLine(const QString &body)
{
    // Cuts through the first CR LF: "+OK 41 octets\r\nFrom: a" gives "From: a". Without a CR LF
    // indexOf returns -1 and only the first character would go, so the caller first checks that
    // the text starts with "+OK ".
    return body.mid(body.indexOf(u"\r\n"_qs) + 2);
}

} // namespace

// Each test starts its own server before its window and connects from scratch, so no mail or
// deletion reaches another test. As locals are destroyed in reverse order, the window goes while
// the server object still exists.
class TestPop3Dovecot : public QObject {
    Q_OBJECT
private slots:
    void loginAndLogout()
    {
        DovecotServer dovecot;
        QVERIFY2(dovecot.StartError().isEmpty(), qPrintable(dovecot.StartError()));
        // STAT below must report 1 mail of 41 bytes: 20 for the From line, 13 for Subject, 2 for
        // the blank line and 6 for the body, each with its CR LF.
        dovecot.AddMail(QStringLiteral("1.mail"), "From: a@example.jp\r\nSubject: hi\r\n\r\nbody\r\n");
        MailboxFixture f;
        f.Login(dovecot.HostText(), DovecotServer::User, DovecotServer::Password);
        QVERIFY(f.env.boxes.isEmpty());
        QVERIFY(f.dialog.accepted);
        QVERIFY(f.LoggedIn());
        QVERIFY(f.Body().startsWith(QStringLiteral("+OK [XCLIENT] Dovecot (Debian) ready.\r\n")));
        QVERIFY2(f.Body().endsWith(QStringLiteral("+OK Logged in.\r\n+OK 1 41\r\n")), qPrintable(f.Body()));
        // Dovecot answers USER with a bare "+OK", which goes to the log.
        QCOMPARE(f.Log(), QStringLiteral("USER taro\r\n+OK\r\nPASS ******\r\nSTAT \r\n"));
        f.window->BtnLogOut->click();
        QVERIFY(!f.LoggedIn());
        QTRY_VERIFY(dovecot.Log().contains(QStringLiteral("Disconnected: Logged out")));
        QVERIFY(dovecot.Log().contains(QStringLiteral("Login: user=<taro>")));
    }

    // A refused PASS must make the program send QUIT and close the socket by itself, with one box
    // and no wait for a time-out.
    void wrongPasswordEndsTheSessionAtOnce()
    {
        DovecotServer dovecot;
        QVERIFY2(dovecot.StartError().isEmpty(), qPrintable(dovecot.StartError()));
        MailboxFixture f;
        QElapsedTimer t;
        t.start();
        f.Login(dovecot.HostText(), DovecotServer::User, QStringLiteral("wrong"));
        QVERIFY(t.elapsed() < 5000);
        QVERIFY(!f.LoggedIn());
        QVERIFY(!f.WSockOpen());
        QVERIFY2(f.Log().contains(QStringLiteral("PASS ******\r\n-ERR [AUTH] Authentication failed.\r\nQUIT \r\n+OK Logging out\r\n")),
                 qPrintable(f.Log()));
        // The server's own answer, and OK back for another password.
        QCOMPARE(f.env.BoxTexts(), QStringList{QStringLiteral("-ERR [AUTH] Authentication failed.")});
        QVERIFY(f.dialog.okEnabledAfter);
        // Waiting for the failure first gives the next check its meaning: the log then already
        // covers this attempt, and it must hold no login.
        QTRY_VERIFY(dovecot.Log().contains(QStringLiteral("auth failed")));
        QVERIFY(!dovecot.Log().contains(QStringLiteral("Login: user=<taro>")));
    }

    void japaneseMailbox()
    {
        DovecotServer dovecot;
        QVERIFY2(dovecot.StartError().isEmpty(), qPrintable(dovecot.StartError()));
        dovecot.AddMail(u"1.a"_qs, MailA);
        dovecot.AddMail(u"2.b"_qs, MailB);
        // At over 10 MiB the mail arrives in many pieces, so a piece can end inside an escape
        // sequence or a two-byte character. The expected text is built alongside, with CR LF for
        // each LF of the mail.
        QByteArray big = "From: big@example.jp\nSubject: big\n\n";
        QString bigShown = u"From: big@example.jp\r\nSubject: big\r\n\r\n"_qs;
        for (int i = 0; big.size() < 10 * 1024 * 1024; ++i) {
            // こんにちは、世界。 line i
            big += "\x1b$B$3$s$K$A$O!\"@$3&!#\x1b(B line " + QByteArray::number(i) + "\n";
            bigShown += u"こんにちは、世界。 line "_qs + QString::number(i) + u"\r\n"_qs;
        }
        bigShown += u".\r\n"_qs;
        dovecot.AddMail(u"3.c"_qs, big);
        MailboxFixture f("[POP3]\r\nFromAddress=taro@example.jp\r\nTimeout=20\r\n");
        f.Login(dovecot.HostText(), DovecotServer::User, DovecotServer::Password);
        QVERIFY(f.LoggedIn());
        f.window->BtnMail->click();
        const QStringList list = listLines(f.window->LstMail);
        QCOMPARE(list.size(), 4);
        for (int i = 1; i <= 3; ++i)
            QVERIFY(list[i].startsWith(QString::number(i) + u' '));

        // Each entry is the list line to select, the exact body box after the status line, and the
        // exact header list. Mail 2 keeps its folded References in the body but not in the list.
        const struct { int row; QString shown; QStringList headers; } mails[] = {
            {1, ShownA, HeadersA},
            {2, u"From: jiro@example.jp\r\nTo: taro@example.jp\r\nSubject: 会議の案内\r\n"
                u"References: <r1@example.jp>\r\n <r2@example.jp>\r\nMessage-ID: <b2@example.jp>\r\n\r\nbody\r\n.\r\n"_qs,
             HeadersB},
            {3, bigShown, {u"From: big@example.jp"_qs, u"Subject: big"_qs}},
        };
        for (const auto &mail : mails) {
            f.window->LstMail->setCurrentRow(mail.row);
            f.window->BtnGetHead->click();
            QVERIFY(f.env.boxes.isEmpty());
            QVERIFY(f.Body().startsWith(u"+OK "_qs));
            QCOMPARE(withoutStatusLine(f.Body()), mail.shown);
            QCOMPARE(listLines(f.window->LstHead), mail.headers);
        }
        // Mail 2 left its References for the reply; mail A's Reply-To took the Cc file away.
        f.window->LstMail->setCurrentRow(2);
        f.window->BtnGetHead->click();
        QCOMPARE(f.window->Headers.ReferencesText, u"References: <r1@example.jp>\r\n <r2@example.jp>"_qs);

        f.window->LstMail->setCurrentRow(2);
        f.window->BtnDel->click();
        QCOMPARE(f.window->LstMail->LineText(2).right(2), u" *"_qs);
        QCOMPARE(dovecot.MailCount(), 3);  // DELE takes effect only with QUIT
        f.window->BtnLogOut->click();
        // The server removes the mail after QUIT in its own time, so the count is polled: 3 mails
        // less the marked one.
        QTRY_COMPARE(dovecot.MailCount(), 2);
    }

    // Dovecot offers PIPELINING: the header pass fills sender, subject and
    // date of Japanese and other mails; fetch and delete work on the filled list.
    void headerColumnsFromDovecot()
    {
        DovecotServer dovecot;
        QVERIFY2(dovecot.StartError().isEmpty(), qPrintable(dovecot.StartError()));
        dovecot.AddMail(u"1.a"_qs, MailA);
        dovecot.AddMail(u"2.b"_qs, MailB);
        dovecot.AddMail(u"3.c"_qs, "From: \"Smith, John\" <john@example.com>\nSubject: Meeting notes\n"
                                   "Date: Mon, 21 Dec 2026 08:00:00 -0500\n\nbody\n");
        MailboxFixture f("[POP3]\r\nTimeout=20\r\n");
        f.Login(dovecot.HostText(), DovecotServer::User, DovecotServer::Password);
        // Emptied after the login answers so that the body check further down can tell whether the
        // header pass wrote anything there.
        f.window->EdtBun->SetText(QString());
        f.window->BtnMail->click();
        QTRY_VERIFY(!f.window->Engine->HeaderPassRunning());
        QVERIFY(f.window->Engine->Pipelining);
        const MailListModel *model = f.window->LstMail->Model();
        // Goes from mail number to row through RowOfLine, so the same call finds the same mail
        // before and after the sort below.
        const auto cell = [&](int line, int column) {
            return model->data(model->index(model->RowOfLine(line), column), Qt::DisplayRole).toString();
        };
        const QDateTime now = QDateTime::currentDateTime();
        QCOMPARE(cell(1, MailListModel::ColumnSender), u"山田"_qs);
        QCOMPARE(cell(1, MailListModel::ColumnSubject), u"こんにちは"_qs);
        // 10:00 at +0900 is 01:00 UTC. ShortDateText gets the current time as well, so the
        // expected text is computed rather than written out.
        QCOMPARE(cell(1, MailListModel::ColumnDate),
                 ShortDateText(QDateTime(QDate(2026, 12, 20), QTime(1, 0), Qt::UTC), now));
        QCOMPARE(cell(2, MailListModel::ColumnSender), u"jiro@example.jp"_qs);
        QCOMPARE(cell(2, MailListModel::ColumnSubject), u"会議の案内"_qs);
        // MailB has no Date line, so the cell stays empty; that also decides its place in the sort
        // below.
        QCOMPARE(cell(2, MailListModel::ColumnDate), QString());
        // The comma is inside a quoted name, so it must not split the sender, and the quotes are
        // not shown.
        QCOMPARE(cell(3, MailListModel::ColumnSender), u"Smith, John"_qs);
        QCOMPARE(cell(3, MailListModel::ColumnSubject), u"Meeting notes"_qs);
        QCOMPARE(cell(3, MailListModel::ColumnDate),
                 ShortDateText(QDateTime(QDate(2026, 12, 21), QTime(13, 0), Qt::UTC), now));
        QCOMPARE(f.Body(), QString());
        QCOMPARE(f.window->LstHead->count(), 0);
        for (int line = 1; line <= 3; ++line)
            QVERIFY(!FrmPOP3::IsChecked(f.window->LstMail->LineText(line)));

        // Sorted by date (mail 2 has none), fetch and delete still take the server's numbers.
        f.window->LstMail->SortBy(MailListModel::ColumnDate, Qt::AscendingOrder);
        QCOMPARE(model->LineOfRow(0), 0);
        QCOMPARE((QList<int>{model->LineOfRow(1), model->LineOfRow(2), model->LineOfRow(3)}), (QList<int>{2, 1, 3}));
        // setCurrentRow takes the mail number, not the screen row: mail 2 now stands in row 1. The
        // headers fetched next prove that number 2 was asked for, since mail 1 would give
        // HeadersA.
        f.window->LstMail->setCurrentRow(2);
        QCOMPARE(f.window->LstMail->currentIndex().row(), 1);
        f.window->BtnGetHead->click();
        QCOMPARE(listLines(f.window->LstHead), HeadersB);
        f.window->BtnDel->click();
        QVERIFY(f.window->LstMail->LineText(2).endsWith(u" *"_qs));
        QCOMPARE(cell(2, MailListModel::ColumnSubject), u"会議の案内"_qs);
        QCOMPARE(f.env.BoxTexts(), QStringList());
        f.window->BtnLogOut->click();
        QTRY_COMPARE(dovecot.MailCount(), 2);
    }

    void checkPassesOnRealHeaders()
    {
        DovecotServer dovecot;
        QVERIFY2(dovecot.StartError().isEmpty(), qPrintable(dovecot.StartError()));
        dovecot.AddMail(u"1.a"_qs, MailA);
        dovecot.AddMail(u"2.b"_qs, MailB);
        MailboxFixture f;
        f.Login(dovecot.HostText(), DovecotServer::User, DovecotServer::Password);
        f.window->BtnMail->click();
        // Called directly on the filled list. Both mails have the same To address, and the pass
        // adds it at the end of each mail's line.
        f.window->LstMail_DblClick();
        // Dovecot answers TOP with a bare "+OK": the header lists still come whole.
        QVERIFY(f.window->LstMail->LineText(1).endsWith(u" taro@example.jp"_qs));
        QVERIFY(f.window->LstMail->LineText(2).endsWith(u" taro@example.jp"_qs));
        // One box for the whole pass, not one per mail.
        QCOMPARE(f.env.boxes.size(), 1);
    }

    // Two sessions with a mail delivered between them, on a server with UIDL
    // and PIPELINING: the second listing marks exactly the new mail (bold and
    // "新"), asks for its header only (the wire shows one TOP), and shows the
    // others' sender, subject and date from the cache.
    void newMarksOverTwoSessions()
    {
        DovecotServer dovecot;
        QVERIFY2(dovecot.StartError().isEmpty(), qPrintable(dovecot.StartError()));
        dovecot.AddMail(QStringLiteral("1.mail"), "From: =?UTF-8?B?5bGx55Sw?= <yamada@example.jp>\r\n"
                                                  "Subject: =?UTF-8?B?5LiA6YCa55uuIPCfmIA=?=\r\n"
                                                  "Date: Wed, 1 Jul 2026 09:30:00 +0900\r\n\r\nbody\r\n");
        // The relay stands between program and server and keeps the bytes the client sent, which
        // is how the commands on the wire can be read back.
        TcpRelay relay(dovecot.Port());
        MailboxFixture f("[POP3]\r\nTimeout=20\r\n");
        const MailListModel *model = f.window->LstMail->Model();
        const auto cell = [&](int line, int column, int role = Qt::DisplayRole) {
            return model->data(model->index(model->RowOfLine(line), column), role);
        };
        const auto isNew = [&](int line) {
            return cell(line, MailListModel::ColumnNew).toString() == u"新"_qs
                   && cell(line, MailListModel::ColumnSender, Qt::FontRole).value<QFont>().bold();
        };
        // One login and listing, awaited to the end of the header pass. Both sessions run it in
        // the same window and differ only in the mails the server holds by then.
        const auto session = [&] {
            f.Login(relay.HostText(), DovecotServer::User, DovecotServer::Password);
            f.window->BtnMail->click();
            QVERIFY(WaitUntil([&] { return !f.window->Engine->HeaderPassRunning(); }, 20000));
            QVERIFY(f.LoggedIn());
        };
        session();
        QVERIFY(f.window->Engine->Uidl);
        QCOMPARE(f.window->LstMail->count(), 2);
        QVERIFY(isNew(1));
        f.window->BtnLogOut->click();
        dovecot.AddMail(QStringLiteral("2.mail"), "From: jiro@example.jp\r\nSubject: three\r\n\r\nbody\r\n");
        // Remembers how much was already sent, so that only the second session's commands are
        // searched.
        const qsizetype sent = relay.FromClients().size();
        session();
        QCOMPARE(f.window->LstMail->count(), 3);
        const QList<QByteArray> commands = relay.FromClients().mid(sent).split('\n');
        QStringList tops;
        for (const QByteArray &command : commands)
            if (command.startsWith("TOP "))
                tops << QString::fromLatin1(command.trimmed());
        // TOP 2 0 asks for mail 2's header with no body lines. As no TOP 1 was sent, mail 1's
        // cells below can't come from headers fetched in this session.
        QCOMPARE(tops, QStringList{u"TOP 2 0"_qs});
        QVERIFY(!isNew(1));
        QVERIFY(isNew(2));
        QCOMPARE(cell(1, MailListModel::ColumnSender).toString(), u"山田"_qs);
        QCOMPARE(cell(1, MailListModel::ColumnSubject).toString(), u"一通目 😀"_qs);
        QCOMPARE(cell(1, MailListModel::ColumnDate).toString(),
                 ShortDateText(QDateTime(QDate(2026, 7, 1), QTime(0, 30), Qt::UTC), QDateTime::currentDateTime()));
        QCOMPARE(cell(2, MailListModel::ColumnSubject).toString(), u"three"_qs);
        QVERIFY(listLines(f.window->LstMail)[2].startsWith(u"2 "_qs));
        f.window->BtnLogOut->click();
    }
};

QTEST_MAIN(TestPop3Dovecot)
#include "tst_pop3dovecot.moc"
