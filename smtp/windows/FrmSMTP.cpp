/*
 * Builds the sending window, fills it from the data folder and ends the program when it closes.
 * The constructor creates the controls before Form_Load puts texts and settings into them, and
 * Form_Load starts the timer that chooses between waiting for the user and the unattended send.
 * Status and log texts from the engine come back through SetStatus and AppendLog. The end button
 * and unload() both go through closeEvent, where unloading_ decides whether typed text is asked
 * about.
 */
#include "FrmSMTP.h"

#include "ConnectionWait.h"
#include "Controls.h"
#include "DataFolder.h"
#include "ModSMTP.h"
#include "ProgramEnd.h"
#include "Prompts.h"
#include "TextFile.h"

#include <QCloseEvent>
#include <QPalette>

#include <functional>

namespace {

// Starts from the box's own palette, so the roles other than Base and Text keep their colours.
void setColours(QWidget *box, const QColor &base, const QColor &text)
{
    QPalette p = box->palette();
    p.setColor(QPalette::Base, base);
    p.setColor(QPalette::Text, text);
    box->setPalette(p);
}

// The lines of a text file joined by CR LF, without a line end after the last.
QString joinedLines(const QString &path)
{
    return TextFile::ReadLines(path).join(QStringLiteral("\r\n"));
}

} // namespace

FrmSMTP::FrmSMTP(QWidget *parent) : FixedWindow(parent)
{
    setObjectName(QStringLiteral("FrmSMTP"));
    setWindowTitle(QStringLiteral("SMTP - ﾒｲﾙ送信"));
    buildControls();
    Form_Load();
    // Has to exist before the window can be closed, because closeEvent asks it about typed text.
    Typed = new TypedText(this);
}

// Positions share the scale of SetFixedTwips in Form_Load: the body box ends at 60 + 10392 =
// 10452, which leaves a margin of 60 in the width of 10512. A control moved past that edge needs a
// larger window too.
void FrmSMTP::buildControls()
{
    using namespace Controls;
    // The index picks the slot in LblMongon and the object name, not the place on screen; 0 to 7
    // must each be used once, since the array starts without values.
    const auto label = [this](int i, const QString &caption, int left, int top, int width) {
        LblMongon[i] = Label(this, QStringLiteral("LblMongon%1").arg(i), caption, {left, top, width, 252});
    };
    const auto line = [this](const char *name, int left, int top, int width) {
        return LineBox(this, QString::fromLatin1(name), {left, top, width, 312});
    };
    label(0, QStringLiteral("To:(ﾒｲﾙｱﾄﾞﾚｽ)"), 60, 60, 1392);
    CmbTo = ComboBox(this, QStringLiteral("CmbTo"), {1560, 60, 4812, 276});
    CmbTo->setCompleter(nullptr);  // the list only offers choices: a typed address is never completed
    label(5, QStringLiteral("To:(名前)"), 6420, 60, 1092);
    EdtToName = line("EdtToName", 7620, 60, 2832);

    label(1, QStringLiteral("Cc:(ﾒｲﾙｱﾄﾞﾚｽ)"), 60, 420, 1392);
    EdtCc = line("EdtCc", 1560, 420, 4812);
    label(6, QStringLiteral("Cc:(名前)"), 6420, 420, 1092);
    EdtCcName = line("EdtCcName", 7620, 420, 2832);

    label(2, QStringLiteral("From:(ﾒｲﾙｱﾄﾞﾚｽ)"), 60, 840, 1392);
    EdtBcc = line("EdtBcc", 1560, 840, 4812);
    label(7, QStringLiteral("From:(名前)"), 6420, 840, 1092);
    EdtFromName = line("EdtFromName", 7620, 840, 2832);

    label(3, QStringLiteral("Subject"), 60, 1200, 1392);
    EdtSubject = line("EdtSubject", 1560, 1200, 8892);
    label(4, QStringLiteral("SMTP ｻｰﾊﾞ 名"), 60, 1560, 1392);
    EdtSMTPIP = line("EdtSMTPIP", 1560, 1560, 8892);

    EdtSig = TextBox(this, QStringLiteral("EdtSig"), {60, 1920, 4212, 792}, false, false);
    setColours(EdtSig, palette().color(QPalette::Window).darker(130), palette().color(QPalette::Text));
    EdtHead = TextBox(this, QStringLiteral("EdtHead"), {4320, 1980, 6132, 3012}, true, true);
    setColours(EdtHead, QColor(0, 128, 0), Qt::white);
    EdtLog = TextBox(this, QStringLiteral("EdtLog"), {60, 2760, 4212, 2232}, true, true);
    setColours(EdtLog, palette().color(QPalette::Highlight), palette().color(QPalette::HighlightedText));
    EdtBun = TextBox(this, QStringLiteral("EdtBun"), {60, 5040, 10392, 4392}, true, true);

    BtnSend = Button(this, QStringLiteral("BtnSend"), QStringLiteral("送信(&S)"), {60, 9480, 2112, 492});
    BtnPSend = Button(this, QStringLiteral("BtnPSend"), QStringLiteral("POP3.Exe からの送信(&P)"), {2220, 9480, 2112, 492});
    // Stays hidden and has no click connected: Tim_Timer calls BtnPSend_Click itself.
    BtnPSend->setEnabled(false);
    BtnPSend->setVisible(false);
    BtnEnd = Button(this, QStringLiteral("BtnEnd"), QStringLiteral("終了(&E)"), {8880, 9480, 1572, 492});

    LblMongon2 = Label(this, QStringLiteral("LblMongon2"), QString(), {60, 10020, 10392, 432});
    LblMongon2->setFrameStyle(QFrame::Box | QFrame::Plain);

    Tim = new QTimer(this);
    Tim->setObjectName(QStringLiteral("Tim"));
    Tim->setInterval(1);
    WSock = new SocketControl(this);
    WSock->setObjectName(QStringLiteral("WSock"));
    // The engine takes the socket, so WSock is created first; the window is passed as its view.
    Engine = new SmtpEngine(WSock, this, this);

    connect(Tim, &QTimer::timeout, this, &FrmSMTP::Tim_Timer);
    connect(BtnEnd, &QPushButton::clicked, this, &FrmSMTP::BtnEnd_Click);
    connect(BtnSend, &QPushButton::clicked, this, &FrmSMTP::BtnSend_Click);
}

