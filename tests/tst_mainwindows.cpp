// Both main windows load offscreen with their layout, settings and start-up files.
#include "FixedWindow.h"
#include "FrmHead.h"
#include "FrmHensin.h"
#include "FrmLogin.h"
#include "FrmPOP3.h"
#include "FrmSMTP.h"
#include "ModPOP3.h"
#include "ModSMTP.h"
#include "QtJapanese.h"
#include "TestSupport.h"
#include "TypedText.h"

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QWindow>

#include <memory>

namespace {

// Each of the four numbers is converted on its own, so the expected width comes from the width in
// twips and not from the difference of two converted edges.
QRect twipsRect(int left, int top, int width, int height)
{
    return QRect(FixedWindow::Twips(left), FixedWindow::Twips(top), FixedWindow::Twips(width),
                 FixedWindow::Twips(height));
}

// The test measures against the full geometry of the primary screen, not the area left free by
// panels, and takes that screen to start at 0,0. One pixel of slack covers the integer division:
// with 99 pixels to spare the half is 49, and a window at 49 or 50 both pass.
bool centred(const QWidget &w)
{
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    return std::abs(w.x() - (screen.width() - w.width()) / 2) <= 1
           && std::abs(w.y() - (screen.height() - w.height()) / 2) <= 1;
}

// The control that has the focus, by name: an editable combo box's line box is the combo box.
QString focusName()
{
    // Qt reports no focus widget while no window of the program is active, and the empty name then
    // fails a comparison instead of crashing on a null pointer.
    QWidget *w = QApplication::focusWidget();
    if (!w)
        return QString();
    // Only the direct parent is looked at. A focus widget without a parent is fine too, as
    // qobject_cast of a null pointer gives null.
    if (qobject_cast<QComboBox *>(w->parentWidget()))
        w = w->parentWidget();
    return w->objectName();
}

// One of the windows with text boxes, made as its program makes it; the reply
// window belongs to a mailbox window.
std::unique_ptr<FixedWindow> makeWindow(const QString &name, FrmPOP3 &main)
{
    // The start-up timer is stopped before the window is handed out, so it cannot fire in the
    // middle of a test that runs the event loop.
    if (name == u"FrmSMTP") {
        auto w = std::make_unique<FrmSMTP>();
        w->Tim->stop();
        return w;
    }
    if (name == u"FrmHensin")
        return std::make_unique<FrmHensin>(&main);
    // Any other name, FrmPOP3 included, gives null. The Tab test relies on this and falls back to
    // the mailbox window it already has.
    return nullptr;
}

// The window must be a FrmSMTP or a FrmHensin and not null: whatever fails the first cast is taken
// for the reply window without a further check.
TypedText *typedTextOf(FixedWindow *w)
{
    if (auto *s = qobject_cast<FrmSMTP *>(w))
        return s->Typed;
    return static_cast<FrmHensin *>(w)->Typed;
}

} // namespace

// Qt Test runs the private slots in turn and calls a slot ending in _data first to fill the rows
// of its namesake. Tests that open a window make a TestEnvironment before it; being declared
// first, it is destroyed last and so outlives the window. The settings in ModPOP3 and ModSMTP
// belong to no window and carry over from one test to the next, so a test that depends on one must
// set it itself.
class TestMainWindows : public QObject {
    Q_OBJECT
private slots:
    void messageBoxButtonsReadJapanese()
    {
        // The translation has to be in place before the message box is built, because the standard
        // buttons get their texts when they are created.
        QVERIFY2(InstallQtJapanese(*qApp), "qtbase_ja is missing; the install step installs qt6-translations-l10n");
        QMessageBox box(QMessageBox::Question, QString(), u"この内容で送信してＯＫ？"_qs,
                        QMessageBox::Yes | QMessageBox::No | QMessageBox::Ok);
        QCOMPARE(box.button(QMessageBox::Yes)->text(), u"はい(&Y)"_qs);
        QCOMPARE(box.button(QMessageBox::No)->text(), u"いいえ(&N)"_qs);
        QCOMPARE(box.button(QMessageBox::Ok)->text(), u"OK"_qs);
    }

    void mailboxWindowLayout()
    {
        TestEnvironment env;
        FrmPOP3 w;
        QCOMPARE(w.windowTitle(), QStringLiteral("POP3 - メイルボックスチェック"));
        QCOMPARE(w.size(), QSize(FixedWindow::Twips(10512), FixedWindow::Twips(10512)));
        QVERIFY(centred(w));
        // The expected rectangles fit together in twips. The header list ends at 60 + 1992 = 2052
        // and the log starts 48 lower at 2100; the log ends at 3792 and the body starts at 3840.
        // The right edges meet at 60 + 10392 = 1920 + 8532 = 10452, which leaves 60 to the
        // window's edge at 10512. Moving one control means checking its neighbours' numbers as
        // well.
        QCOMPARE(w.LstHead->geometry(), twipsRect(60, 60, 10392, 1992));
        QCOMPARE(w.EdtLog->geometry(), twipsRect(1920, 2100, 8532, 1692));
        QCOMPARE(w.LstMail->geometry(), twipsRect(60, 2520, 1812, 6312));
        QCOMPARE(w.EdtBun->geometry(), twipsRect(1920, 3840, 8532, 5652));
        QCOMPARE(w.BtnEnd->geometry(), twipsRect(9180, 9540, 1272, 492));
        QCOMPARE(w.LblMongon[0]->geometry(), twipsRect(60, 10080, 10392, 372));
        const QList<QPair<QPushButton *, QString>> captions = {
            {w.BtnHensin, u"返信(&R)"_qs}, {w.BtnLogIn, u"ﾛｸﾞｲﾝ(&L)"_qs}, {w.BtnMail, u"ﾒｲﾙ一覧(&M)"_qs},
            {w.BtnGetHead, u"ﾍｯﾀﾞ受信(&H)"_qs}, {w.BtnDel, u"ﾒｲﾙ削除(&D)"_qs},
            {w.BtnEdtCls, u"ﾃﾞｰﾀｸﾘｱ(&C)"_qs}, {w.BtnLogOut, u"ﾛｸﾞｱｳﾄ(&O)"_qs}, {w.BtnEnd, u"終了(&E)"_qs}};
        for (const auto &[button, caption] : captions)
            QCOMPARE(button->text(), caption);
        QVERIFY(w.BtnLogIn->isDefault());
        QCOMPARE(w.LblMongon[1]->text(), QStringLiteral("ﾒｲﾙ一覧(&I)"));
        QVERIFY(w.LstHead->toolTip().startsWith(QStringLiteral("ﾀﾞﾌﾞﾙｸﾘｯｸすると")));
        QCOMPARE(w.LstMail->count(), 1);
        QCOMPARE(w.LstMail->LineText(0), QStringLiteral("ﾒｲﾙ一覧"));
        QVERIFY(w.EdtBun->font().families().contains(QStringLiteral("IPAMincho")));
        QCOMPARE(w.EdtBun->font().pointSizeF(), 9.0);
    }

