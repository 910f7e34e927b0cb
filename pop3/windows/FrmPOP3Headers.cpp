// The mail list's header pass: sender, subject and date of each mail, fetched
// after LIST with TOP n 0, newest first, and for lines scrolled into view.
#include "FrmPOP3.h"

#include "HeaderSummary.h"
#include "MailSummary.h"
#include "ModPOP3.h"
#include "Prompts.h"
#include "TextFile.h"

#include <QHash>

namespace {

// The store's cached header as the list shows it. The two types read a header
// each their own way; the store's decoding (GMime) is what it cached.
MailSummary listedSummary(const HeaderSummary &cached)
{
    return MailSummary{cached.sender, cached.subject, cached.instant};
}

} // namespace

void FrmPOP3::startHeaderPass()
{
    if (!ModPOP3::ListHeaders || !Engine->LoggedIn)
        return;
    MailListModel *model = LstMail->Model();
    std::vector<Pop3Engine::HeaderMail> mails;
    for (int line = model->Count() - 1; line > 0 && int(mails.size()) < HeaderPassMails; --line) {
        const quint32 number = model->Rows().Number(line);
        if (number == 0 || model->HeaderStateOf(line) != MailListModel::HeaderNone)
            continue;
        model->SetHeaderState(line, MailListModel::HeaderAsked);
        mails.push_back({line, number});
    }
    Engine->FetchHeaders(mails);
    fetchVisibleHeaders();
}

void FrmPOP3::fetchVisibleHeaders()
{
    // Only while the window is idle: never under a command procedure or a check pass.
    if (!ModPOP3::ListHeaders || !Engine->LoggedIn || checkPassRunning_ || !BtnMail->isEnabled())
        return;
    MailListModel *model = LstMail->Model();
    const int first = LstMail->rowAt(0);
    if (first < 0)
        return;
    int last = LstMail->rowAt(LstMail->viewport()->height() - 1);
    if (last < 0)
        last = model->Count() - 1;
    std::vector<Pop3Engine::HeaderMail> mails;
    for (int row = first; row <= last; ++row) {
        const int line = model->LineOfRow(row);
        const quint32 number = model->Rows().Number(line);
        if (line == 0 || number == 0 || model->HeaderStateOf(line) != MailListModel::HeaderNone)
            continue;
        model->SetHeaderState(line, MailListModel::HeaderAsked);
        mails.push_back({line, number});
    }
    Engine->FetchHeaders(mails);
}

bool FrmPOP3::stopHeaderPass()
{
    try {
        Engine->StopHeaderPass();
        return true;
    } catch (const std::exception &e) {
        procedureFailed(e);
        return false;
    }
}

void FrmPOP3::markNewMails()
{
    const QString key = SeenMails::MailboxKey(ModPOP3::LoginUser, ModPOP3::LoginServer);
    seenPath_ = SeenMails::PathFor(key);
    QString problem;
    SeenMails store = SeenMails::Load(seenPath_, key, &problem);
    MailListModel *model = LstMail->Model();
    QHash<quint32, int> lineOf;
    lineOf.reserve(model->Count());
    for (int line = 1; line < model->Count(); ++line)
        if (const quint32 number = model->Rows().Number(line); number != 0 && !lineOf.contains(number))
            lineOf.insert(number, line);
    std::vector<MailListModel::Known> known;
    for (SeenMails::Row &row : store.Classify(Engine->Uids.Entries())) {
        const auto found = lineOf.constFind(row.number);
        if (found == lineOf.cend())
            continue;
        std::optional<MailSummary> summary;
        if (row.header)
            summary = listedSummary(*row.header);
        known.push_back({*found, row.isNew, std::move(summary)});
    }
    model->TakeKnown(std::move(known));
    // The user sees this listing: every mail of it is seen from now on.
    store.TakeListing(Engine->Uids.Entries(), true);
    seen_ = std::move(store);
    saveSeenMails();
    Tray->Clear();
    if (!problem.isEmpty())
        SetStatus(problem);
}

void FrmPOP3::saveSeenMails()
{
    if (!seen_)
        return;
    seenChanged_ = false;
    try {
        seen_->Save(seenPath_);
    } catch (const FileError &e) {
        SetStatus(QString::fromStdString(e.what()));
    }
}

void FrmPOP3::HeaderArrived(int line, const QByteArray &header)
{
    if (line <= 0 || line >= LstMail->count())
        return;
    LstMail->Model()->SetSummary(line, MailSummary::FromHeader(header));
    if (seen_) {
        const QByteArray uid = Engine->Uids.UidOf(LstMail->Model()->Rows().Number(line));
        if (!uid.isEmpty() && seen_->Find(uid)) {
            seen_->SetHeader(uid, SummariseHeader(header));
            seenChanged_ = true;
        }
    }
}

void FrmPOP3::HeaderRefused(int line)
{
    // The line keeps its number and size; it is not asked for again in this listing.
    if (line > 0 && line < LstMail->count())
        LstMail->Model()->SetHeaderState(line, MailListModel::HeaderDone);
}

void FrmPOP3::HeaderPassEnded()
{
    LstMail->Model()->ForgetAskedHeaders();
    if (seenChanged_)
        saveSeenMails();
}
