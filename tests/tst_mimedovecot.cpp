// The readable view against a real Dovecot server: mails of today's shapes are
// fetched and read back from the body box; attachments are saved; the switch
// from the raw text to the readable view stays cheap for a large mail.
#include "CharsetMails.h"
#include "Codes.h"
#include "DovecotServer.h"
#include "MailboxFixture.h"
#include "MimeMails.h"

#include <QAction>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QMenu>
#include <QTest>

namespace {

// Mails are stored on a Dovecot server, fetched by clicking the window's own buttons, and the body
// box, header list and saved files are compared with what each mail holds. The order of this array
// is part of the tests: initTestCase numbers the mails from 1, first these 20 and then the charset
// mails, and the data tables name a mail by that row. A new shape goes at the end, or every later
// row number has to move. The larger class shares one login among its tests; the last one times a
// big mail in a session of its own.
const QByteArray *const ShapeMails[] = {&MimeUtf8Base64,    &MimeUtf8QpSoftBreak,     &MimeIso2022Jp7bit,
                                        &MimeSjisBase64,    &MimeAlternative,         &MimeHtmlOnly,
                                        &MimeMixedTwoAttachments, &MimeNested,        &MimeMissingClose,
                                        &MimeBrokenBase64,  &MimeHostileNames,        &MimeSjisKana8bit,
                                        &MimeSjisKanaPart,  &MimeForwardAttached,     &MimeForwardInline,
                                        &MimeForwardWhole,  &MimeBounce,              &MimeForwardNested,
                                        &MimeNoBoundary,    &MimeEnrichedAndCsv};

// The maildir mail as the server sends it.
QByteArray wire(QByteArray maildir)
{
    // The argument is a copy, so the caller's mail keeps its bare line ends. A mail that already
    // had CRLF would come out with CR CR LF.
    return maildir.replace("\n", "\r\n");
}

// The body box after the empty line that ends the header block.
QString afterHeader(const QString &body)
{
    // The first empty line counts, so empty lines inside the body stay in the result. Callers get
    // the header block by cutting this result's length off the body, which leaves the +OK line,
    // the headers and the empty line itself.
    const qsizetype at = body.indexOf(u"\r\n\r\n"_qs);
    return at < 0 ? QString() : body.mid(at + 4);
}

// Searches depth first and returns the first action whose text matches exactly, or null. The tests
// also use null to prove that an entry is not offered.
QAction *findAction(QMenu *menu, const QString &text)
{
    for (QAction *a : menu->actions()) {
        if (a->text() == text)
            return a;
        // A submenu's own title is compared before its entries are searched.
        if (a->menu())
            if (QAction *inner = findAction(a->menu(), text))
                return inner;
    }
    return nullptr;
}

} // namespace

// One server, one login and one window serve all tests here, so what a test leaves behind is seen
// by the next: the DecodeMime flag, the recorded message boxes, the save chooser and the folder of
// the last save.
class TestMimeDovecot : public QObject {
    Q_OBJECT

    std::unique_ptr<DovecotServer> dovecot;
    // Declared after the server, so it is destroyed first even if cleanupTestCase has not reset
    // it.
    std::unique_ptr<MailboxFixture> f;
    QTemporaryDir home;