    void mailboxSettingsAtLoad_data()
    {
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<QString>("ownAddress");
        QTest::addColumn<bool>("ownDecoder");
        // Without the file both settings fall back: the address to DefaultFromAddress and the
        // decoder to off.
        QTest::newRow("no POP3.Ini") << QByteArray() << ModPOP3::DefaultFromAddress << false;
        QTest::newRow("MyDeCode 1") << QByteArray("[POP3]\r\nFromAddress=me@example.jp\r\nMyDeCode=1\r\n")
                                    << "me@example.jp" << true;
        // Only the value 1 turns the own decoder on. A different number or a word such as yes or
        // on leaves it off, and a missing FromAddress still gives the default address.
        QTest::newRow("MyDeCode 2") << QByteArray("[POP3]\r\nMyDeCode=2\r\n") << ModPOP3::DefaultFromAddress << false;
        QTest::newRow("MyDeCode yes") << QByteArray("[POP3]\r\nMyDeCode=yes\r\n") << ModPOP3::DefaultFromAddress << false;
        QTest::newRow("MyDeCode on") << QByteArray("[POP3]\r\nMyDeCode=on\r\n") << ModPOP3::DefaultFromAddress << false;
        // As settings carried over from Windows often have them.
        QTest::newRow("quoted values") << QByteArray("[POP3]\r\nFromAddress=\"me@example.jp\"\r\nMyDeCode=\"1\"\r\n")
                                       << "me@example.jp" << true;
    }
    void mailboxSettingsAtLoad()
    {
        QFETCH(QByteArray, ini);
        TestEnvironment env;
        // An empty column stands for no file at all, which is a different case from a file without
        // content.
        if (!ini.isEmpty())
            env.WriteFile(QStringLiteral("POP3.Ini"), ini);
        // The flag outlives the windows, so a row could pass on what the row before left behind.
        // After a row that ended with false, the flip makes it true, and the next row that expects
        // false passes only if loading the window really writes the flag.
        ModPOP3::UseOwnDecoder = !ModPOP3::UseOwnDecoder;
        FrmPOP3 w;
        QTEST(ModPOP3::OwnAddress, "ownAddress");
        QTEST(ModPOP3::UseOwnDecoder, "ownDecoder");
    }

    void mailboxClearButtonAndEnd()
    {
        TestEnvironment env;
        FrmPOP3 w;
        w.EdtLog->SetText(QStringLiteral("USER a\r\n"));
        w.EdtBun->SetText(QStringLiteral("+OK\r\n"));
        // All three places get content first, so that finding them empty after the click proves
        // the button cleared them.
        w.LstHead->addItem(QStringLiteral("From: a@b"));
        w.BtnEdtCls->click();
        QVERIFY(w.EdtLog->IsEmpty());
        QVERIFY(w.EdtBun->IsEmpty());
        QCOMPARE(w.LstHead->count(), 0);
        QCOMPARE(w.LstMail->count(), 1);  // the mail list stays

        // The window is shown first because the Esc key is to reach it as it would for a user, and
        // closing means something only for a visible window.
        w.show();
        QTest::keyClick(&w, Qt::Key_Escape);  // Esc runs the end button, which closes the window
        QCOMPARE(env.endRequests, 1);
        QCOMPARE(w.Status(), QStringLiteral("From を Unload します"));
    }

    void windowSnapsBackAndCentres()
    {
        TestEnvironment env;
        FrmPOP3 w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        const QSize fixed = w.size();
        // One dimension grows and the other shrinks, so the window has to undo both a larger and a
        // smaller size, and the move takes it off the centre as well.
        w.resize(fixed.width() + 120, fixed.height() - 80);
        w.move(5, 5);
        // Restoring size and place may need a turn of the event loop, so both checks are retried
        // until they hold or time out.
        QTRY_COMPARE(w.size(), fixed);
        QTRY_VERIFY(centred(w));
    }

