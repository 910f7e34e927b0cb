// The mailbox program's main window and start-up object.
//
// Loading it starts the program; closing it (its close box, the end button, Esc)
// ends the program at once. The seven command buttons are gated while a command
// procedure runs; the reply button is not.
#pragma once

#include "FixedWindow.h"
#include "MultiLineBox.h"
#include "SocketControl.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>

class FrmPOP3 : public FixedWindow {
    Q_OBJECT
public:
    explicit FrmPOP3(QWidget *parent = nullptr);

    QListWidget *LstHead;
    MultiLineBox *EdtLog;
    QLabel *LblMongon[2];
    QListWidget *LstMail;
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

    // The status line.
    void SetStatus(const QString &text) { LblMongon[0]->setText(text); }
    QString Status() const { return LblMongon[0]->text(); }

    static inline const QString MailListHeading = QStringLiteral("ﾒｲﾙ一覧");

    void Form_Terminate();

protected:
    void CancelAction() override;
    void closeEvent(QCloseEvent *event) override;

private:
    void buildControls();
    void Form_Load();
    void Form_Unload();
    void BtnEdtCls_Click();
};
