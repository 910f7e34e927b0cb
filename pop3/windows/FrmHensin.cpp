#include "FrmHensin.h"

#include "Address.h"
#include "Controls.h"
#include "DataFolder.h"
#include "EventWait.h"
#include "HandOff.h"
#include "IniFile.h"
#include "ModPOP3.h"
#include "Prompts.h"
#include "TextFile.h"

#include <QCloseEvent>

namespace {

// A name in double quotes, unless it is empty or begins with one already.
QString quoted(const QString &name)
{
    if (name.startsWith(u'"') || name.trimmed().isEmpty())
        return name;
    return u'"' + name + u'"';
}

} // namespace

FrmHensin::FrmHensin(QWidget *parent) : FixedWindow(parent)
{
    setObjectName(QStringLiteral("FrmHensin"));
    setWindowTitle(QStringLiteral("返信ﾒｲﾙ作成"));
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    using namespace Controls;
    const QFont mincho = MinchoFont(10.8);
    const auto label = [&](int i, const QString &caption, Controls::Twips at) {
        LblMongon[i] = Label(this, QStringLiteral("LblMongon%1").arg(i), caption, at, mincho);
    };
    // The reply box keeps its caret where it is when it gets the focus: with its
    // whole prefilled text selected, the first key typed would replace the reply.
    EdtHensin = TextBox(this, QStringLiteral("EdtHensin"), {60, 60, 10332, 7992}, true, true, MinchoFont(9),
                        false);
    label(0, QStringLiteral("From:(ﾒｲﾙｱﾄﾞﾚｽ)"), {60, 8160, 1776, 276});
    EdtFrom = LineBox(this, QStringLiteral("EdtFrom"), {1920, 8160, 4752, 432}, mincho);
    label(2, QStringLiteral("From:(名前)"), {6780, 8160, 1368, 276});
    EdtFromName = LineBox(this, QStringLiteral("EdtFromName"), {8220, 8160, 2232, 432});
    label(1, QStringLiteral("To:(ﾒｲﾙｱﾄﾞﾚｽ)"), {60, 8640, 1788, 276});
    EdtTo = LineBox(this, QStringLiteral("EdtTo"), {1920, 8640, 4752, 432}, mincho);
    label(3, QStringLiteral("To:(名前)"), {6780, 8640, 1368, 276});
    EdtToName = LineBox(this, QStringLiteral("EdtToName"), {8220, 8640, 2232, 432});
    label(4, QStringLiteral("Subject:"), {60, 9180, 948, 276});
    EdtSubject = LineBox(this, QStringLiteral("EdtSubject"), {1080, 9120, 9372, 432});
    EdtSigneture = TextBox(this, QStringLiteral("EdtSigneture"), {60, 9600, 4932, 912}, false, true, MinchoFont(10.2));
    BtnOK = Button(this, QStringLiteral("BtnOK"), QStringLiteral("送信(&S)"), {6600, 10080, 1872, 432}, mincho);
    BtnCancel = Button(this, QStringLiteral("BtnCancel"), QStringLiteral("ｷｬﾝｾﾙ(&C)"), {8520, 10080, 1932, 432}, mincho);
    connect(BtnOK, &QPushButton::clicked, this, &FrmHensin::BtnOK_Click);
    connect(BtnCancel, &QPushButton::clicked, this, [this] { close(); });
    SetFixedTwips(10512, 10512);
    CentreOnScreen();
    Form_Load();
    Typed = new TypedText(this);
}

void FrmHensin::Form_Load()
{
    const QString sigPath = DataPath(QStringLiteral("Sig.Txt"));
    QString signature = SignatureAdvice;
    if (TextFile::Exists(sigPath)) {
        signature.clear();
        for (const QString &line : TextFile::ReadLines(sigPath))
            signature += line + QStringLiteral("\r\n");
        signature.chop(2);
    }
    if (signature.endsWith(QStringLiteral("\r\n")))
        signature.chop(2);
    EdtSigneture->SetText(signature);
    EdtTo->setText(ModPOP3::ReplyAddress);
    EdtFrom->setText(ModPOP3::ReadSetting(QStringLiteral("FromAddress"), ModPOP3::DefaultFromAddress));
    EdtFromName->setText(ModPOP3::ReadSetting(QStringLiteral("FromName"), QStringLiteral("Your Name")));
}