void FrmSMTP::Form_Load()
{
    // No file ends the start: what cannot be read keeps its default, what cannot
    // be deleted stays, and one warning says so.
    QStringList warnings;
    // A step that throws stops there, its message joins the warnings, and the load goes on with
    // the next step.
    const auto attempt = [&warnings](const std::function<void()> &step) {
        try {
            step();
        } catch (const std::exception &e) {
            warnings.append(QString::fromStdString(e.what()));
        }
    };
    const QString ccPath = DataPath(QStringLiteral("Cc.Txt"));
    if (TextFile::Exists(ccPath)) {
        // The address is in the box before the file is removed: a failed read leaves Cc.Txt in
        // place, and a failed removal still keeps the address.
        attempt([&] {
            const QStringList lines = TextFile::ReadLines(ccPath);
            EdtCc->setText(lines.isEmpty() ? QString() : lines.first());
            TextFile::Remove(ccPath);
        });
    }
    const QString sigPath = DataPath(QStringLiteral("Sig.Txt"));
    // Set before the file is tried, so that a missing or unreadable Sig.Txt leaves the advice
    // showing.
    EdtSig->SetText(SignatureAdvice);
    if (TextFile::Exists(sigPath))
        attempt([&] { EdtSig->SetText(joinedLines(sigPath)); });

    SetFixedTwips(10512, 10512);
    CentreOnScreen();
    GetAddress();

    QString failure;
    const IniFile settings = ModSMTP::Settings(&failure);
    if (!failure.isEmpty())
        warnings.append(failure + QStringLiteral("\r\n既定の設定で起動します"));
    EdtSMTPIP->setText(ModSMTP::ReadSetting(settings, QStringLiteral("Server"), ServerAdvice, 128));
    MessageIDTail = ModSMTP::ReadSetting(settings, QStringLiteral("MessageID"), QStringLiteral(" "), 256).trimmed();
    // The default of one blank is trimmed to an empty text, and sendTransaction then sends no
    // extra RCPT TO for Bcc.
    BccAddress = ModSMTP::ReadSetting(settings, QStringLiteral("Bcc"), QStringLiteral(" "), 256).trimmed();
    HelloName = ModSMTP::ReadSetting(settings, QStringLiteral("Hello"), QStringLiteral("halvek"), 256).trimmed();
    SecurityValue = ModSMTP::ReadSetting(settings, QStringLiteral("Security"), QStringLiteral("NONE"), 128);
    Security = SecurityFromText(SecurityValue);
    SmtpUser = ModSMTP::ReadSetting(settings, QStringLiteral("User"), QString(), 256).trimmed();
    Engine->TimeoutSeconds = TimeoutSetting(ModSMTP::ReadSetting(settings, QStringLiteral("Timeout"), QStringLiteral("60"), 128));

    if (!warnings.isEmpty())
        Prompts::Show(this, warnings.join(QStringLiteral("\r\n")), Prompts::Icon::Warning);
    // Started last, so that the first tick, which may begin the unattended send, finds the boxes,
    // the settings and the engine ready and the warning already shown.
    Tim->start();
}

// The label changes before the signal goes out, so a slot that calls Status() reads the new text.
void FrmSMTP::SetStatus(const QString &text)
{
    LblMongon2->setText(text);
    emit StatusChanged(text);
}

// The guard in sendTransaction flushes the log box on every way out, also after a failure.
void FrmSMTP::AppendLog(const QString &text)
{
    EdtLog->AppendText(text);
    EdtLog->CaretToEndWithAppends();  // shown whole when the transaction ends
}

void FrmSMTP::GetAddress()
{
    const IniFile settings = ModSMTP::Settings();  // read once, not once per key
    // Keys run Address01, Address02 and so on, and the first one missing ends the list: with 01,
    // 02 and 04 in the file, only two addresses are offered. A value of NO ends it as well.
    for (int n = 1;; ++n) {
        const QString key = QStringLiteral("Address%1").arg(n, 2, 10, QChar(u'0'));
        const QString value = ModSMTP::ReadSetting(settings, key, QStringLiteral("NO"), 128);
        if (value == u"NO")
            break;
        CmbTo->addItem(value);
    }
    // An editable combo box takes its first item as the current text; clearing it keeps a mail
    // from going to the first address unless the user chooses it.
    CmbTo->setEditText(QString());
}


void FrmSMTP::BtnEnd_Click()
{
    close();
}

// The flag is set first because close() runs closeEvent before it returns. Callers return right
// after this call and must not go on with the send.
void FrmSMTP::unload()
{
    unloading_ = true;
    close();
}

void FrmSMTP::closeEvent(QCloseEvent *event)
{
    // Also in the middle of a transaction: No leaves it waiting on.
    if (!unloading_ && !Typed->MayDiscard(this)) {
        event->ignore();
        return;
    }
    event->accept();
    // main turns off quitting on the last closed window, so closing alone would leave the program
    // running.
    EndProgram();
}

// Connected to aboutToQuit in main, for a quit that does not pass through closeEvent; typed text
// is not asked about here.
void FrmSMTP::Form_Terminate()
{
    EndProgram();
}
