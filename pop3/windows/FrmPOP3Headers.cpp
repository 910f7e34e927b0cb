// The mail list's header pass: sender, subject and date of each mail, fetched
// after LIST with TOP n 0, newest first, and for lines scrolled into view.
#include "FrmPOP3.h"

#include "MailSummary.h"
#include "ModPOP3.h"
#include "Prompts.h"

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

void FrmPOP3::HeaderArrived(int line, const QByteArray &header)
{
    if (line > 0 && line < LstMail->count())
        LstMail->Model()->SetSummary(line, MailSummary::FromHeader(header));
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
}