void FrmHensin::closeEvent(QCloseEvent *event)
{
    if (!sent_ && !Typed->MayDiscard(this)) {
        event->ignore();
        return;
    }
    Form_Unload();
    event->accept();
}

void FrmHensin::Form_Unload()
{
    try {
        TextFile::Remove(DataPath(QStringLiteral("Cc.Txt")));
    } catch (const std::exception &e) {
        Prompts::Show(this, QString::fromStdString(e.what()), Prompts::Icon::Warning);
    }
    ModPOP3::ReplyWindowOpen = false;
    emit Unloaded();
}

void FrmHensin::BtnOK_Click()
{
    EdtToName->setText(quoted(EdtToName->text()));
    EdtFromName->setText(quoted(EdtFromName->text()));  // a From name with a blank must arrive whole
    if (EdtSubject->text().trimmed().isEmpty())
        EdtSubject->setText(QStringLiteral("(none)"));
    try {
        HandOff::WriteMailFile(DataPath(HandOff::MailFile), EdtHensin->Text(), EdtSigneture->Text());
    } catch (const std::exception &e) {
        Prompts::Show(this, QString::fromStdString(e.what()), Prompts::Icon::Warning);
        return;
    }
    ModPOP3::ReplyAddress = ExtractAddress(EdtTo->text());
    const QString arguments = HandOff::ArgumentText(ExtractAddress(EdtFrom->text()), ModPOP3::ReplyAddress,
                                                    EdtFromName->text(), EdtToName->text(), EdtSubject->text());
    const IniFile smtpIni(DataPath(QStringLiteral("SMTP.Ini")));
    try {
        // "Not sent" until the sending program says otherwise, so one that dies
        // before it writes its answer cannot leave an old "0" standing.
        smtpIni.WriteString(HandOff::Section, HandOff::Key, QStringLiteral("1"));
    } catch (const std::exception &e) {
        Prompts::Show(this, QString::fromStdString(e.what()), Prompts::Icon::Warning);
        return;
    }
    hide();
    bool sent = false;
    try {
        // Only a normal end with status 0 and the answer "0" means the mail went out.
        sent = runSendingProgram(arguments)
               && smtpIni.ReadString(HandOff::Section, HandOff::Key, QString(), 127).trimmed() == u"0";
    } catch (const std::exception &e) {
        Prompts::Show(this, QString::fromStdString(e.what()), Prompts::Icon::Warning);
    }
    if (sent) {
        sent_ = true;
        close();  // the reply is done
        return;
    }
    try {
        smtpIni.DeleteSection(HandOff::Section);
    } catch (const std::exception &e) {
        Prompts::Show(this, QString::fromStdString(e.what()), Prompts::Icon::Warning);
    }
    show();  // for another try, whatever failed
}

bool FrmHensin::runSendingProgram(const QString &arguments)
{
    QProcess process;
    // No shell: the argument text reaches the sending program as one argument,
    // and the data folder goes with it.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(DataFolderVariable), DataFolder());
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start(ModPOP3::SendingProgram(), {arguments});
    if (!process.waitForStarted(10000)) {
        Prompts::Show(this, QStringLiteral("送信プログラムを起動出来ません: ") + ModPOP3::SendingProgram() + u' '
                                + process.errorString(), Prompts::Icon::Warning);
        return false;
    }
    WaitUntil([&] { return process.state() == QProcess::NotRunning; }, -1);
    if (process.state() != QProcess::NotRunning) {  // the mailbox program itself is ending
        process.kill();
        process.waitForFinished(2000);
        return false;
    }
    // A crash or a failure status: whatever it wrote, the mail may not have gone out.
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}
