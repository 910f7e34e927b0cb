// The reply window: the prefilled reply, the addresses, the subject and the
// signature. Its send button hands the reply to the sending program and waits
// until that program has ended; the window comes back, as it was, unless the
// sending program ended normally and reports that the mail went out. Cancel,
// Esc and the close box throw typed text away only when the user says so.
#pragma once

#include "FixedWindow.h"
#include "MultiLineBox.h"
#include "TypedText.h"

#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>

class FrmHensin : public FixedWindow {
    Q_OBJECT
public:
    explicit FrmHensin(QWidget *parent = nullptr);

    MultiLineBox *EdtHensin;
    QLabel *LblMongon[5];
    QLineEdit *EdtFrom;
    QLineEdit *EdtFromName;
    QLineEdit *EdtTo;
    QLineEdit *EdtToName;
    QLineEdit *EdtSubject;
    MultiLineBox *EdtSigneture;
    QPushButton *BtnOK;
    QPushButton *BtnCancel;
    TypedText *Typed;  // since the window first showed

    static inline const QString SignatureAdvice = QStringLiteral("Sig.Txt として、貴殿のシグネチャを作ってね。");

    void BtnOK_Click();

signals:
    // The window was unloaded (cancel, close box, or a finished send).
    void Unloaded();

protected:
    void CancelAction() override { BtnCancel->click(); }
    void closeEvent(QCloseEvent *event) override;

private:
    void Form_Load();
    void Form_Unload();
    // Starts the sending program and sleeps until it has ended; true only when
    // it ended normally with status 0.
    bool runSendingProgram(const QString &arguments);
    bool sent_ = false;  // the reply went out: the window closes without a question
};
