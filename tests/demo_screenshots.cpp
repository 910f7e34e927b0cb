// The screenshots of the README, taken from the demo by scripts/screenshots.sh
// under Xvfb: the mailbox window reading a Japanese mail, the reply window,
// and the sending window with a typed mail. Run by scripts/demo_servers.py as
// the demo's program, so the demo's servers and data folder are in use.
//
//   demo_screenshots FOLDER    writes FOLDER/mailbox.png, reply.png, sending.png
#include "DemoSession.h"
#include "FrmHensin.h"
#include "FrmSMTP.h"
#include "ModPOP3.h"

#include <QApplication>
#include <QDir>
#include <QTest>
#include <QTimer>

#include <cstdio>

namespace {

bool shoot(QWidget *window, const QString &path)
{
    if (!QTest::qWaitForWindowExposed(window, 5000))
        std::fprintf(stderr, "the window was not shown in time\n");
    QTest::qWait(500);  // let the fonts and the caret settle
    const bool saved = window->grab().save(path);
    std::printf("%s %s\n", saved ? "wrote" : "could not write", qPrintable(path));
    return saved;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    if (argc != 2) {
        std::fprintf(stderr, "usage: demo_screenshots FOLDER\n");
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    QDir().mkpath(out.path());
    bool ok = true;
    Prompts::SetResponder([&](const Prompts::Box &box) {
        std::fprintf(stderr, "unexpected box: %s\n", qPrintable(box.text));
        ok = false;
        return false;
    });

    FrmPOP3 mailbox;
    mailbox.show();
    DemoSession::Login(mailbox);
    mailbox.BtnMail->click();
    mailbox.LstMail->setCurrentRow(8);  // the year-end party: Cc, Reply-To and a Japanese body
    mailbox.BtnGetHead->click();
    mailbox.EdtBun->moveCursor(QTextCursor::Start);  // the mail from its first line
    mailbox.LstMail->setFocus();
    ok = shoot(&mailbox, out.filePath(QStringLiteral("mailbox.png"))) && ok;

    QTimer::singleShot(0, &mailbox, [&] {
        FrmHensin *reply = mailbox.findChild<FrmHensin *>();
        if (!reply) {
            ok = false;
            return;
        }
        reply->EdtHensin->AppendText(QStringLiteral("鈴木さん\r\n\r\n忘年会、出席します。\r\n"));
        ok = shoot(reply, out.filePath(QStringLiteral("reply.png"))) && ok;
        reply->BtnCancel->click();
    });
    mailbox.BtnHensin->click();
    mailbox.BtnLogOut->click();
    mailbox.hide();

    FrmSMTP sending;
    sending.show();
    sending.CmbTo->setEditText(QStringLiteral("hanako@example.jp"));
    sending.EdtToName->setText(QStringLiteral("佐藤 花子"));
    sending.EdtBcc->setText(QStringLiteral("taro@example.jp"));
    sending.EdtFromName->setText(QStringLiteral("山田 太郎"));
    sending.EdtSubject->setText(QStringLiteral("会議の資料"));
    sending.EdtBun->SetText(QStringLiteral("佐藤さん\r\n\r\n来月の会議の資料をお送りします。\r\n"
                                           "ご確認をお願ひします。\r\n\r\n山田\r\n"));
    ok = shoot(&sending, out.filePath(QStringLiteral("sending.png"))) && ok;
    return ok ? 0 : 1;
}
