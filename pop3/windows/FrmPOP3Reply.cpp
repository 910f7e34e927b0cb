// The reply button of the mailbox window: the mail on screen becomes a
// prefilled reply in the reply window, while the main window is hidden.
#include "FrmPOP3.h"

#include "EventWait.h"
#include "FrmHensin.h"
#include "ModPOP3.h"
#include "Prompts.h"
#include "ReplyBuilder.h"

void FrmPOP3::BtnHensin_Click()
{
    if (!stopHeaderPass())
        return;
    try {
        auto *reply = new FrmHensin(this);
        reply->setAttribute(Qt::WA_DeleteOnClose);
        QStringList headerLines;
        for (int i = 0; i < LstHead->count(); ++i)
            headerLines << LstHead->item(i)->text();
        const Reply r = BuildReply(headerLines, ReplySourceText(), Headers.ReferencesText, OMBRIX_REVISION);
        // With neither From: nor Reply-To: the reply starts without a recipient,
        // never with the previous reply's.
        reply->EdtTo->setText(r.recipientSet ? r.to : QString());
        if (r.recipientSet)
            reply->EdtToName->setText(r.toName);
        if (r.subjectSet)
            reply->EdtSubject->setText(r.subject);
        ModPOP3::ReplyAddress = r.replyAddress;
        reply->EdtHensin->SetText(r.text);
        // Below the header lines the reply begins with: text typed there is body.
        reply->EdtHensin->SetCaret(r.caret);
        hide();
        ModPOP3::ReplyWindowOpen = true;
        reply->show();
        WaitUntil([] { return !ModPOP3::ReplyWindowOpen; }, -1);
        show();
        LstMail->setFocus();
    } catch (const std::exception &e) {
        Prompts::Show(this, QString::fromStdString(e.what()), Prompts::Icon::Warning);
        ModPOP3::ReplyWindowOpen = false;
        show();  // never a program without a window
    }
}