    void sendingWindowLayoutAndDefaults()
    {
        TestEnvironment env;
        // The environment holds no SMTP.Ini, Sig.Txt or Cc.Txt here, so the values checked below
        // are the ones the window uses when its files are missing.
        FrmSMTP w;
        QCOMPARE(w.windowTitle(), QStringLiteral("SMTP - ﾒｲﾙ送信"));
        QCOMPARE(w.size(), QSize(FixedWindow::Twips(10512), FixedWindow::Twips(10512)));
        QVERIFY(centred(w));
        const QStringList labels = {u"To:(ﾒｲﾙｱﾄﾞﾚｽ)"_qs, u"Cc:(ﾒｲﾙｱﾄﾞﾚｽ)"_qs, u"From:(ﾒｲﾙｱﾄﾞﾚｽ)"_qs,
                                    u"Subject"_qs, u"SMTP ｻｰﾊﾞ 名"_qs, u"To:(名前)"_qs, u"Cc:(名前)"_qs,
                                    u"From:(名前)"_qs};
        for (int i = 0; i < 8; ++i)
            QCOMPARE(w.LblMongon[i]->text(), labels[i]);
        QCOMPARE(w.CmbTo->geometry(), twipsRect(1560, 60, 4812, 276));
        QCOMPARE(w.EdtHead->geometry(), twipsRect(4320, 1980, 6132, 3012));
        QCOMPARE(w.EdtBun->geometry(), twipsRect(60, 5040, 10392, 4392));
        QCOMPARE(w.LblMongon2->geometry(), twipsRect(60, 10020, 10392, 432));
        QCOMPARE(w.EdtHead->palette().color(QPalette::Base), QColor(0, 128, 0));
        QVERIFY(!w.BtnPSend->isEnabled());
        // The window is never shown in this test, so isVisible would be false for every control in
        // it. isHidden is true only for a control that was hidden on its own account, which is
        // what has to be proved.
        QVERIFY(w.BtnPSend->isHidden());
        // Without a signature file or a server setting the boxes show advice to the user in place
        // of a value.
        QCOMPARE(w.EdtSig->Text(), FrmSMTP::SignatureAdvice);
        QCOMPARE(w.EdtSMTPIP->text(), FrmSMTP::ServerAdvice);
        QCOMPARE(w.HelloName, QStringLiteral("halvek"));
        QCOMPARE(w.BccAddress, QString());
        QCOMPARE(w.MessageIDTail, QString());
        QCOMPARE(w.CmbTo->count(), 0);
        QCOMPARE(w.EdtCc->text(), QString());
        // The timer runs once, then leaves the program waiting for the user.
        QVERIFY(w.Tim->isActive());
        // No events have been processed since the window was made, so the timer is still pending
        // above. Waiting here runs the event loop, lets the timer fire, and checks that it does
        // not stay active.
        QTRY_VERIFY(!w.Tim->isActive());
        QVERIFY(ModSMTP::Interactive);
    }

    void sendingWindowReadsItsFiles()
    {
        TestEnvironment env;
        // The values carry blanks on both sides, Bcc has nothing but a blank, Address02 is present
        // but empty, and Address03 is missing altogether. Each of these is checked below.
        env.WriteFile(QStringLiteral("SMTP.Ini"),
                      "[SMTP]\r\nServer= smtp.example.jp \r\nHello= myhost \r\nBcc= \r\nMessageID= @example.jp \r\n"
                      "Address01=a@example.jp\r\nAddress02=\r\nAddress04=d@example.jp\r\n");
        env.WriteFile(QStringLiteral("Cc.Txt"), "cc1@example.jp\r\ncc2@example.jp\r\n");
        // The signature is written as Shift_JIS bytes, so the Japanese name survives only if the
        // window decodes the file in that encoding.
        env.WriteFile(QStringLiteral("Sig.Txt"), Sjis(QStringLiteral("--\r\n山田\r\n\r\n")));
        {
            FrmSMTP w;
            QCOMPARE(w.EdtSMTPIP->text(), QStringLiteral("smtp.example.jp"));  // blanks: the reader trims them
            QCOMPARE(w.HelloName, QStringLiteral("myhost"));
            // A value made up of blanks alone is trimmed to nothing and counts as no Bcc address.
            QCOMPARE(w.BccAddress, QString());
            QCOMPARE(w.MessageIDTail, QStringLiteral("@example.jp"));
            QCOMPARE(w.CmbTo->count(), 2);  // the gap at Address03 ends the list
            QCOMPARE(w.CmbTo->itemText(0), QStringLiteral("a@example.jp"));
            // A key that is present with an empty value still makes an entry; only a missing key
            // ends the list. So Address01 and Address02 give two entries and Address04 is not
            // reached.
            QCOMPARE(w.CmbTo->itemText(1), QString());
            // The To box starts blank even though its list has entries, so no recipient is filled
            // in without the user choosing one.
            QCOMPARE(w.CmbTo->currentText(), QString());
            // Only the first line of Cc.Txt goes into the box; the second address is not taken.
            QCOMPARE(w.EdtCc->text(), QStringLiteral("cc1@example.jp"));
            // Exactly one line break is taken off the end: the file ends in two, and one is left.
            QCOMPARE(w.EdtSig->Text(), QStringLiteral("--\r\n山田\r\n"));
        }
        // Cc.Txt serves for one start only. The first window has used it up, so the second one
        // finds no file and opens with an empty Cc box.
        QVERIFY(!env.FileExists(QStringLiteral("Cc.Txt")));
        FrmSMTP again;
        QCOMPARE(again.EdtCc->text(), QString());
    }

    void sendingWindowEdgeFiles_data()
    {
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<QByteArray>("sig");
        QTest::addColumn<int>("addresses");
        QTest::addColumn<QString>("signature");
        // The value NO ends the address list just as a missing key does, so Address03 is ignored
        // and one entry remains. A signature without a line break at its end is kept whole.
        QTest::newRow("NO ends the list") << QByteArray("[SMTP]\r\nAddress01=a\r\nAddress02=NO\r\nAddress03=c\r\n")
                                          << QByteArray("x") << 1 << "x";
        // An empty Sig.Txt is a valid, empty signature. The advice text appears only when the file
        // is missing or cannot be read.
        QTest::newRow("empty Sig.Txt") << QByteArray() << QByteArray("") << 0 << "";
    }
    void sendingWindowEdgeFiles()
    {
        QFETCH(QByteArray, ini);
        QFETCH(QByteArray, sig);
        TestEnvironment env;
        if (!ini.isEmpty())
            env.WriteFile(QStringLiteral("SMTP.Ini"), ini);
        env.WriteFile(QStringLiteral("Sig.Txt"), sig);
        FrmSMTP w;
        QTEST(int(w.CmbTo->count()), "addresses");
        QTEST(w.EdtSig->Text(), "signature");
    }

