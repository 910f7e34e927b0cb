/*
 * Lets the user write a reply and hands it to a separate sending program. Form_Load fills in the
 * signature and the addresses; BtnOK_Click writes the mail file, hides the window and runs the
 * program, serving events until it ends. An entry in SMTP.Ini then decides: 1 brings the window
 * back with its text, and another value closes it. Closing removes Cc.Txt, clears
 * ModPOP3::ReplyWindowOpen and emits Unloaded.
 */
#include "FrmHensin.h"

#include "Address.h"
#include "DataFolder.h"
#include "EventWait.h"
#include "HandOff.h"
#include "IniFile.h"
#include "ModPOP3.h"
#include "Prompts.h"
#include "TextFile.h"

#include <QCloseEvent>

namespace {

QLabel *makeLabel(QWidget *parent, int index, const QString &caption, int left, int top, int width)
{
    auto *label = new QLabel(caption, parent);
    label->setObjectName(QStringLiteral("LblMongon%1").arg(index));
    label->setFont(MinchoFont(10.8));
    FixedWindow::Place(label, left, top, width, 276);
    return label;
}

QLineEdit *makeLine(QWidget *parent, const char *name, int left, int top, int width, bool mincho)
{
    auto *box = new QLineEdit(parent);
    box->setObjectName(QString::fromLatin1(name));
    if (mincho)
        box->setFont(MinchoFont(10.8));
    FixedWindow::Place(box, left, top, width, 432);
    FixedWindow::SelectAllOnFocus(box);
    return box;
}

// A name in double quotes, unless it is empty or begins with one already.
QString quoted(const QString &name)
{
    // BtnOK_Click writes the result back into the box, so after an unsuccessful attempt the name
    // comes here already quoted. The test for a leading quote keeps a second press from adding
    // another pair.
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
    EdtHensin = new MultiLineBox(this);
    EdtHensin->setObjectName(QStringLiteral("EdtHensin"));
    EdtHensin->setFont(MinchoFont(9));
    EdtHensin->SetScrollBars(true, true);
    Place(EdtHensin, 60, 60, 10332, 7992);
    SelectAllOnFocus(EdtHensin);
    LblMongon[0] = makeLabel(this, 0, QStringLiteral("From:(ﾒｲﾙｱﾄﾞﾚｽ)"), 60, 8160, 1776);
    EdtFrom = makeLine(this, "EdtFrom", 1920, 8160, 4752, true);
    LblMongon[2] = makeLabel(this, 2, QStringLiteral("From:(名前)"), 6780, 8160, 1368);
    EdtFromName = makeLine(this, "EdtFromName", 8220, 8160, 2232, false);
    LblMongon[1] = makeLabel(this, 1, QStringLiteral("To:(ﾒｲﾙｱﾄﾞﾚｽ)"), 60, 8640, 1788);
    EdtTo = makeLine(this, "EdtTo", 1920, 8640, 4752, true);
    LblMongon[3] = makeLabel(this, 3, QStringLiteral("To:(名前)"), 6780, 8640, 1368);
    EdtToName = makeLine(this, "EdtToName", 8220, 8640, 2232, false);
    LblMongon[4] = makeLabel(this, 4, QStringLiteral("Subject:"), 60, 9180, 948);
    EdtSubject = makeLine(this, "EdtSubject", 1080, 9120, 9372, false);
    EdtSigneture = new MultiLineBox(this);
    EdtSigneture->setObjectName(QStringLiteral("EdtSigneture"));
    EdtSigneture->setFont(MinchoFont(10.2));
    EdtSigneture->SetScrollBars(false, true);
    Place(EdtSigneture, 60, 9600, 4932, 912);
    SelectAllOnFocus(EdtSigneture);
    BtnOK = new QPushButton(QStringLiteral("送信(&S)"), this);
    BtnOK->setObjectName(QStringLiteral("BtnOK"));
    BtnOK->setFont(MinchoFont(10.8));
    // An auto-default button of a dialog can be pressed by Enter in a line box; without this,
    // Enter in the subject could send an unfinished mail.
    BtnOK->setAutoDefault(false);
    Place(BtnOK, 6600, 10080, 1872, 432);
    BtnCancel = new QPushButton(QStringLiteral("ｷｬﾝｾﾙ(&C)"), this);
    BtnCancel->setObjectName(QStringLiteral("BtnCancel"));
    BtnCancel->setFont(MinchoFont(10.8));
    BtnCancel->setAutoDefault(false);
    Place(BtnCancel, 8520, 10080, 1932, 432);
    connect(BtnOK, &QPushButton::clicked, this, &FrmHensin::BtnOK_Click);
    // Leaving through close() runs closeEvent, so cancelling does the same clean-up as closing the
    // window by its title bar.
    connect(BtnCancel, &QPushButton::clicked, this, [this] { close(); });
    SetFixedTwips(10512, 10512);
    CentreOnScreen();
    // Comes last because it writes into the boxes created above.
    Form_Load();
}

void FrmHensin::Form_Load()
{
    const QString sigPath = DataPath(QStringLiteral("Sig.Txt"));
    // Stays in the box only when there is no Sig.Txt; an empty file gives an empty signature
    // instead.
    QString signature = SignatureAdvice;
    if (TextFile::Exists(sigPath)) {
        signature.clear();
        for (const QString &line : TextFile::ReadLines(sigPath))
            signature += line + QStringLiteral("\r\n");
        // Takes off the line end that the loop put after the last line; on an empty text chop()
        // does nothing.
        signature.chop(2);
    }
    // Removes one blank line at the end of the file as well: the lines "A" and "" give "A\r\n"
    // after the first chop and "A" after this one.
    if (signature.endsWith(QStringLiteral("\r\n")))
        signature.chop(2);
    EdtSigneture->SetText(signature);
    EdtTo->setText(ModPOP3::ReplyAddress);
    EdtFrom->setText(ModPOP3::ReadSetting(QStringLiteral("FromAddress"), ModPOP3::DefaultFromAddress));
    EdtFromName->setText(ModPOP3::ReadSetting(QStringLiteral("FromName"), QStringLiteral("Your Name")));
}

void FrmHensin::closeEvent(QCloseEvent *event)
{
    Form_Unload();
    event->accept();
}

void FrmHensin::Form_Unload()
{
    try {
        // A failed removal is only shown. The steps after it must still run, or ReplyWindowOpen
        // would stay true with the window gone.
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
        // The body and signature travel in this file, while addresses, names and subject go in the
        // argument text. If writing fails, nothing has been started and the window stays open for
        // another try.
        HandOff::WriteMailFile(DataPath(HandOff::MailFile), EdtHensin->Text(), EdtSigneture->Text());
    } catch (const std::exception &e) {
        Prompts::Show(this, QString::fromStdString(e.what()), Prompts::Icon::Warning);
        return;
    }
    // An address the user changed in the To box replaces the stored one, and the argument text is
    // built from this extracted form.
    ModPOP3::ReplyAddress = ExtractAddress(EdtTo->text());
    const QString arguments = HandOff::ArgumentText(ExtractAddress(EdtFrom->text()), ModPOP3::ReplyAddress,
                                                    EdtFromName->text(), EdtToName->text(), EdtSubject->text());
    // Hidden before the program runs because the wait for it serves events: a visible window could
    // take a second press of the send button meanwhile.
    hide();
    if (!runSendingProgram(arguments)) {
        show();
        return;
    }
    const IniFile smtpIni(DataPath(QStringLiteral("SMTP.Ini")));
    // Read only after the program has ended. The default of 0 means that without an entry the
    // reply counts as sent and the window closes.
    const QString notSent = smtpIni.ReadString(HandOff::Section, HandOff::Key, QStringLiteral("0"), 127).trimmed();
    if (notSent != u"1") {
        close();  // the reply is done
        return;
    }
    try {
        // Removes the mark so that the next attempt does not read this one's result. If that fails
        // the user is told, and the window comes back all the same.
        smtpIni.DeleteSection(HandOff::Section);
    } catch (const std::exception &e) {
        Prompts::Show(this, QString::fromStdString(e.what()), Prompts::Icon::Warning);
    }
    show();
}

bool FrmHensin::runSendingProgram(const QString &arguments)
{
    // The process object lives only as long as this call, and its destructor would kill a program
    // still running, so the method must wait for the end before it returns.
    QProcess process;
    // No shell: the argument text reaches the sending program as one argument,
    // and the data folder goes with it.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(DataFolderVariable), DataFolder());
    process.setProcessEnvironment(environment);
    // The program's output goes straight to this program's own output, so no pipe has to be read
    // during the wait.
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start(ModPOP3::SendingProgram(), {arguments});
    // This wait blocks without serving events, for at most 10 seconds. On failure the caller shows
    // the window again, with the mail file already written.
    if (!process.waitForStarted(10000)) {
        Prompts::Show(this, QStringLiteral("送信プログラムを起動出来ません: ") + ModPOP3::SendingProgram() + u' '
                                + process.errorString(), Prompts::Icon::Warning);
        return false;
    }
    // There is no time limit, so the wait ends when the program stops or when EndRequested()
    // becomes true. The second case leaves the program running, which is why the state is tested
    // again.
    WaitUntil([&] { return process.state() == QProcess::NotRunning; }, -1);
    if (process.state() != QProcess::NotRunning) {  // the mailbox program itself is ending
        process.kill();
        process.waitForFinished(2000);
    }
    // True says only that the program was started, even if it was killed above; whether the mail
    // went out is read from SMTP.Ini by BtnOK_Click.
    return true;
}