    // The row must be selected before the click, since the button acts on the selection. The tests
    // read the body box right after this returns, so they count on the click to finish the fetch.
    void fetch(int row)
    {
        f->window->LstMail->setCurrentRow(row);
        f->window->BtnGetHead->click();
    }

private slots:
    void initTestCase()
    {
        qputenv("HOME", home.path().toUtf8());  // the save dialog opens in a folder of the test's own
        dovecot = std::make_unique<DovecotServer>();
        // When a check fails in initTestCase, Qt Test runs none of the test functions.
        QVERIFY2(dovecot->StartError().isEmpty(), qPrintable(dovecot->StartError()));
        int n = 0;
        for (const QByteArray *mail : ShapeMails)
            dovecot->AddMail(QString::number(++n) + u".m"_qs, *mail);
        // The counter runs on, so the first charset mail is 21.m and is expected in row 21.
        for (const QByteArray *mail : CharsetMails)
            dovecot->AddMail(QString::number(++n) + u".m"_qs, *mail);
        f = std::make_unique<MailboxFixture>("[POP3]\r\nTimeout=20\r\n");
        f->Login(dovecot->HostText(), DovecotServer::User, DovecotServer::Password);
        QVERIFY(f->LoggedIn());
        f->window->BtnMail->click();
        // The list has one row more than there are mails: row 0 is not a mail, and mail n sits in
        // row n.
        QCOMPARE(f->window->LstMail->count(), n + 1);
    }
    void cleanupTestCase()
    {
        // The client side goes first, while the server it is logged in to still exists.
        f.reset();
        dovecot.reset();
    }
    // Qt Test calls this before each test function and each data row. It undoes the false that
    // decodeMimeOffKeepsTheRawView leaves in the static flag.
    void init() { ModPOP3::DecodeMime = true; }

    void shapesReadBackFromTheBodyBox_data()
    {
        // The text column leaves out the final dot line, which the test adds itself.
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("text");
        QTest::newRow("UTF-8 base64") << 1 << u"こんにちは、世界。\r\n本文です。\r\n"_qs;
        QTest::newRow("UTF-8 quoted-printable, soft break inside a character") << 2 << u"日本語のテキスト です\r\n"_qs;
        QTest::newRow("ISO-2022-JP 7bit as always") << 3 << u"こんにちは\r\n"_qs;
        QTest::newRow("Shift_JIS base64") << 4 << u"見積もりの件です。\r\n①②③と髙﨑。\r\n"_qs;
        QTest::newRow("alternative: the plain part") << 5 << u"プレーンの本文\r\n"_qs;
        QTest::newRow("HTML only") << 6 << u"ニュース&お知らせ\r\n\r\n二行目\r\n< 三!\r\n"_qs;
        // The sizes are those of the decoded bytes: 見積書の中身 is six characters of three UTF-8 bytes
        // each, and with the line feed that makes 19.
        QTest::newRow("mixed: Japanese text and two attachments")
            << 7
            << u"添付を二つ送ります。\r\n\r\n[添付 1] 見積書.txt (text/plain, 19 B)\r\n[添付 2] 請求書.pdf (application/pdf, 256 B)\r\n"_qs;
        QTest::newRow("nested multipart") << 8 << u"入れ子の本文\r\n\r\n[添付 1] pic.png (image/png, 28 B)\r\n"_qs;
        // Damage does not cost the text that could be read: it stays, and one line after it says
        // that the rest is unreadable.
        QTest::newRow("missing closing boundary")
            << 9 << u"最初の部分\r\n\r\n途中で切れた部分\r\n[この先は壊れていて読めません]\r\n"_qs;
        QTest::newRow("broken base64") << 10 << u"ok壊れる前の行\r\n[この先は壊れていて読めません]\r\n"_qs;
    }
    void shapesReadBackFromTheBodyBox()
    {
        QFETCH(int, row);
        QFETCH(QString, text);
        fetch(row);
        // No message box may have come up, for the damaged mails either.
        QVERIFY(f->env.boxes.isEmpty());
        const QString body = f->Body();
        QVERIFY(body.startsWith(u"+OK "_qs));
        // The dot line that ends a POP3 reply stays in the box under the readable text too.
        QCOMPARE(afterHeader(body), text + u".\r\n"_qs);
        // The header block reads as it did while the mail streamed in.
        if (f->window->Mail.hasView) {
            // Both sides are cut after their first empty line, so only the +OK line and the
            // headers are compared; the texts below differ by design.
            const QString raw = f->window->Mail.raw;
            QCOMPARE(body.left(body.size() - afterHeader(body).size()),
                     raw.left(raw.size() - afterHeader(raw).size()));
        }
    }