    void dialogsAndReplyWindowLayout()
    {
        TestEnvironment env;
        FrmPOP3 main;
        FrmLogin login(&main);
        QCOMPARE(login.windowTitle(), u"ログイン"_qs);
        // The security choice adds a row of its own below the buttons, the timed
        // check two more below it; nothing else moves.
        QCOMPARE(login.size(), QSize(FixedWindow::Twips(4572), FixedWindow::Twips(3264)));
        // The added rows continue downwards from the buttons, which end at 1500 + 492 = 1992: the
        // security choice starts at 2040, the interval at 2520 and the check box at 2880. The
        // check box ends at 3192, inside the height of 3264.
        QCOMPARE(login.CmbSecurity->geometry(), twipsRect(60, 2040, 4452, 312));
        QCOMPARE(login.SpnInterval->geometry(), twipsRect(3000, 2520, 1512, 312));
        QCOMPARE(login.ChkRemember->geometry(), twipsRect(60, 2880, 4452, 312));
        QCOMPARE(login.CmbServer->geometry(), twipsRect(60, 60, 4452, 312));
        QCOMPARE(login.EdtPass->geometry(), twipsRect(60, 1020, 4452, 432));
        QCOMPARE(login.BtnEnd->geometry(), twipsRect(3240, 1500, 1272, 492));
        QCOMPARE(login.EdtPass->echoMode(), QLineEdit::Password);
        QVERIFY(login.BtnOK->isDefault());
        // As none of these windows is shown, isHidden is asked here as well: it tells a control
        // hidden by itself from one that merely sits in an unshown window.
        QVERIFY(login.EdtServer->isHidden() && login.EdtUser->isHidden());
        QVERIFY(!(login.windowFlags() & Qt::WindowMinimizeButtonHint));

        FrmHead head(&main);
        QCOMPARE(head.windowTitle(), u"ﾍｯﾀﾞ設定"_qs);
        QCOMPARE(head.size(), QSize(FixedWindow::Twips(6288), FixedWindow::Twips(2292)));
        QCOMPARE(head.EdtMark->text(), u"*"_qs);
        QCOMPARE(head.LblMongon[2]->text(), u"マーク"_qs);
        QVERIFY(!(head.windowFlags() & Qt::WindowCloseButtonHint));

        FrmHensin reply(&main);
        QCOMPARE(reply.windowTitle(), u"返信ﾒｲﾙ作成"_qs);
        QCOMPARE(reply.size(), QSize(FixedWindow::Twips(10512), FixedWindow::Twips(10512)));
        QCOMPARE(reply.EdtHensin->geometry(), twipsRect(60, 60, 10332, 7992));
        QCOMPARE(reply.BtnCancel->geometry(), twipsRect(8520, 10080, 1932, 432));
        QCOMPARE(reply.BtnOK->text(), u"送信(&S)"_qs);
        QCOMPARE(reply.EdtSigneture->Text(), FrmHensin::SignatureAdvice);
        QCOMPARE(reply.EdtFromName->text(), u"Your Name"_qs);
    }

