// The mail procedures of the mailbox window: the mail list, fetching a mail
// whole or its header, deleting, and the two check passes that mark mails.
#include "FrmPOP3.h"

#include "Codes.h"
#include "DataFolder.h"
#include "EventWait.h"
#include "FrmHead.h"
#include "MailText.h"
#include "ModPOP3.h"
#include "Prompts.h"
#include "TextFile.h"
#include "Trim.h"

namespace {

// LstHead as the target of the header listing.
class ListWidgetTarget : public HeaderList::Target {
public:
    explicit ListWidgetTarget(QListWidget *list) : list_(list) {}
    int Count() const override { return list_->count(); }
    void Insert(int position, const QString &line) override { list_->insertItem(position, line); }
    void Append(const QString &line) override { list_->addItem(line); }
private:
    QListWidget *list_;
};

} // namespace

QString FrmPOP3::DecodeReceived(QByteArray &chunk)
{
    // Blanks at the ends are kept: a chunk may begin with an indented line.
    ReceivedConverter converter;
    return MailText::Decode(chunk, converter, true);
}

void FrmPOP3::ListHeaderLines(const QString &text)
{
    ListWidgetTarget target(LstHead);
    try {
        Headers.ListHeaderLines(target, text);
    } catch (const std::exception &e) {
        // This runs inside the socket's data event, which must not throw: the
        // answer is followed to its end, and the fetch shows the error.
        if (fetchError_.isEmpty())
            fetchError_ = QString::fromStdString(e.what());
    }
}

void FrmPOP3::FillMailList(const QString &chunk)
{
    // A CR or an LF ends a listing line; lines of blanks only are skipped.
    QList<QStringView> lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < chunk.size(); ++i) {
        if (chunk[i] != u'\r' && chunk[i] != u'\n')
            continue;
        const QStringView line = QStringView(chunk).sliced(start, i - start);
        if (line.count(u' ') != line.size())  // not blank after trimming
            lines.append(line);
        start = i + 1;
    }
    LstMail->AppendLines(lines);
}

bool FrmPOP3::loginCheck()
{
    if (Engine->LoggedIn)
        return true;
    Prompts::Show(this, QStringLiteral("ログインして下さゐ"), Prompts::Icon::Warning);
    return false;
}

int FrmPOP3::selectedMailRow() const
{
    // The selection, not the current line: Ctrl+click deselects a line that stays current.
    const int row = LstMail->SelectedRow();
    return row > 0 ? row : -1;
}

bool FrmPOP3::selectionCheck()
{
    if (selectedMailRow() > 0)
        return true;
    Prompts::Show(this, QStringLiteral("左側のリストボックスで、どれか一つ、メイルを選択してね"),
                  Prompts::Icon::Information);
    LstMail->setFocus();
    return false;
}

void FrmPOP3::procedureFailed(const std::exception &error)
{
    if (dynamic_cast<const WaitError *>(&error)) {
        // The answer never came whole: the session is out of step and cannot go on.
        Engine->ResetSocket();
        Engine->LoggedIn = false;
    }
    Prompts::Show(this, QString::fromStdString(error.what()), Prompts::Icon::Warning);
    EnableButtons();
}

bool FrmPOP3::reportFailedAnswer()
{
    QString text = Engine->TakeSessionEnd();
    if (text.isEmpty())
        text = fetchError_;
    fetchError_.clear();
    if (text.isEmpty())
        return false;
    Prompts::Show(this, text, Prompts::Icon::Warning);
    return true;
}