    // Half-width katakana that also form UTF-8 stay katakana where the mail says Shift_JIS,
    // in the view of the source as in the readable one.
    void declaredShiftJisReadsAsShiftJis_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("text");  // after the header
        // An empty string here means that the mail must have no readable view at all.
        QTest::addColumn<QString>("raw");   // in the raw view of a MIME mail
        // In Shift_JIS these four characters are the bytes C2 B1 C3 BD, which are also valid UTF-8
        // for ±ý. A guess from the bytes alone could pick the wrong one, so the declared charset
        // has to decide.
        QTest::newRow("one text part, shown as it came") << 12 << u"ﾂｱﾃｽ\r\n"_qs << QString();
        QTest::newRow("a part of a multipart")
            << 13 << u"日本\r\n\r\nﾂｱﾃｽ\r\n"_qs << u"\r\n\r\nﾂｱﾃｽ\r\n--sj-1--\r\n"_qs;
    }
    void declaredShiftJisReadsAsShiftJis()
    {
        QFETCH(int, row);
        QFETCH(QString, text);
        QFETCH(QString, raw);
        fetch(row);
        QCOMPARE(afterHeader(f->Body()), text + u".\r\n"_qs);
        // Checked for both rows: the plain mail must not get a view, and the multipart must have
        // one.
        QCOMPARE(f->window->Mail.hasView, !raw.isEmpty());
        if (!raw.isEmpty())
            QVERIFY2(f->window->Mail.raw.contains(raw), qPrintable(f->window->Mail.raw));
    }

    // Mails that other programs send in other charsets read as a standard mail reader
    // reads them, in the body box and in the header list: no character is lost.
    void charsetMailsReadAsAMailReaderReadsThem_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<QByteArray>("mail");
        // Starts at the number of shape mails, so the first ++row gives 21, the same count as in
        // initTestCase.
        int row = int(std::size(ShapeMails));
        for (const QByteArray *mail : CharsetMails) {
            // The row is labelled with the part of the Message-ID before the @; 13 is the length
            // of the text searched for. The label only tells the rows apart in the test output.
            const QByteArray subject = mail->mid(mail->indexOf("Message-ID: <") + 13).split('@').first();
            QTest::newRow(subject.constData()) << ++row << *mail;
        }
    }
    void charsetMailsReadAsAMailReaderReadsThem()
    {
        QFETCH(int, row);
        QFETCH(QByteArray, mail);
        // The expected values are read from the same mail by ReadReceivedMail, not typed in here.
        // Without the check for a body, a missing entry would turn into an empty string and be
        // compared as if it were the text.
        const QJsonObject read = ReadReceivedMail(mail);
        QVERIFY(read.contains(u"body"_qs));
        fetch(row);
        QVERIFY(f->env.boxes.isEmpty());
        const QString body = f->Body();
        QString expected = read[u"body"_qs].toString();
        // Must come before the test for a final CRLF, or a text ending in a bare line feed would
        // get a second line end.
        expected.replace(u"\n"_qs, u"\r\n"_qs);
        if (!expected.endsWith(u"\r\n"_qs))
            expected += u"\r\n"_qs;  // a part's last line end belongs to the boundary line; the view ends every text with one
        QCOMPARE(afterHeader(body), expected + u".\r\n"_qs);
        // 〓 is the customary mark for a character that could not be shown. The whole box is
        // searched, header included.
        QVERIFY(!body.contains(u'〓'));
        const QString shownHeader = body.left(body.size() - afterHeader(body).size());
        // Headers that the reader did not report, such as Cc in a mail without one, are skipped.
        for (const QString &name : {u"From"_qs, u"To"_qs, u"Cc"_qs, u"Subject"_qs}) {
            if (!read.contains(name))
                continue;
            const QString line = name + u": "_qs + read[name].toString();
            // The line ends on both sides demand a whole line: a "To: x" inside "Reply-To: x" does
            // not count, nor does a header still folded over two lines.
            QVERIFY2(shownHeader.contains(u"\r\n"_qs + line + u"\r\n"_qs), qPrintable(line));
            QStringList listed;
            for (int i = 0; i < f->window->LstHead->count(); ++i)
                if (f->window->LstHead->item(i)->text().startsWith(name + u':'))
                    listed << f->window->LstHead->item(i)->text();
            // The list must hold this header exactly once, so a missing, repeated or cut line
            // fails.
            QCOMPARE(listed, QStringList{line});
        }
    }

    // Forwarded mails, a bounce, a multipart without boundary and other text types show
    // every piece a standard mail reader reads, in its order; the header list and Cc.Txt
    // still come from the outer mail's header alone.
    void forwardsAndBrokenShapesShowWhatAMailReaderReads_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<QByteArray>("mail");
        QTest::addColumn<bool>("broken");  // ends with the damage line
        QTest::newRow("forwarded as an attachment") << 14 << MimeForwardAttached << false;
        QTest::newRow("forwarded inline") << 15 << MimeForwardInline << false;
        QTest::newRow("a forwarded mail as a whole") << 16 << MimeForwardWhole << false;
        QTest::newRow("bounce with its returned mail") << 17 << MimeBounce << false;
        QTest::newRow("nested forwards") << 18 << MimeForwardNested << false;
        QTest::newRow("multipart without boundary") << 19 << MimeNoBoundary << true;
        QTest::newRow("text/enriched and text/csv") << 20 << MimeEnrichedAndCsv << false;
    }
    void forwardsAndBrokenShapesShowWhatAMailReaderReads()
    {
        QFETCH(int, row);
        QFETCH(QByteArray, mail);
        QFETCH(bool, broken);
        // The loop below would pass with nothing to look for, so an empty list of pieces is a
        // failure.
        const QJsonArray pieces = ReadMailParts(mail)[u"pieces"_qs].toArray();
        QVERIFY(!pieces.isEmpty());
        fetch(row);
        QVERIFY(f->env.boxes.isEmpty());
        const QString body = f->Body();
        const QString text = afterHeader(body);
        // Moves past each piece once it is found. Pieces must therefore appear in order, and a
        // text that occurs twice in the list must occur twice in the box; other lines may stand
        // between them.
        qsizetype at = 0;
        for (const QJsonValue &piece : pieces) {
            QString expected = piece.toString();
            expected.replace(u"\n"_qs, u"\r\n"_qs);
            const qsizetype found = text.indexOf(expected, at);
            QVERIFY2(found >= 0, qPrintable(expected + u" in "_qs + text.mid(at)));
            at = found + expected.size();
        }
        // Two checks, as one is not enough: the first catches a damage line anywhere in a whole
        // mail, the second demands that in a broken one it is the last line before the dot.
        QCOMPARE(text.contains(DamagedLine()), broken);
        QCOMPARE(text.endsWith(DamagedLine() + u"\r\n.\r\n"_qs), broken);
        // The forwarded header blocks are the body box's only: every listed line is one
        // of the outer header, and Cc.Txt holds an address of the outer header or is not there.
        const QString shownHeader = body.left(body.size() - text.size());
        QVERIFY(f->window->LstHead->count() > 0);
        for (int i = 0; i < f->window->LstHead->count(); ++i) {
            const QString line = f->window->LstHead->item(i)->text();
            QVERIFY2(shownHeader.contains(u"\r\n"_qs + line + u"\r\n"_qs), qPrintable(line));
        }
        // The line end before the name keeps "Reply-To:" from counting as "To:".
        const bool outerNamesOthers = shownHeader.contains(u"\r\nTo:"_qs) || shownHeader.contains(u"\r\nCc:"_qs);
        // The folder is shared by all rows, so a Cc.Txt left by an earlier mail fails here when
        // this mail names nobody.
        QCOMPARE(f->env.FileExists(u"Cc.Txt"_qs), outerNamesOthers);
        if (outerNamesOthers) {
            // The file is in Shift_JIS and is decoded before the comparison; trimming drops its
            // line end.
            const QString cc = Codes::fromSjis(f->env.ReadFile(u"Cc.Txt"_qs)).trimmed();
            QVERIFY2(shownHeader.contains(cc), qPrintable(cc));
        }
    }

    // A forwarded mail is saved as the mail holds it, named by its Subject when it has no name.
    void savedForwardedMailIsTheMailAsItCame()
    {
        fetch(15);
        QStringList suggested;
        Prompts::SetSaveFileChooser([&](const QString &s) {
            suggested << s;
            return s;
        });
        QCOMPARE(f->window->Mail.attachments.size(), 1);
        f->window->SaveAttachment(0);
        // The chooser holds a reference to the local list, so it is taken out before the function
        // returns.
        Prompts::SetSaveFileChooser(nullptr);
        QCOMPARE(suggested.size(), 1);
        // Only the file name is compared, because the folder offered depends on earlier saves.
        QCOMPARE(QFileInfo(suggested[0]).fileName(), u"見積の件.eml"_qs);
        QFile saved(suggested[0]);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        const QByteArray sent = wire(MimeForwardInline);
        const qsizetype from = sent.indexOf("From: kaito@");
        // The CRLF before a boundary line belongs to the boundary, so the expected bytes stop in
        // front of it. The search starts at the forwarded header and so finds the boundary that
        // closes this part, not one before it.
        QCOMPARE(saved.readAll(), sent.mid(from, sent.indexOf("\r\n--fw-2\r\n", from) - from));
        QVERIFY(f->env.boxes.isEmpty());
    }

    void menuTogglesSourceAndText()
    {
        fetch(1);
        const QString readable = f->Body();
        std::unique_ptr<QMenu> menu(f->window->CreateBodyMenu());
        QAction *source = findAction(menu.get(), u"ソースを表示"_qs);
        QVERIFY(source);
        source->trigger();
        QVERIFY(f->Body().contains(u"44GT44KT44Gr44Gh44Gv44CB5LiW55WM44CCCuacrOaWh+OBp+OBmeOAggo=\r\n"_qs));
        // The menu is built anew because its entries depend on which view is showing. The old menu
        // is deleted here, and the action found in it is not used again.
        menu.reset(f->window->CreateBodyMenu());
        QAction *text = findAction(menu.get(), u"本文を表示"_qs);
        QVERIFY(text);
        text->trigger();
        QCOMPARE(f->Body(), readable);
        // A mail without MIME offers neither.
        fetch(3);
        menu.reset(f->window->CreateBodyMenu());
        QVERIFY(!findAction(menu.get(), u"ソースを表示"_qs));
        QVERIFY(!findAction(menu.get(), u"本文を表示"_qs));
    }

    void decodeMimeOffKeepsTheRawView()
    {
        // The setting is taken when a window loads.
        f->env.WriteFile(u"POP3.Ini"_qs, "[POP3]\r\nDecodeMime=0\r\nTimeout=20\r\n");
        { FrmPOP3 loading; }
        // Put back at once so that a later load finds the usual settings. The flag was read by the
        // window above and stays false.
        f->env.WriteFile(u"POP3.Ini"_qs, "[POP3]\r\nTimeout=20\r\n");
        // init() had set the flag to true, so false shows that loading the window really read the
        // file.
        QVERIFY(!ModPOP3::DecodeMime);
        fetch(1);
        QVERIFY(f->Body().contains(u"44GT44KT44Gr44Gh44Gv"_qs));
        QVERIFY(!f->Body().contains(u"こんにちは、世界。"_qs));
        std::unique_ptr<QMenu> menu(f->window->CreateBodyMenu());
        // The setting only picks the view shown first: the readable text can still be called up
        // from the menu.
        QAction *text = findAction(menu.get(), u"本文を表示"_qs);
        QVERIFY(text);
        text->trigger();
        QCOMPARE(afterHeader(f->Body()), u"こんにちは、世界。\r\n本文です。\r\n.\r\n"_qs);
    }

    void savedAttachmentsAreTheDecodedBytes()
    {
        fetch(7);
        QTemporaryDir target;
        QStringList suggested;
        Prompts::SetSaveFileChooser([&](const QString &s) {
            suggested << s;
            // Keeps the suggested file name but moves it to another folder, so the second
            // suggestion shows whether the folder of the last save is remembered.
            return QDir(target.path()).filePath(QFileInfo(s).fileName());
        });
        std::unique_ptr<QMenu> menu(f->window->CreateBodyMenu());
        // The menu entry has the same wording as the attachment's line in the body box.
        QAction *pdf = findAction(menu.get(), u"[添付 2] 請求書.pdf (application/pdf, 256 B)"_qs);
        QVERIFY(pdf);
        pdf->trigger();
        QAction *txt = findAction(menu.get(), u"[添付 1] 見積書.txt (text/plain, 19 B)"_qs);
        QVERIFY(txt);
        txt->trigger();
        Prompts::SetSaveFileChooser(nullptr);
        // The first dialog opens at home (no Downloads folder there), the next where the last file went.
        QCOMPARE(suggested, (QStringList{QDir(home.path()).filePath(u"請求書.pdf"_qs),
                                         QDir(target.path()).filePath(u"見積書.txt"_qs)}));
        QFile saved(QDir(target.path()).filePath(u"請求書.pdf"_qs));
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QByteArray all;
        // Each byte value once, including NUL, CR and LF, so a conversion of text or line ends on
        // the way would show.
        for (int i = 0; i < 256; ++i)
            all += char(i);
        QCOMPARE(saved.readAll(), all);
        QFile text(QDir(target.path()).filePath(u"見積書.txt"_qs));
        QVERIFY(text.open(QIODevice::ReadOnly));
        // The bare line feed must survive: a decoded attachment does not get the CRLF of the body
        // box.
        QCOMPARE(text.readAll(), u"見積書の中身\n"_qs.toUtf8());
        QVERIFY(f->env.boxes.isEmpty());
    }

    void hostileNamesBecomePlainNamesInTheDialogsFolder()
    {
        fetch(11);
        QStringList suggested;
        Prompts::SetSaveFileChooser([&](const QString &s) {
            suggested << s;
            return s;  // the user takes what the dialog offers
        });
        f->window->SaveAttachment(0);
        f->window->SaveAttachment(1);
        Prompts::SetSaveFileChooser(nullptr);
        // Both are expected at home again, although the previous test saved last into a temporary
        // folder: that folder was deleted when the test ended.
        QCOMPARE(suggested, (QStringList{QDir(home.path()).filePath(u"bashrc"_qs),
                                         QDir(home.path()).filePath(u"ab.txt"_qs)}));
        QFile bashrc(QDir(home.path()).filePath(u"bashrc"_qs));
        QVERIFY(bashrc.open(QIODevice::ReadOnly));
        QCOMPARE(bashrc.readAll(), QByteArray("echo owned\n"));
        // Nothing may appear above the home folder, nor under the hidden name with its leading
        // dot.
        QVERIFY(!QFile::exists(QDir(home.path()).filePath(u"../../.bashrc"_qs)));
        QVERIFY(!QFile::exists(QDir(home.path()).filePath(u".bashrc"_qs)));
    }

    void anExistingFileIsReplacedOnlyWhenTheUserSaysSo()
    {
        fetch(11);
        const QString path = QDir(home.path()).filePath(u"keep.bin"_qs);
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("old contents");
        old.close();
        Prompts::SetSaveFileChooser([&](const QString &) { return path; });
        // The answer prepared for the next question: false is no, true is yes.
        f->env.answers = {false};
        f->window->SaveAttachment(0);
        QCOMPARE(f->env.boxes.size(), 1);
        QVERIFY(f->env.boxes[0].isQuestion);
        // No is the preselected answer, so confirming without reading keeps the old file.
        QVERIFY(!f->env.boxes[0].defaultYes);
        QVERIFY(old.open(QIODevice::ReadOnly));
        QCOMPARE(old.readAll(), QByteArray("old contents"));
        // The same QFile is opened again below, which fails while it is still open.
        old.close();
        f->env.answers = {true};
        f->window->SaveAttachment(0);
        Prompts::SetSaveFileChooser(nullptr);
        QVERIFY(old.open(QIODevice::ReadOnly));
        QCOMPARE(old.readAll(), QByteArray("echo owned\n"));
        // The questions were expected here, but other tests demand that no box is recorded.
        f->env.boxes.clear();
    }
};