    void enterPressesTheFocusedButton_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("focus");    // the control that has the focus
        QTest::addColumn<QString>("pressed");  // the button Enter presses, empty for none
        QTest::newRow("main window, on the mail-list button") << u"FrmPOP3"_qs << u"BtnMail"_qs << u"BtnMail"_qs;
        QTest::newRow("main window, on the clear button") << u"FrmPOP3"_qs << u"BtnEdtCls"_qs << u"BtnEdtCls"_qs;
        // Enter in the mail list goes to the fetch button and not to the default button, whereas
        // the header list in the next row leaves Enter to the default, the login button.
        QTest::newRow("main window, in the mail list: the fetch button") << u"FrmPOP3"_qs << u"LstMail"_qs << u"BtnGetHead"_qs;
        QTest::newRow("main window, in the header list: the default") << u"FrmPOP3"_qs << u"LstHead"_qs << u"BtnLogIn"_qs;
        QTest::newRow("login dialog, on Cancel") << u"FrmLogin"_qs << u"BtnEnd"_qs << u"BtnEnd"_qs;
        QTest::newRow("login dialog, in the password box: the default") << u"FrmLogin"_qs << u"EdtPass"_qs << u"BtnOK"_qs;
        QTest::newRow("header dialog, in the value box: the default") << u"FrmHead"_qs << u"EdtAtai"_qs << u"BtnOK"_qs;
        QTest::newRow("reply window, on cancel") << u"FrmHensin"_qs << u"BtnCancel"_qs << u"BtnCancel"_qs;
        // The reply and sending windows have no default button, so Enter in a one-line box does
        // not send a half-written mail.
        QTest::newRow("reply window, in the To box: no default") << u"FrmHensin"_qs << u"EdtTo"_qs << QString();
        QTest::newRow("sending window, on the end button") << u"FrmSMTP"_qs << u"BtnEnd"_qs << u"BtnEnd"_qs;
        QTest::newRow("sending window, in the subject: no default") << u"FrmSMTP"_qs << u"EdtSubject"_qs << QString();
    }
    void enterPressesTheFocusedButton()
    {
        QFETCH(QString, window);
        QFETCH(QString, focus);
        TestEnvironment env;
        // Some rows press the login button of the main window, which opens a modal dialog. The
        // replacement runner returns 0, the value of QDialog::Rejected, at once; otherwise the
        // test would block in the dialog.
        Prompts::SetModalRunner([](QDialog *) { return 0; });  // the login button's dialog
        FrmPOP3 main;
        std::unique_ptr<QWidget> other;
        if (window == u"FrmLogin")
            other = std::make_unique<FrmLogin>(&main);
        else if (window == u"FrmHead")
            other = std::make_unique<FrmHead>(&main);
        else if (window == u"FrmHensin")
            other = std::make_unique<FrmHensin>(&main);
        else if (window == u"FrmSMTP")
            other = std::make_unique<FrmSMTP>();
        // With no other window made, the row is about the mailbox window itself. That window
        // exists in each row, because the dialogs and the reply window need it as their owner.
        QWidget *w = other ? other.get() : &main;
        w->show();
        // A control receives the keyboard focus only in an active window, so the test waits for
        // that before setting it.
        QVERIFY(QTest::qWaitForWindowActive(w));
        auto *target = w->findChild<QWidget *>(focus);
        QVERIFY(target);
        target->setFocus();
        QTRY_VERIFY(target->hasFocus());
        // A QSignalSpy cannot be copied, so the list holds the spies through shared pointers.
        QList<std::pair<QString, std::shared_ptr<QSignalSpy>>> spies;
        // Each button of the window is watched, not just the expected one. If Enter pressed two,
        // the joined names, such as BtnOK,BtnEnd, would not match the row.
        for (QPushButton *b : w->findChildren<QPushButton *>())
            spies.append({b->objectName(), std::make_shared<QSignalSpy>(b, &QPushButton::clicked)});
        QTest::keyClick(target, Qt::Key_Return);
        QStringList pressed;
        for (const auto &[name, spy] : spies)
            if (spy->count() > 0)
                pressed << name;
        QTEST(pressed.join(u','), "pressed");
    }

    // No file that cannot be read or deleted stops a program from starting: it
    // starts with the default in its place and says so in one warning.
    void startsDespiteFileFailures_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("undeletable");  // false: unreadable
        QTest::newRow("SMTP.Ini unreadable") << u"SMTP.Ini"_qs << false;
        QTest::newRow("Sig.Txt unreadable") << u"Sig.Txt"_qs << false;
        QTest::newRow("Cc.Txt unreadable") << u"Cc.Txt"_qs << false;
        QTest::newRow("Cc.Txt undeletable") << u"Cc.Txt"_qs << true;
        QTest::newRow("POP3.Ini unreadable") << u"POP3.Ini"_qs << false;
    }
    void startsDespiteFileFailures()
    {
        QFETCH(QString, file);
        QFETCH(bool, undeletable);
        TestEnvironment env;
        // All four files start out good and only one is then spoiled, so the checks also show that
        // a failure in one file leaves the values from the others in place.
        env.WriteFile(u"SMTP.Ini"_qs, "[SMTP]\r\nServer=smtp.example.jp\r\nAddress01=a@example.jp\r\n");
        env.WriteFile(u"POP3.Ini"_qs, "[POP3]\r\nFromAddress=me@example.jp\r\n");
        env.WriteFile(u"Sig.Txt"_qs, "--\r\nTaro\r\n");
        env.WriteFile(u"Cc.Txt"_qs, "cc@example.jp\r\n");
        std::unique_ptr<UndeletableFile> kept;
        if (undeletable) {
            // The guard is held until the end of the test, after the window has tried to delete
            // the file. It is declared after the environment and is therefore released before it.
            kept = std::make_unique<UndeletableFile>(env, file);
            // Whether a file can be protected from deletion depends on the system and the user
            // running the test, so the row is skipped where it cannot be arranged.
            if (!kept->Possible())
                QSKIP("no way to make a file undeletable here");
        } else {
            env.WriteUnreadable(file);
        }
        // The box must name the full path and say which operation failed. The text after the colon
        // is left out of the comparison, as startsWith is used below.
        const QString failed = env.Path(file) + (undeletable ? u" を削除出来ません: "_qs : u" を読めません: "_qs);
        // The mailbox window is the one that reads POP3.Ini; the other files belong to the sending
        // window, so only the window concerned is opened and only its warning is counted.
        if (file == u"POP3.Ini") {
            FrmPOP3 w;
            QCOMPARE(ModPOP3::OwnAddress, ModPOP3::DefaultFromAddress);
            QCOMPARE(w.LstMail->count(), 1);
        } else {
            FrmSMTP w;
            // An undeletable Cc.Txt can still be read, so its address must appear in the box. Only
            // the unreadable one leaves the box empty.
            const bool ccRead = file != u"Cc.Txt" || undeletable;
            QCOMPARE(w.EdtSMTPIP->text(), file == u"SMTP.Ini" ? FrmSMTP::ServerAdvice : u"smtp.example.jp"_qs);
            QCOMPARE(w.CmbTo->count(), file == u"SMTP.Ini" ? 0 : 1);
            QCOMPARE(w.EdtSig->Text(), file == u"Sig.Txt" ? FrmSMTP::SignatureAdvice : u"--\r\nTaro"_qs);
            QCOMPARE(w.EdtCc->text(), ccRead ? u"cc@example.jp"_qs : QString());
            // A Cc.Txt that was not read or not deleted stays; a good one is gone.
            QCOMPARE(env.FileExists(u"Cc.Txt"_qs), file == u"Cc.Txt");
            QTRY_VERIFY(!w.Tim->isActive());  // the start went on to its timer
        }
        // One failure gives exactly one warning, even if a file is consulted for several settings,
        // and it is a warning rather than an error that ends the program.
        QCOMPARE(env.boxes.size(), 1);
        QCOMPARE(env.boxes[0].icon, Prompts::Icon::Warning);
        QVERIFY2(env.boxes[0].text.startsWith(failed), qPrintable(env.boxes[0].text));
    }

    // Settings are read once per procedure, not once per key: thousands of
    // entries open the window at once.
    void thousandsOfAddressesOpenAtOnce()
    {
        TestEnvironment env;
        QByteArray ini = "[SMTP]\r\nServer=smtp.example.jp\r\n";
        // The number is padded to at least two digits but not cut: 1 gives Address01 and 5000
        // gives Address5000. The second arg call fills in the unpadded number for the user name.
        for (int n = 1; n <= 5000; ++n)
            ini += QStringLiteral("Address%1=user%2@example.jp\r\n").arg(n, 2, 10, QChar(u'0')).arg(n).toLatin1();
        env.WriteFile(u"SMTP.Ini"_qs, ini);
        QElapsedTimer t;
        // The clock starts after the file is written, so the limit of one second covers making the
        // window alone.
        t.start();
        FrmSMTP w;
        QVERIFY2(t.elapsed() < 1000, qPrintable(QString::number(t.elapsed()) + u" ms"_qs));
        QCOMPARE(w.CmbTo->count(), 5000);
        // Entries count from 0, so index 4999 is the one read from Address5000; it shows that the
        // end of the list arrived and in the right place.
        QCOMPARE(w.CmbTo->itemText(4999), u"user5000@example.jp"_qs);
        QCOMPARE(w.EdtSMTPIP->text(), u"smtp.example.jp"_qs);
    }

    // Tab and Shift+Tab go from box to box, the multi-line boxes too; a box
    // that selects its text on the focus is selected whole on arrival, and no
    // text changes on the way.
    void tabVisitsTheControlsInOrder_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QStringList>("order");          // from the first control, Tab after Tab, round to it again
        QTest::addColumn<QStringList>("selectedWhole"); // multi-line boxes selected whole when Tab reaches them
        // Each order ends with the control it began with, which proves that Tab wraps round after
        // the last button.
        QTest::newRow("sending window")
            << u"FrmSMTP"_qs
            << QStringList{u"CmbTo"_qs, u"EdtToName"_qs, u"EdtCc"_qs, u"EdtCcName"_qs, u"EdtBcc"_qs, u"EdtFromName"_qs,
                           u"EdtSubject"_qs, u"EdtSMTPIP"_qs, u"EdtSig"_qs, u"EdtHead"_qs, u"EdtLog"_qs, u"EdtBun"_qs,
                           u"BtnSend"_qs, u"BtnEnd"_qs, u"CmbTo"_qs}
            << QStringList{u"EdtSig"_qs, u"EdtHead"_qs, u"EdtLog"_qs, u"EdtBun"_qs};
        QTest::newRow("reply window")
            << u"FrmHensin"_qs
            << QStringList{u"EdtHensin"_qs, u"EdtFrom"_qs, u"EdtFromName"_qs, u"EdtTo"_qs, u"EdtToName"_qs,
                           u"EdtSubject"_qs, u"EdtSigneture"_qs, u"BtnOK"_qs, u"BtnCancel"_qs, u"EdtHensin"_qs}
            << QStringList{u"EdtSigneture"_qs};
        // Of the mailbox window's multi-line boxes only the body selects its text on arrival; the
        // log is visited without being selected.
        QTest::newRow("mailbox window")
            << u"FrmPOP3"_qs
            << QStringList{u"LstHead"_qs, u"EdtLog"_qs, u"LstMail"_qs, u"EdtBun"_qs, u"BtnHensin"_qs, u"BtnLogIn"_qs,
                           u"BtnMail"_qs, u"BtnGetHead"_qs, u"BtnDel"_qs, u"BtnEdtCls"_qs, u"BtnLogOut"_qs,
                           u"BtnEnd"_qs, u"LstHead"_qs}
            << QStringList{u"EdtBun"_qs};
    }
    void tabVisitsTheControlsInOrder()
    {
        QFETCH(QString, window);
        QFETCH(QStringList, order);
        QFETCH(QStringList, selectedWhole);
        TestEnvironment env;
        // A signature of several lines makes sure that selecting the whole box is more than
        // selecting its first line.
        env.WriteFile(u"Sig.Txt"_qs, "--\r\nTaro\r\nYamada");
        FrmPOP3 main;
        std::unique_ptr<FixedWindow> other = makeWindow(window, main);
        QWidget *w = other ? static_cast<QWidget *>(other.get()) : &main;
        QMap<QString, QString> texts;
        // Empty boxes are given two lines of text. In an empty box a selection of 0 characters
        // would equal the 0 characters of the text, and the box would count as selected whole
        // without any selection.
        for (MultiLineBox *box : w->findChildren<MultiLineBox *>()) {
            if (box->IsEmpty())
                box->SetText(box->objectName() + u"\r\n二行目"_qs);
            texts[box->objectName()] = box->Text();
        }
        w->show();
        QVERIFY(QTest::qWaitForWindowActive(w));
        auto *first = w->findChild<QWidget *>(order.first());
        first->setFocus();
        // In an editable combo box the focus may lie in its inner line box, so a focus widget
        // inside the first control is accepted too.
        QTRY_VERIFY(first->hasFocus() || first->isAncestorOf(QApplication::focusWidget()));
        QStringList visited{focusName()};
        QStringList selected;
        for (qsizetype i = 1; i < order.size(); ++i) {
            // The key goes to whatever has the focus at that moment, so a control that fails to
            // pass Tab on would show up as the same name twice.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            visited << focusName();
            if (auto *box = qobject_cast<MultiLineBox *>(QApplication::focusWidget())) {
                QTest::qWait(10);  // the select-all of the focus is queued
                // characterCount includes the final paragraph end, which cannot be selected, hence
                // the minus 1. Lines of 2, 4 and 6 characters with two breaks between them make 14
                // selectable characters and a count of 15.
                if (box->textCursor().selectedText().size() == box->document()->characterCount() - 1)
                    selected << box->objectName();
            }
        }
        QCOMPARE(visited, order);
        QCOMPARE(selected, selectedWhole);
        // The focus is back on the first control, the last entry of the order. One step back is
        // therefore size - 2 and two steps size - 3; for the sending window with its 15 entries
        // that is BtnEnd at 13, then BtnSend at 12.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ShiftModifier);
        QCOMPARE(focusName(), order[order.size() - 2]);
        // Going backwards can arrive as Tab with Shift or as the separate Backtab key, so each
        // form is tried once.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(focusName(), order[order.size() - 3]);
        for (MultiLineBox *box : w->findChildren<MultiLineBox *>())
            QCOMPARE(box->Text(), texts[box->objectName()]);
    }

    // Ctrl+Tab types a tab character where the text is typed, and the focus stays.
    void ctrlTabTypesATabIntoTheBody()
    {
        TestEnvironment env;
        FrmSMTP w;
        w.Tim->stop();
        w.EdtBun->SetText(u"本文"_qs);
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        // The body is entered by Tab from the log, the box before it, because arriving that way
        // selects its whole text.
        w.EdtLog->setFocus();
        QTest::keyClick(w.EdtLog, Qt::Key_Tab);
        QTRY_COMPARE(w.EdtBun->textCursor().selectedText(), u"本文"_qs);
        // Ctrl+End drops the selection and puts the cursor at the end. Without it the tab
        // character would replace the selected text.
        QTest::keyClick(w.EdtBun, Qt::Key_End, Qt::ControlModifier);
        QTest::keyClick(w.EdtBun, Qt::Key_Tab, Qt::ControlModifier);
        QTest::keyClicks(w.EdtBun, u"x"_qs);
        QCOMPARE(w.EdtBun->Text(), u"本文\tx"_qs);
        QVERIFY(w.EdtBun->hasFocus());
        // A plain Tab still moves on to the next control and leaves no character behind.
        QTest::keyClick(w.EdtBun, Qt::Key_Tab);
        QCOMPARE(focusName(), u"BtnSend"_qs);
        QCOMPARE(w.EdtBun->Text(), u"本文\tx"_qs);
    }

    // Only what the user changed counts, and only while it differs from what
    // the window opened with.
    void whatCountsAsTyped_data()
    {
        QTest::addColumn<QString>("window");
        // The change is either the name of the control to type into or one of the words program,
        // undone, list, tab and paste, each with a branch of its own in the test.
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("typed");
        QTest::newRow("sending window, the program's own writes") << u"FrmSMTP"_qs << u"program"_qs << false;
        QTest::newRow("sending window, typed into the subject") << u"FrmSMTP"_qs << u"EdtSubject"_qs << true;
        QTest::newRow("sending window, typed into the body") << u"FrmSMTP"_qs << u"EdtBun"_qs << true;
        QTest::newRow("sending window, typed into the log") << u"FrmSMTP"_qs << u"EdtLog"_qs << true;
        QTest::newRow("sending window, typed, then undone") << u"FrmSMTP"_qs << u"undone"_qs << false;
        QTest::newRow("sending window, chosen from the To list") << u"FrmSMTP"_qs << u"list"_qs << true;
        QTest::newRow("sending window, a tab typed into the signature") << u"FrmSMTP"_qs << u"tab"_qs << true;
        QTest::newRow("sending window, pasted into the body") << u"FrmSMTP"_qs << u"paste"_qs << true;
        QTest::newRow("reply window, the program's own writes") << u"FrmHensin"_qs << u"program"_qs << false;
        QTest::newRow("reply window, typed into the reply") << u"FrmHensin"_qs << u"EdtHensin"_qs << true;
        QTest::newRow("reply window, typed into the To name") << u"FrmHensin"_qs << u"EdtToName"_qs << true;
        QTest::newRow("reply window, typed, then undone") << u"FrmHensin"_qs << u"undone"_qs << false;
    }
    void whatCountsAsTyped()
    {
        QFETCH(QString, window);
        QFETCH(QString, change);
        TestEnvironment env;
        // Two addresses are provided so that the To list has something to choose from in the list
        // row.
        env.WriteFile(u"SMTP.Ini"_qs, "[SMTP]\r\nAddress01=a@example.jp\r\nAddress02=b@example.jp\r\n");
        FrmPOP3 main;
        std::unique_ptr<FixedWindow> w = makeWindow(window, main);
        // Filled before it shows, as the reply button fills the reply window.
        auto *reply = qobject_cast<FrmHensin *>(w.get());
        auto *sending = qobject_cast<FrmSMTP *>(w.get());
        if (reply)
            reply->EdtHensin->SetText(u"返信の本文\r\n>引用"_qs);
        w->show();
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
        if (change == u"program") {
            if (sending) {
                // These writes go through the setters, as the program's own code does, and must
                // not count although the texts now differ from those at the opening.
                sending->CmbTo->setEditText(u"c@example.jp"_qs);
                sending->EdtSubject->setText(u"件名"_qs);
                sending->EdtBun->SetText(u"本文"_qs);
                sending->AppendLog(u"HELO x\r\n"_qs);
                sending->EdtHead->SetText(u"From: a\r\n"_qs);
            } else {
                reply->EdtHensin->AppendText(u"追記"_qs);
                reply->EdtToName->setText(u"\"花子\""_qs);
                reply->EdtSubject->setText(u"(none)"_qs);
            }
        } else if (change == u"undone") {
            MultiLineBox *box = sending ? sending->EdtBun : reply->EdtHensin;
            const QString before = box->Text();
            box->setFocus();
            QTest::keyClicks(box, u"ab"_qs);
            // The change has to be noticed first. Otherwise the false at the end could come from
            // typing that was never registered rather than from the undo.
            QVERIFY(typedTextOf(w.get())->Typed());
            // Qt joins characters typed in a row into one undo step, so a single Ctrl+Z removes
            // both letters.
            QTest::keyClick(box, Qt::Key_Z, Qt::ControlModifier);
            QCOMPARE(box->Text(), before);
        } else if (change == u"list") {
            sending->CmbTo->setFocus();
            // The Down key picks an entry in the closed list, so text changed without typing a
            // letter counts as the user's change as well.
            QTest::keyClick(sending->CmbTo, Qt::Key_Down);
        } else if (change == u"tab") {
            sending->EdtSig->setFocus();
            QTest::keyClick(sending->EdtSig, Qt::Key_Tab, Qt::ControlModifier);
        } else if (change == u"paste") {
            QApplication::clipboard()->setText(u"貼り付け"_qs);
            // Pasting changes the box without key presses for the text itself, and it still has to
            // count.
            sending->EdtBun->paste();
        } else {
            auto *box = w->findChild<QWidget *>(change);
            box->setFocus();
            QTest::keyClicks(box, u"x"_qs);
        }
        QTEST(typedTextOf(w.get())->Typed(), "typed");
    }

    // Esc, the cancel or end button and the close box ask before typed text
    // goes; No keeps the window and its text, and nothing is asked when
    // nothing was typed.
    void closingAsksBeforeTypedTextGoes_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("way");
        QTest::addColumn<QString>("typedInto");  // empty: nothing typed
        QTest::addColumn<bool>("answer");
        // For each window: its name, the caption of the button that closes it, and three boxes,
        // one for each way of closing.
        const QList<std::tuple<QString, QString, QStringList>> windows = {
            {u"FrmSMTP"_qs, u"終了"_qs, {u"EdtBun"_qs, u"EdtSubject"_qs, u"EdtSig"_qs}},
            {u"FrmHensin"_qs, u"ｷｬﾝｾﾙ"_qs, {u"EdtHensin"_qs, u"EdtToName"_qs, u"EdtSigneture"_qs}}};
        for (const auto &[window, button, boxes] : windows) {
            const QStringList ways{u"Esc"_qs, button, u"close box"_qs};
            // Way and box are paired by index, so Esc is tried with the first box, the button with
            // the second and the close box with the third. Two windows, three ways and three cases
            // make 18 rows.
            for (qsizetype i = 0; i < ways.size(); ++i) {
                const QString row = window + u", "_qs + ways[i] + u", "_qs;
                // The answer of true is not used in this row, since no question may appear when
                // nothing was typed.
                QTest::newRow(qPrintable(row + u"nothing typed"_qs)) << window << ways[i] << QString() << true;
                QTest::newRow(qPrintable(row + u"typed, はい"_qs)) << window << ways[i] << boxes[i] << true;
                QTest::newRow(qPrintable(row + u"typed, いいえ"_qs)) << window << ways[i] << boxes[i] << false;
            }
        }
    }
    void closingAsksBeforeTypedTextGoes()
    {
        QFETCH(QString, window);
        QFETCH(QString, way);
        QFETCH(QString, typedInto);
        QFETCH(bool, answer);
        TestEnvironment env;
        FrmPOP3 main;
        std::unique_ptr<FixedWindow> w = makeWindow(window, main);
        auto *reply = qobject_cast<FrmHensin *>(w.get());
        auto *sending = qobject_cast<FrmSMTP *>(w.get());
        if (reply) {
            reply->EdtHensin->SetText(u"返信の本文"_qs);
            // The flag is set by hand because the test makes the reply window directly. Closing
            // the window has to clear it again, and a refused close has to leave it set.
            ModPOP3::ReplyWindowOpen = true;
        }
        w->show();
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
        if (sending) {  // text the program puts in is nothing typed
            sending->EdtBun->SetText(u"本文"_qs);
            sending->AppendLog(u"HELO x\r\n"_qs);
        }
        QString typedText;
        // A null box stands for nothing typed from here on; the later checks draw on it.
        QWidget *box = typedInto.isEmpty() ? nullptr : w->findChild<QWidget *>(typedInto);
        if (box) {
            box->setFocus();
            QTRY_VERIFY(box->hasFocus());
            QTest::keyClicks(box, u"typed"_qs);
            // The boxes named in the rows are either one-line or multi-line boxes, so what is not
            // a QLineEdit can be cast to MultiLineBox. The text is kept to compare with after a
            // refused close.
            typedText = qobject_cast<QLineEdit *>(box) ? static_cast<QLineEdit *>(box)->text()
                                                       : static_cast<MultiLineBox *>(box)->Text();
            QVERIFY(typedText.contains(u"typed"_qs));
        }
        std::unique_ptr<QSignalSpy> unloaded;
        // The spy must be connected before the window closes, or the signal would be missed.
        if (reply)
            unloaded = std::make_unique<QSignalSpy>(reply, &FrmHensin::Unloaded);
        // The answer is laid down in advance, so the question is answered without a box waiting
        // for a click.
        env.answers = {answer};
        if (way == u"Esc")
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : w.get(), Qt::Key_Escape);
        else if (way == u"close box")
            w->windowHandle()->close();
        else
            QTest::mouseClick(sending ? sending->BtnEnd : reply->BtnCancel, Qt::LeftButton);
        const bool typed = box != nullptr;
        // The list of boxes is compared as a whole, so a question asked twice, or one asked
        // without typed text, fails too.
        QCOMPARE(env.BoxTexts(), typed ? QStringList{TypedText::Question} : QStringList());
        if (typed) {
            QCOMPARE(env.boxes[0].icon, Prompts::Icon::Question);
            QVERIFY(env.boxes[0].isQuestion);
            // No is the preselected answer, so a careless Enter keeps the text.
            QVERIFY(!env.boxes[0].defaultYes);
        }
        // The window goes when there was nothing to ask about or the user agreed; only typed text
        // together with No keeps it.
        const bool closed = !typed || answer;
        QCOMPARE(w->isVisible(), !closed);
        // The two windows end differently: closing the sending window asks for the program to end,
        // while closing the reply window emits Unloaded and returns to the mailbox window.
        if (sending)
            QCOMPARE(env.endRequests, closed ? 1 : 0);
        else {
            QCOMPARE(unloaded->count(), closed ? 1 : 0);
            QCOMPARE(ModPOP3::ReplyWindowOpen, !closed);
        }
        if (!closed) {
            const QString now = qobject_cast<QLineEdit *>(box) ? static_cast<QLineEdit *>(box)->text()
                                                               : static_cast<MultiLineBox *>(box)->Text();
            QCOMPARE(now, typedText);
        }
        // A refused close leaves the flag set, and it outlives the window, so it is put back for
        // the tests that follow.
        ModPOP3::ReplyWindowOpen = false;
    }

    void sendingWindowEscEnds()
    {
        TestEnvironment env;
        FrmSMTP w;
        w.show();
        // With no files and nothing typed, the advice texts and defaults do not count as the
        // user's text, and Esc ends the program at once with a single request.
        QTest::keyClick(&w, Qt::Key_Escape);
        QCOMPARE(env.endRequests, 1);
    }
};

// The macro supplies main with a QApplication, which the widgets need. The moc output is included
// below it because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestMainWindows)
#include "tst_mainwindows.moc"
