/*
 * Builds the mailbox window, reads its settings, and handles status text, clearing, Esc and
 * closing. Construction creates the widgets first, then the socket and the engine that drives it,
 * and only then loads the settings. User actions arrive as Qt signals; the engine writes back
 * through the View functions that the window implements. Clearing and Esc both deal with a running
 * header pass before doing anything else. Closing sets a last status text and ends the program.
 */
#include "FrmPOP3.h"

#include "Controls.h"
#include "ModPOP3.h"
#include "ProgramEnd.h"
#include "Prompts.h"

#include <QCloseEvent>
#include <QPalette>
#include <QScrollBar>
#include <QTimer>

// Form_Load fills LstMail and may show a warning over the window, so buildControls has to run
// before it.
FrmPOP3::FrmPOP3(QWidget *parent) : FixedWindow(parent)
{
    setObjectName(QStringLiteral("FrmPOP3"));
    setWindowTitle(QStringLiteral("POP3 - メイルボックスチェック"));
    buildControls();
    buildTimedCheck();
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

    using namespace Controls;
    const QFont mincho = MinchoFont(10.8);
    EdtLog = TextBox(this, QStringLiteral("EdtLog"), {1920, 2100, 8532, 1692}, false, true, std::nullopt, false);
    QPalette logColours = EdtLog->palette();
    // Both colours come from the palette's selection pair, so the log stays readable under any
    // theme that keeps selected text readable.
    logColours.setColor(QPalette::Base, logColours.color(QPalette::Highlight));
    logColours.setColor(QPalette::Text, logColours.color(QPalette::HighlightedText));
    EdtLog->setPalette(logColours);

    LblMongon[1] = Label(this, QStringLiteral("LblMongon1"), QStringLiteral("ﾒｲﾙ一覧(&I)"), {60, 2160, 1512, 252});

    LstMail = new MailListView(this);
    LstMail->setObjectName(QStringLiteral("LstMail"));
    LstMail->setFont(mincho);
    Place(LstMail, 60, 2520, 1812, 6312);
    LblMongon[1]->setBuddy(LstMail);

    EdtBun = TextBox(this, QStringLiteral("EdtBun"), {1920, 3840, 8532, 5652}, true, true, MinchoFont(9));  // EdtBun_GotFocus

    const auto button = [&](const char *name, const QString &caption, int left, int top, int width) {
        return Button(this, QString::fromLatin1(name), caption, {left, top, width, 492}, mincho);
    };
    BtnHensin = button("BtnHensin", QStringLiteral("返信(&R)"), 60, 9000, 1812);
    BtnLogIn = button("BtnLogIn", QStringLiteral("ﾛｸﾞｲﾝ(&L)"), 60, 9540, 1392);
    BtnLogIn->setDefault(true);
    BtnMail = button("BtnMail", QStringLiteral("ﾒｲﾙ一覧(&M)"), 1500, 9540, 1392);
    BtnGetHead = button("BtnGetHead", QStringLiteral("ﾍｯﾀﾞ受信(&H)"), 2940, 9540, 1392);
    BtnDel = button("BtnDel", QStringLiteral("ﾒｲﾙ削除(&D)"), 4380, 9540, 1392);
    BtnEdtCls = button("BtnEdtCls", QStringLiteral("ﾃﾞｰﾀｸﾘｱ(&C)"), 5820, 9540, 1392);
    BtnLogOut = button("BtnLogOut", QStringLiteral("ﾛｸﾞｱｳﾄ(&O)"), 7260, 9540, 1392);
    BtnEnd = button("BtnEnd", QStringLiteral("終了(&E)"), 9180, 9540, 1272);

    // SetStatus and Status() use this label without a null check, so it must exist before the
    // first status text.
    LblMongon[0] = Label(this, QStringLiteral("LblMongon0"), QString(), {60, 10080, 10392, 372}, mincho);
    LblMongon[0]->setFrameStyle(QFrame::Box | QFrame::Plain);

    WSock = new SocketControl(this);
    WSock->setObjectName(QStringLiteral("WSock"));
    // The engine takes the socket in its constructor, so WSock is created first.
    Engine = new Pop3Engine(WSock, this, this);

    connect(BtnEdtCls, &QPushButton::clicked, this, &FrmPOP3::BtnEdtCls_Click);
    connect(BtnLogIn, &QPushButton::clicked, this, &FrmPOP3::BtnLogIn_Click);
    connect(BtnMail, &QPushButton::clicked, this, &FrmPOP3::BtnMail_Click);
    connect(BtnHensin, &QPushButton::clicked, this, &FrmPOP3::BtnHensin_Click);
    connect(BtnGetHead, &QPushButton::clicked, this, &FrmPOP3::BtnGetHead_Click);
    connect(BtnDel, &QPushButton::clicked, this, &FrmPOP3::BtnDel_Click);
    connect(LstHead, &QListWidget::itemDoubleClicked, this, &FrmPOP3::LstHead_DblClick);
    connect(LstMail, &MailListView::lineDoubleClicked, this, &FrmPOP3::LstMail_DblClick);
    // Enter on a mail line fetches that mail, as the fetch button does (on the
    // heading line, its selection message); the default button would log out.
    OnEnter(LstMail, [this] { BtnGetHead->click(); });
    // The headers of the lines scrolled into view, once the scrolling rests.
    headerTimer_ = new QTimer(this);
    // Each scroll step restarts the 100 ms wait: steps at 0, 40 and 80 ms give a single fetch at
    // about 180 ms, not three.
    headerTimer_->setSingleShot(true);
    headerTimer_->setInterval(100);
    connect(headerTimer_, &QTimer::timeout, this, &FrmPOP3::fetchVisibleHeaders);
    // The overload without arguments is picked on purpose: start(int) would take the scroll
    // position as the interval in milliseconds.
    connect(LstMail->verticalScrollBar(), &QScrollBar::valueChanged, headerTimer_, qOverload<>(&QTimer::start));
    connect(BtnLogOut, &QPushButton::clicked, this, &FrmPOP3::BtnLogOut_Click);
    connect(BtnEnd, &QPushButton::clicked, this, &FrmPOP3::BtnEnd_Click);
    // With this policy Qt emits the signal connected below instead of opening the box's built-in
    // menu.
    EdtBun->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(EdtBun, &QWidget::customContextMenuRequested, this, &FrmPOP3::EdtBun_ContextMenu);
}

