// The mailbox program's main window and start-up object.
//
// Loading it starts the program; closing it (its close box, the end button, Esc)
// ends the program at once. The seven command buttons are gated while a command
// procedure runs; the reply button is not.
//
// The window owns the timed check (FrmPOP3Timed.cpp): its clock, the check's
// own session and the tray icon with the desktop notice.
#pragma once

#include "CheckSchedule.h"
#include "FixedWindow.h"
#include "HeaderList.h"
#include "MailCheck.h"
#include "MailListView.h"
#include "MimeView.h"
#include "MultiLineBox.h"
#include "NewMailTray.h"
#include "Pop3Engine.h"
#include "SeenMails.h"
#include "SocketControl.h"

#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>

#include <functional>

class FrmPOP3 : public FixedWindow, public Pop3Engine::View {
    Q_OBJECT
public:
    explicit FrmPOP3(QWidget *parent = nullptr);

    QListWidget *LstHead;
    MultiLineBox *EdtLog;
    QLabel *LblMongon[2];
    MailListView *LstMail;
    MultiLineBox *EdtBun;
    QPushButton *BtnHensin;
    QPushButton *BtnLogIn;
    QPushButton *BtnMail;
    QPushButton *BtnGetHead;
    QPushButton *BtnDel;
    QPushButton *BtnEdtCls;
    QPushButton *BtnLogOut;
    QPushButton *BtnEnd;
    SocketControl *WSock;
    Pop3Engine *Engine;
    // The header lines of the mail being fetched, and what the reply needs of them.
    HeaderList Headers;

    // The status line.
    void SetStatus(const QString &text) override;
    QString Status() const { return LblMongon[0]->text(); }

    // The gating of the seven command buttons, in the order BtnDel, BtnEdtCls,
    // BtnEnd, BtnGetHead, BtnLogIn, BtnLogOut, BtnMail. While a check pass runs
    // they stay disabled until it ends.
    void DisableButtons();
    void EnableButtons() override;

    void BtnLogIn_Click();
    void BtnLogOut_Click();
    void BtnEnd_Click();

    // The mail list, fetching, deleting and the check passes.
    void BtnMail_Click();
    void BtnGetHead_Click();
    // Fetches the header and first body line of the selected mail; false when
    // it could not run (not logged in, nothing selected, or an error).
    bool BtnGetHead2();
    void BtnDel_Click();
    static bool IsChecked(const QString &mailListLine);
    void CheckMail();
    void CheckMail2(const QString &value);
    void LstHead_DblClick();
    void LstMail_DblClick();

    // The readable view of the fetched mail (FrmPOP3Mime.cpp): replaces the raw
    // text once the whole mail is in, unless POP3.Ini [POP3] DecodeMime=0.
    struct MailOnScreen {
        bool hasView = false;       // the mail reads differently with MIME decoding
        bool readableShown = false;
        QString raw, readable;      // the two views, whole
        QList<MimeAttachment> attachments;
    };
    MailOnScreen Mail;
    void ShowFetchedMail();
    void ForgetMailView();
    // "ソースを表示" / "本文を表示" of the body box's context menu.
    void ToggleMailView();
    // "添付ファイルを保存…": the save dialog for attachment `index` (from 0).
    void SaveAttachment(int index);
    // The body box's context menu; the caller owns it.
    QMenu *CreateBodyMenu();
    // What the reply quotes: the readable text when there is one.
    QString ReplySourceText() const;
    // The folder the save dialog opens in: the last one saved to, at first Downloads or home.
    static QString AttachmentFolder();

    // The reply to the mail on screen; returns when the reply window has closed.
    void BtnHensin_Click();

    // What the command engine writes into the window.
    void AppendLog(const QString &text) override;
    void AppendBody(const QString &text) override;
    void BodyCaretToEnd() override { EdtBun->CaretToEnd(); }
    QString DecodeReceived(QByteArray &chunk) override;
    void FillMailList(const QString &chunk) override;
    void ListHeaderLines(const QString &text) override;
    void RunLogout() override { BtnLogOut_Click(); }
    void HeaderArrived(int line, const QByteArray &header) override;
    void HeaderRefused(int line) override;
    void HeaderPassEnded() override;
    // The header pass fills the newest this many mails after LIST; the others
    // when they are scrolled into view.
    static constexpr int HeaderPassMails = 20000;

    static inline const QString MailListHeading = QStringLiteral("ﾒｲﾙ一覧");

    // The timed check (POP3.Ini [POP3] CheckInterval).
    CheckSchedule *Schedule;
    MailCheck *TimedCheck;
    NewMailTray *Tray;
    // A session, a command procedure, a dialog, the reply window or a check
    // under way: no timed check starts now.
    bool BusyForTimedCheck() const;
    // Takes CheckInterval anew (at load, after the login dialog, at every tick).
    void ReloadCheckInterval();
    // The clock's tick: the check of POP3Server01 as User01 with the kept password.
    void RunTimedCheck();
    // Tests only: this many milliseconds instead of CheckInterval's minutes
    // while CheckInterval is on (0: the minutes).
    void SetCheckIntervalMsForTests(qint64 ms);
    // Brings the window up from the tray or the notice.
    void BringUp();

    void Form_Terminate();

signals:
    // Every change of the status line, for whoever watches the session.
    void StatusChanged(const QString &text);

protected:
    void CancelAction() override;
    void closeEvent(QCloseEvent *event) override;

private:
    void buildControls();
    void buildTimedCheck();
    void timedCheckEnded();
    void EdtBun_ContextMenu(const QPoint &at);
    void caretsToEnd();
    bool loginCheck();
    // The selected mail line (never the heading), or -1.
    int selectedMailRow() const;
    bool selectionCheck();
    // The error handler of the command procedures: the error's own text in a
    // warning box; the buttons come back, and a broken session is ended.
    void procedureFailed(const std::exception &error);
    // Shows, once, what went wrong in the answer a procedure waited for: the
    // server's negative answer or a file error of the header listing. True
    // when there was something to show.
    bool reportFailedAnswer();
    void markSelected(const QString &mark);
    // Fetches the header of every unmarked mail and gives each header line, with
    // its name and value, to the test, which marks the mail and says so.
    void runCheckPass(const std::function<bool(const QString &line, const QString &name, const QString &value)> &markIfMatching);
    bool fetch(const QByteArray &command, const QString &line, int code, const QString &status);
    // After LIST: the headers of the newest mails (FrmPOP3Headers.cpp).
    void startHeaderPass();
    void fetchVisibleHeaders();
    // Stops the header pass for a button; false (the error shown) when its answers never came.
    bool stopHeaderPass();
    // After LIST and UIDL, the user's own listing: the new marks and the cached
    // headers from the mails-seen store, whose listing this one becomes, all seen.
    void markNewMails();
    // Writes the store; a failure goes to the status line, the old file stays.
    void saveSeenMails();
    void Form_Load();
    void Form_Unload();
    void BtnEdtCls_Click();

    bool checkPassRunning_ = false;
    qint64 testIntervalMs_ = 0;
    class QTimer *headerTimer_ = nullptr;
    QString fetchError_;  // a file error met while the answer arrived
    std::optional<SeenMails> seen_;  // the mailbox's store while its listing is on screen
    QString seenPath_;
    bool seenChanged_ = false;       // headers cached since the last save
};