void FrmPOP3::BtnMail_Click()
{
    if (!loginCheck())
        return;
    try {
        Engine->StopHeaderPass();
        DisableButtons();
        seen_.reset();
        LstMail->clear();
        LstMail->addItem(MailListHeading);
        Engine->CommandStep("LIST \r\n", QStringLiteral("LIST \r\n"), CmdList,
                            QStringLiteral("LIST コマンドで、メイル一覧を取得します"));
        Engine->WaitAnswerComplete();
        // Whether the headers may be asked for in batches.
        if (ModPOP3::ListHeaders && Engine->LoggedIn && !Engine->CapabilitiesKnown && Engine->SessionEnd.isEmpty())
            Engine->AskCapabilities();
        // The unique ids, for the new marks: only of a server that lists UIDL,
        // as a refusal would end the session.
        if (ModPOP3::ListHeaders && Engine->LoggedIn && Engine->Uidl && Engine->SessionEnd.isEmpty()) {
            Engine->ListUniqueIds();
            if (Engine->LoggedIn && Engine->SessionEnd.isEmpty())
                markNewMails();
        }
        LstMail->setFocus();
        caretsToEnd();
        EnableButtons();
        if (!reportFailedAnswer())
            startHeaderPass();
    } catch (const std::exception &e) {
        procedureFailed(e);
    }
}

bool FrmPOP3::fetch(const QByteArray &command, const QString &tail, int code, const QString &status)
{
    Engine->StopHeaderPass();
    const int row = selectedMailRow();
    EdtBun->SetText(QString());
    ForgetMailView();
    Headers.ResetForFetch();
    fetchError_.clear();
    DisableButtons();
    LstHead->clear();
    // The number is taken first: serving events lets the user change the selection.
    const QString n = ModPOP3::MessageNumberArgument(LstMail->LineText(row));
    DoEvents();
    const QString line = QString::fromLatin1(command) + n + tail + QStringLiteral("\r\n");
    Engine->RetrDataArrived = false;
    Engine->CommandStep(Codes::toSjis(line), line, code, status);
    // The fetch ends with the answer's "." line, not with its first data.
    Engine->WaitAnswerComplete();
    return true;
}

void FrmPOP3::BtnGetHead_Click()
{
    try {
        TextFile::Remove(DataPath(QStringLiteral("Cc.Txt")));
    } catch (const std::exception &e) {
        Prompts::Show(this, QString::fromStdString(e.what()), Prompts::Icon::Warning);
        return;
    }
    Headers.ReplyToSeen = false;
    if (!loginCheck())
        return;
    try {
        if (!selectionCheck())
            return;
        fetch("RETR", QString(), CmdRetr, QStringLiteral("RETR コマンド送信"));
        ShowFetchedMail();
        caretsToEnd();
        LstMail->setFocus();
        EnableButtons();
        reportFailedAnswer();
    } catch (const std::exception &e) {
        procedureFailed(e);
    }
}

bool FrmPOP3::BtnGetHead2()
{
    if (!loginCheck())
        return false;
    try {
        if (!selectionCheck())
            return false;
        fetch("TOP", QStringLiteral(" 1"), CmdTop, QStringLiteral("TOP コマンド送信"));
        caretsToEnd();
        EnableButtons();
        if (reportFailedAnswer())
            return false;
        return Engine->LoggedIn;
    } catch (const std::exception &e) {
        procedureFailed(e);
        return false;
    }
}

void FrmPOP3::markSelected(const QString &mark)
{
    const int i = selectedMailRow();
    LstMail->SetLineText(i, LstMail->LineText(i) + u' ' + mark);
    LstMail->setCurrentRow(i);
}

void FrmPOP3::BtnDel_Click()
{
    if (!loginCheck())
        return;
    try {
        if (!selectionCheck())
            return;
        Engine->StopHeaderPass();
        DisableButtons();
        markSelected(QStringLiteral("*"));
        const QString line = QStringLiteral("DELE") + ModPOP3::MessageNumberArgument(LstMail->LineText(selectedMailRow()))
                             + QStringLiteral("\r\n");
        Engine->CommandStep(Codes::toSjis(line), line, CmdDele, QStringLiteral("DELE コマンド送信"));
        LstMail->setFocus();
        caretsToEnd();
        EnableButtons();
        reportFailedAnswer();
    } catch (const std::exception &e) {
        procedureFailed(e);
    }
}

bool FrmPOP3::IsChecked(const QString &mailListLine)
{
    return mailListLine.count(u' ') >= 2;
}

