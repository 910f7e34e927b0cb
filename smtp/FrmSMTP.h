// The sending program's only window and start-up object.
//
// Loading it reads Cc.Txt (then deletes it), Sig.Txt, the address list and the
// settings of SMTP.Ini, and starts a one-shot timer whose first tick decides
// between waiting for the user and the unattended send for the mailbox program.
// Unloading it (close box, end button, Esc) ends the program at once.
#pragma once

#include "FixedWindow.h"
#include "MultiLineBox.h"
#include "SocketControl.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

class FrmSMTP : public FixedWindow {
    Q_OBJECT
public:
    explicit FrmSMTP(QWidget *parent = nullptr);

    QLabel *LblMongon[8];
    QComboBox *CmbTo;
    QLineEdit *EdtToName;
    QLineEdit *EdtCc;
    QLineEdit *EdtCcName;
    QLineEdit *EdtBcc;  // the sender's own address, captioned From
    QLineEdit *EdtFromName;
    QLineEdit *EdtSubject;
    QLineEdit *EdtSMTPIP;
    MultiLineBox *EdtSig;
    MultiLineBox *EdtHead;
    MultiLineBox *EdtLog;
    MultiLineBox *EdtBun;
    QPushButton *BtnSend;
    QPushButton *BtnPSend;
    QPushButton *BtnEnd;
    QLabel *LblMongon2;  // the status line
    QTimer *Tim;
    SocketControl *WSock;

    // Settings taken at load.
    QString HelloName;
    QString MessageIDTail;
    QString BccAddress;

    void SetStatus(const QString &text) { LblMongon2->setText(text); }
    QString Status() const { return LblMongon2->text(); }

    static inline const QString SignatureAdvice = QStringLiteral("Sig.Txt として、貴殿のシグネチャを作ってね。");
    static inline const QString ServerAdvice = QStringLiteral("SMTP.Ini の Server に、SMTPｻｰﾊﾞ名を設定して下さゐ");

    void Form_Terminate();

protected:
    void CancelAction() override { BtnEnd->click(); }
    void closeEvent(QCloseEvent *event) override;

private:
    void buildControls();
    void Form_Load();
    void GetAddress();
    void Tim_Timer();
    void BtnEnd_Click();
};
