/*
 * Builds the mailbox window, wires its controls and ends the program when the window goes. The
 * constructor creates the controls first and loads the settings second, because loading writes
 * into the mail list. The window owns both the socket and the engine and also serves as the
 * engine's view, so socket events pass through the engine and come back as status, log and body
 * text. Closing leads through Form_Unload to EndProgram.
 */
#include "FrmPOP3.h"

#include "ModPOP3.h"
#include "ProgramEnd.h"

#include <QCloseEvent>
#include <QPalette>

namespace {

// Auto-default is switched off so that a button does not become the Enter button merely by getting
// the focus. The height is the same for all buttons made here; only place and width vary.
QPushButton *makeButton(QWidget *parent, const char *name, const QString &caption, int left, int top,
                        int width)
{
    auto *button = new QPushButton(caption, parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setFont(MinchoFont(10.8));
    button->setAutoDefault(false);
    FixedWindow::Place(button, left, top, width, 492);
    return button;
}

} // namespace

FrmPOP3::FrmPOP3(QWidget *parent) : FixedWindow(parent)
{
    setObjectName(QStringLiteral("FrmPOP3"));
    setWindowTitle(QStringLiteral("POP3 - メイルボックスチェック"));
    buildControls();
    Form_Load();
}

void FrmPOP3::buildControls()
{
    LstHead = new QListWidget(this);
    LstHead->setObjectName(QStringLiteral("LstHead"));
    LstHead->setFont(MinchoFont(10.8));
    LstHead->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    LstHead->setToolTip(QStringLiteral(
        "ﾀﾞﾌﾞﾙｸﾘｯｸすると、その反転状態の行で、ﾒｲﾙの削除条件を入力出来ます。"));
    Place(LstHead, 60, 60, 10392, 1992);

    EdtLog = new MultiLineBox(this);
    EdtLog->setObjectName(QStringLiteral("EdtLog"));
    EdtLog->SetScrollBars(false, true);
    // The log takes the selection colours of its own palette, so it stands out and still follows
    // the desktop's colour scheme. The changes are made on a copy and take effect with setPalette.
    QPalette logColours = EdtLog->palette();
    logColours.setColor(QPalette::Base, logColours.color(QPalette::Highlight));
    logColours.setColor(QPalette::Text, logColours.color(QPalette::HighlightedText));
    EdtLog->setPalette(logColours);
    Place(EdtLog, 1920, 2100, 8532, 1692);

    LblMongon[1] = new QLabel(QStringLiteral("ﾒｲﾙ一覧(&I)"), this);
    LblMongon[1]->setObjectName(QStringLiteral("LblMongon1"));
    Place(LblMongon[1], 60, 2160, 1512, 252);

    LstMail = new QListWidget(this);
    LstMail->setObjectName(QStringLiteral("LstMail"));
    LstMail->setFont(MinchoFont(10.8));
    Place(LstMail, 60, 2520, 1812, 6312);
    LblMongon[1]->setBuddy(LstMail);

    EdtBun = new MultiLineBox(this);
    EdtBun->setObjectName(QStringLiteral("EdtBun"));
    EdtBun->setFont(MinchoFont(9));
    EdtBun->SetScrollBars(true, true);
    Place(EdtBun, 1920, 3840, 8532, 5652);
    SelectAllOnFocus(EdtBun);  // EdtBun_GotFocus

    BtnHensin = makeButton(this, "BtnHensin", QStringLiteral("返信(&R)"), 60, 9000, 1812);
    BtnLogIn = makeButton(this, "BtnLogIn", QStringLiteral("ﾛｸﾞｲﾝ(&L)"), 60, 9540, 1392);
    // This one button is made the default explicitly, so Enter starts the login.
    BtnLogIn->setDefault(true);
    BtnMail = makeButton(this, "BtnMail", QStringLiteral("ﾒｲﾙ一覧(&M)"), 1500, 9540, 1392);
    BtnGetHead = makeButton(this, "BtnGetHead", QStringLiteral("ﾍｯﾀﾞ受信(&H)"), 2940, 9540, 1392);
    BtnDel = makeButton(this, "BtnDel", QStringLiteral("ﾒｲﾙ削除(&D)"), 4380, 9540, 1392);
    BtnEdtCls = makeButton(this, "BtnEdtCls", QStringLiteral("ﾃﾞｰﾀｸﾘｱ(&C)"), 5820, 9540, 1392);
    BtnLogOut = makeButton(this, "BtnLogOut", QStringLiteral("ﾛｸﾞｱｳﾄ(&O)"), 7260, 9540, 1392);
    BtnEnd = makeButton(this, "BtnEnd", QStringLiteral("終了(&E)"), 9180, 9540, 1272);

    LblMongon[0] = new QLabel(this);
    LblMongon[0]->setObjectName(QStringLiteral("LblMongon0"));
    LblMongon[0]->setFont(MinchoFont(10.8));
    LblMongon[0]->setFrameStyle(QFrame::Box | QFrame::Plain);
    Place(LblMongon[0], 60, 10080, 10392, 372);

    // The socket must exist before the engine, whose constructor connects to its signals. The
    // window is handed over twice: once as the view that shows the results and once as the QObject
    // parent that deletes the engine.
    WSock = new SocketControl(this);
    WSock->setObjectName(QStringLiteral("WSock"));
    Engine = new Pop3Engine(WSock, this, this);

    connect(BtnEdtCls, &QPushButton::clicked, this, &FrmPOP3::BtnEdtCls_Click);
    connect(BtnLogIn, &QPushButton::clicked, this, &FrmPOP3::BtnLogIn_Click);
    connect(BtnMail, &QPushButton::clicked, this, &FrmPOP3::BtnMail_Click);
    connect(BtnHensin, &QPushButton::clicked, this, &FrmPOP3::BtnHensin_Click);
    connect(BtnGetHead, &QPushButton::clicked, this, &FrmPOP3::BtnGetHead_Click);
    connect(BtnDel, &QPushButton::clicked, this, &FrmPOP3::BtnDel_Click);
    connect(LstHead, &QListWidget::itemDoubleClicked, this, &FrmPOP3::LstHead_DblClick);
    connect(LstMail, &QListWidget::itemDoubleClicked, this, &FrmPOP3::LstMail_DblClick);
    connect(BtnLogOut, &QPushButton::clicked, this, &FrmPOP3::BtnLogOut_Click);
    connect(BtnEnd, &QPushButton::clicked, this, &FrmPOP3::BtnEnd_Click);
}

// The size fits the layout: the status line ends at 60 + 10392 = 10452 across and 10080 + 372 =
// 10452 down, a margin of 60 each way within 10512.
void FrmPOP3::Form_Load()
{
    SetFixedTwips(10512, 10512);
    CentreOnScreen();
    // The first row of the mail list is a heading, not a mail, so code that turns a row into a
    // mail has to allow for it.
    LstMail->addItem(MailListHeading);
    // HeaderList compares recipients with this address to keep the user out of Cc.Txt, so it has
    // to be set before mail headers are processed.
    ModPOP3::OwnAddress = ModPOP3::ReadSetting(QStringLiteral("FromAddress"), ModPOP3::DefaultFromAddress);
    // Only the exact text 1 switches the decoder on; a missing key, 0 or any other word leaves it
    // off.
    ModPOP3::UseOwnDecoder = ModPOP3::ReadSetting(QStringLiteral("MyDeCode"), QStringLiteral("0")) == u"1";
}

// The label shows only the latest text, while the signal lets listeners follow each change.
void FrmPOP3::SetStatus(const QString &text)
{
    LblMongon[0]->setText(text);
    emit StatusChanged(text);
}

// Empties the log, the body and the header list. The mail list keeps its rows.
void FrmPOP3::BtnEdtCls_Click()
{
    EdtLog->SetText(QString());
    EdtBun->SetText(QString());
    LstHead->clear();
}

// Going through the button gives Esc the same path as a click. A disabled button ignores click(),
// so Esc then does nothing either.
void FrmPOP3::CancelAction()
{
    BtnEnd->click();
}

// The program's end is started before the event is accepted.
void FrmPOP3::closeEvent(QCloseEvent *event)
{
    Form_Unload();
    event->accept();
}

void FrmPOP3::Form_Unload()
{
    SetStatus(QStringLiteral("From を Unload します"));
    EndProgram();
}

// Takes the same way out as Form_Unload, but it is public and shows its own status text.
void FrmPOP3::Form_Terminate()
{
    SetStatus(QStringLiteral("From を Terminate します"));
    EndProgram();
}