void FrmPOP3::CheckMail()
{
    CheckMail2(ModPOP3::CheckMark);
}

void FrmPOP3::CheckMail2(const QString &value)
{
    if (!loginCheck())
        return;
    try {
        if (selectionCheck())
            markSelected(value);
    } catch (const std::exception &e) {
        procedureFailed(e);
    }
}

void FrmPOP3::LstHead_DblClick()
{
    if (checkPassRunning_)
        return;
    const QString line = LstHead->currentItem() ? TrimSpaces(LstHead->currentItem()->text()) : QString();
    ModPOP3::SplitAtSpace(line, ModPOP3::CheckHeaderName, ModPOP3::CheckHeaderValue);
    FrmHead dialog(this);
    dialog.LblMongon[0]->setText(ModPOP3::CheckHeaderName + QStringLiteral(" に"));
    dialog.EdtAtai->setText(ModPOP3::CheckHeaderValue);
    dialog.LblMongon[1]->setText(QStringLiteral("が含まれるメイルをチェックします"));
    Prompts::RunModal(&dialog);
    ModPOP3::CheckHeaderValue = dialog.Value;
    ModPOP3::CheckMark = dialog.Mark;
    const QString &name = ModPOP3::CheckHeaderName;
    const QString &value = ModPOP3::CheckHeaderValue;
    if (!Prompts::Ask(this, name + QStringLiteral(" に ") + value + QStringLiteral(" を含むメイルをチェックします"),
                      Prompts::Icon::Information, true))
        return;
    runCheckPass([&](const QString &headerLine, const QString &, const QString &) {
        if (headerLine.left(name.size()).toUpper() != name.toUpper())
            return false;
        // The value is what follows the name on this very line. An empty Subject:
        // is listed as the bare name, with no blank to split at: the value of an
        // earlier line or mail must not stand in for it. An empty condition
        // therefore marks the mails whose header of that name has a value at all.
        const QString own = TrimSpaces(headerLine.mid(name.size()));
        if (own.isEmpty() || !own.contains(value))
            return false;
        CheckMail();
        return true;
    });
}

void FrmPOP3::LstMail_DblClick()
{
    if (checkPassRunning_)
        return;
    if (!Prompts::Ask(this, QStringLiteral("To: の内容をチェックします"), Prompts::Icon::Information, true))
        return;
    runCheckPass([&](const QString &, const QString &hn, const QString &hv) {
        if (!hn.contains(QStringLiteral("To:")))
            return false;
        CheckMail2(hv);
        return true;
    });
}

void FrmPOP3::runCheckPass(const std::function<bool(const QString &, const QString &, const QString &)> &markIfMatching)
{
    // The seven buttons stay gated from the first mail to the last: a logout, a
    // login or a new listing between two mails would pull the list from under
    // the pass.
    checkPassRunning_ = true;
    DisableButtons();
    QString hn, hv;  // kept from line to line: a line without a blank leaves them as they were
    const int c = LstMail->count();
    for (int i = 1; i < c && i < LstMail->count(); ++i) {
        LstMail->setCurrentRow(i);
        EdtBun->SetText(QString());
        if (IsChecked(LstMail->LineText(i)))
            continue;
        if (!BtnGetHead2())
            break;  // one message for the first mail that could not be fetched, not one for each
        DoEvents();
        // The session ended (the server's negative answer, a closed connection)
        // or the line is gone: the pass has nothing left to mark.
        if (!Engine->LoggedIn || i >= LstMail->count())
            break;
        LstMail->setCurrentRow(i);  // the user may have clicked another line meanwhile
        for (int j = 0; j < LstHead->count(); ++j) {
            const QString headerLine = LstHead->item(j)->text();
            ModPOP3::SplitAtSpace(headerLine, hn, hv);
            if (markIfMatching(headerLine, hn, hv)) {
                DoEvents();
                break;
            }
        }
    }
    checkPassRunning_ = false;
    EnableButtons();
}