// The 10 MiB attachment in a session of its own: the switch must cost less than the fetch.
class TestMimeDovecotLarge : public QObject {
    Q_OBJECT
private slots:
    void largeAttachmentSwitchCostsLessThanTheFetch()
    {
        DovecotServer dovecot;
        QVERIFY2(dovecot.StartError().isEmpty(), qPrintable(dovecot.StartError()));
        QByteArray bytes;
        // Also fills bytes with the attachment's contents, to be compared with the decoded
        // attachment at the end.
        dovecot.AddMail(u"1.big"_qs, MimeWithBigAttachment(10 * 1024 * 1024, &bytes));
        MailboxFixture f("[POP3]\r\nTimeout=30\r\n");
        f.Login(dovecot.HostText(), DovecotServer::User, DovecotServer::Password);
        f.window->BtnMail->click();
        f.window->LstMail->setCurrentRow(1);
        QElapsedTimer t;
        // This class has no init(), so the flag is set by hand before each of the two fetches.
        ModPOP3::DecodeMime = false;
        t.start();
        f.window->BtnGetHead->click();
        const qint64 rawFetch = t.elapsed();
        // The closing boundary followed by the dot line proves that the timed fetch brought the
        // whole mail.
        QVERIFY(f.Body().contains(u"--big--\r\n.\r\n"_qs));
        ModPOP3::DecodeMime = true;
        t.restart();
        f.window->BtnGetHead->click();
        const qint64 readableFetch = t.elapsed();
        // The size is counted in units of 1024: 10485760 / 1048576 gives 10.0, where units of 1000
        // would give 10.5.
        QCOMPARE(afterHeader(f.Body()), u"大きな添付\r\n\r\n[添付 1] big.bin (application/octet-stream, 10.0 MB)\r\n.\r\n"_qs);
        qInfo("fetch %lld ms raw, %lld ms with the readable view", rawFetch, readableFetch);
        // The limit is relative, so it holds on slow and fast machines alike: if the raw fetch
        // takes 400 ms, the readable one must stay under 800 ms.
        QVERIFY2(readableFetch - rawFetch < rawFetch, qPrintable(QString::number(readableFetch)));
        QCOMPARE(f.window->Mail.attachments.size(), 1);
        QVERIFY(f.window->Mail.attachments[0].bytes == bytes);
        QVERIFY(f.env.boxes.isEmpty());
    }
};

// Two test classes share one QApplication, which has to exist before any window and outlive them
// all. The inner blocks destroy the first class before the second starts.
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    int failed = 0;
    {
        TestMimeDovecot shapes;
        failed += QTest::qExec(&shapes, argc, argv);
    }
    {
        TestMimeDovecotLarge large;
        failed += QTest::qExec(&large, argc, argv);
    }
    // qExec returns the number of failed tests, so the exit code is 0 only if both classes passed.
    return failed;
}

#include "tst_mimedovecot.moc"
