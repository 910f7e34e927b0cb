// The sending program's only window and start-up object.
//
// Loading it reads Cc.Txt (then deletes it), Sig.Txt, the address list and the
// settings of SMTP.Ini, and starts a one-shot timer whose first tick decides
// between waiting for the user and the unattended send for the mailbox program.
// Unloading it (close box, end button, Esc) ends the program at once; text the
// user typed and did not send is thrown away only when the user says so.
#pragma once

#include "EhloExtensions.h"
#include "FixedWindow.h"
#include "MultiLineBox.h"
#include "SmtpAuth.h"
#include "SmtpEngine.h"
#include "SocketControl.h"
#include "TypedText.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

class FrmSMTP : public FixedWindow, public SmtpEngine::View {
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
    SmtpEngine *Engine;
    // What the user typed since the window opened, was filled for the mailbox
    // program, or last sent a mail.
    TypedText *Typed;

    // Settings taken at load.
    QString HelloName;
    QString MessageIDTail;
    QString BccAddress;
    // SMTP.Ini Security; none when the value names no security (SecurityValue):
    // then no send connects, and each says why.
    std::optional<ConnectionSecurity> Security = ConnectionSecurity::None;
    QString SecurityValue;
    QString SmtpUser;                                        // SMTP.Ini User; empty: no AUTH
    // The body as it was before conversion, put back when a mail does not go out.
    QString SavedBody;
    // Set by SetHeader: the typed characters that ISO-2022-JP cannot carry;
    // when there are any, the mail goes out in UTF-8.
    QString NonJisCharacters;
    bool SendUtf8 = false;
    // Set by SetHeader: a line of the ISO-2022-JP body would pass 998 octets on
    // the wire, so the body goes out in base64.
    bool BodyBase64 = false;

    void SetStatus(const QString &text) override;
    QString Status() const { return LblMongon2->text(); }
    void AppendLog(const QString &text) override;

    // The send transaction of the send button.
    void BtnSend_Click();
    // The first steps of both sends: the default subject, the widening of
    // half-width kana, and the refusal of missing or broken addresses. The
    // widened body goes into the box at once, or only on a refusal when the
    // caller will show it itself.
    bool PrepareSend(bool widenInBox = true);
    // Builds the header block into EdtHead, cleaning the boxes it reads.
    void SetHeader();
    // The body (with the signature when sending by hand) in ISO-2022-JP, in
    // base64 when SetHeader found a line too long for the wire, or in UTF-8 in
    // base64 when it found characters JIS cannot carry; keeps the body as
    // SavedBody. The body box is left as it is.
    QString HonbunToJIS(const QString &body);

    // The unattended send for the mailbox program.
    bool SetFromAndTo(const QString &arguments);
    bool SetHonbun();
    void BtnPSend_Click();

    static inline const QString SignatureAdvice = QStringLiteral("Sig.Txt として、貴殿のシグネチャを作ってね。");
    static inline const QString ServerAdvice = QStringLiteral("SMTP.Ini の Server に、SMTPｻｰﾊﾞ名を設定して下さゐ");

    void Form_Terminate();

signals:
    void StatusChanged(const QString &text);

protected:
    void CancelAction() override { BtnEnd->click(); }
    void closeEvent(QCloseEvent *event) override;

private:
    void buildControls();
    void Form_Load();
    void GetAddress();
    void Tim_Timer();
    void BtnEnd_Click();
    // The program's own end, which asks nothing: the unattended send is over,
    // and the mailbox program keeps the reply for another try.
    void unload();
    // The transaction after the checks; true when the server accepted the mail.
    bool sendTransaction(bool interactive);
    void writeNotSent(const QString &value);
    // The session up to MAIL FROM (FrmSMTPSession.cpp): connection, TLS with the
    // trust question, EHLO or HELO, STARTTLS, AUTH. Empty when it is ready;
    // otherwise why the mail cannot go out.
    QString openSession();
    QString greetServer(const QString &host, EhloExtensions *extensions);
    QString authenticate(const QString &host, const EhloExtensions &extensions);
    // Runs one AUTH exchange with the password; the server's last reply.
    SmtpReply runAuth(AuthMechanism mechanism, const QString &password);
    // What the confirmation adds when the mail goes out in UTF-8.
    QString utf8Notice() const;
    // What it adds when the body goes out in base64 for a long line.
    QString base64Notice() const;
    // The text the body of the mail is made of: with the signature when sending by hand.
    QString bodyWithSignature(const QString &body) const;
    bool unloading_ = false;
    bool sending_ = false;  // a transaction is running: a second one would share its socket
    // The body box as PrepareSend left it, read once: the transaction sends it.
    QString preparedBody_;
    const QString *sendingBody_ = nullptr;  // that body while the transaction runs
};