void FrmPOP3::Form_Load()
{
    // The layout in buildControls is cut to this size: the status line ends at 60 + 10392 = 10452
    // across and 10080 + 372 = 10452 down, which leaves a margin of 60.
    SetFixedTwips(10512, 10512);
    CentreOnScreen();
    // The heading goes in before any mail and takes row 0, so code that works on a selected row
    // has to exclude it.
    LstMail->addItem(MailListHeading);
    QString failure;
    const IniFile settings = ModPOP3::Settings(&failure);
    ModPOP3::OwnAddress = ModPOP3::ReadSetting(settings, QStringLiteral("FromAddress"), ModPOP3::DefaultFromAddress);
    // Off unless the value is exactly 1. The two switches below work the other way round: only 0,
    // spaces around it ignored, turns them off, so a value such as "no" leaves them on.
    ModPOP3::UseOwnDecoder = ModPOP3::ReadSetting(settings, QStringLiteral("MyDeCode"), QStringLiteral("0")) == u"1";
    ModPOP3::DecodeMime = ModPOP3::ReadSetting(settings, QStringLiteral("DecodeMime"), QStringLiteral("1")).trimmed() != u"0";
    ModPOP3::ListHeaders = ModPOP3::ReadSetting(settings, QStringLiteral("ListHeaders"), QStringLiteral("1")).trimmed() != u"0";
    if (!failure.isEmpty())  // the program starts all the same, with the defaults
        Prompts::Show(this, failure + QStringLiteral("\r\n既定の設定で起動します"), Prompts::Icon::Warning);
}

// The label changes before the signal goes out, so a slot that calls Status() reads the new text.
// The signal is sent on every call, even when the text is the same.
void FrmPOP3::SetStatus(const QString &text)
{
    LblMongon[0]->setText(text);
    emit StatusChanged(text);
}

void FrmPOP3::BtnEdtCls_Click()
{
    // When the pass cannot be stopped, its error has already been shown and nothing is cleared.
    // The mail list is left alone in either case.
    if (!stopHeaderPass())
        return;
    EdtLog->SetText(QString());
    EdtBun->SetText(QString());
    ForgetMailView();
    LstHead->clear();
}

void FrmPOP3::CancelAction()
{
    // Esc while the mail list's headers come in stops only that.
    if (Engine->HeaderPassRunning()) {
        // The message appears only after a successful stop, so it does not cover an error. Both
        // outcomes return, so this Esc never ends the program.
        if (stopHeaderPass())
            SetStatus(QStringLiteral("ﾍｯﾀﾞ取得を中止しました"));
        return;
    }
    // Going through click() respects the gating: a disabled button ignores it, so Esc does nothing
    // while BtnEnd is disabled.
    BtnEnd->click();
}

// Does not look at the button gating, so the close box works even while BtnEnd is disabled.
void FrmPOP3::closeEvent(QCloseEvent *event)
{
    Form_Unload();
    event->accept();
}

void FrmPOP3::Form_Unload()
{
    // Set before EndProgram, so that listeners to StatusChanged still receive it.
    SetStatus(QStringLiteral("From を Unload します"));
    EndProgram();
}

void FrmPOP3::Form_Terminate()
{
    SetStatus(QStringLiteral("From を Terminate します"));
    EndProgram();
}
