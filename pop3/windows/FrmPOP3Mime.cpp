// The readable view of the fetched mail in the body box: the switch at the end
// of a fetch, the context menu that toggles source and text and saves the
// attachments. The MIME work itself is MimeView's; this file only shows it.
#include "FrmPOP3.h"

#include "ModPOP3.h"
#include "Prompts.h"
#include "TextFile.h"

#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QStandardPaths>

// Puts the view state back to empty. fetch() calls it before sending a command, and
// ShowFetchedMail() before judging the new mail, so neither the text nor the attachments of an
// earlier mail can be toggled to or saved.
void FrmPOP3::ForgetMailView()
{
    Mail = MailOnScreen();
}

void FrmPOP3::ShowFetchedMail()
{
    ForgetMailView();
    Pop3Engine::FetchedMail fetched = std::move(Engine->Fetched);
    // Moving leaves a plain flag such as complete as it was; the fresh value keeps this mail from
    // being taken for the next fetch's.
    Engine->Fetched = Pop3Engine::FetchedMail();
    if (!fetched.complete || fetched.raw.Plain())
        return;
    MimeView view = BuildMimeView(fetched.raw.Bytes());
    if (!view.readable)
        return;
    Mail.hasView = true;
    // Taken before SetText() below replaces the box's text, as ToggleMailView() has no other copy
    // of the source to go back to.
    Mail.raw = EdtBun->Text();
    Mail.readable = fetched.head + view.text + u".\r\n"_qs;
    Mail.attachments = std::move(view.attachments);
    // With DecodeMime off both texts are still kept, so the menu can switch to the readable one.
    if (ModPOP3::DecodeMime) {
        EdtBun->SetText(Mail.readable);
        Mail.readableShown = true;
    }
}

void FrmPOP3::ToggleMailView()
{
    if (!Mail.hasView)
        return;
    Mail.readableShown = !Mail.readableShown;
    EdtBun->SetText(Mail.readableShown ? Mail.readable : Mail.raw);
}

// With DecodeMime on, the readable text is quoted even while the source is on screen; with it off,
// only after the user has toggled to it.
QString FrmPOP3::ReplySourceText() const
{
    // Today's raw quote only where the user keeps the raw view.
    if (Mail.hasView && (ModPOP3::DecodeMime || Mail.readableShown))
        return Mail.readable;
    return EdtBun->Text();
}

namespace {
QString &lastFolder()
{
    // Lives until the program ends; returned by reference so that SaveAttachment() can write to
    // it.
    static QString folder;
    return folder;
}
} // namespace

QString FrmPOP3::AttachmentFolder()
{
    QString &folder = lastFolder();
    // Tested on each call, since the remembered folder may have been deleted; Downloads comes
    // next, then the home folder.
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) {
        const QString downloads = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
        folder = QFileInfo(downloads).isDir() ? downloads : QDir::homePath();
    }
    return folder;
}

void FrmPOP3::SaveAttachment(int index)
{
    // The index was fixed when the menu was built, and the list may have changed since.
    if (index < 0 || index >= Mail.attachments.size())
        return;
    const MimeAttachment &a = Mail.attachments[index];
    const QString suggested = QDir(AttachmentFolder()).filePath(SaveFileName(a, index + 1));
    const QString path = Prompts::ChooseSaveFile(this, u"添付ファイルを保存"_qs, suggested);
    if (path.isEmpty())
        return;
    if (QFileInfo(path).isDir()) {
        Prompts::Show(this, path + u" はフォルダです"_qs, Prompts::Icon::Warning);
        return;
    }
    if (QFileInfo::exists(path)
        && !Prompts::Ask(this, path + u" は既にあります。上書きしますか?"_qs, Prompts::Icon::Question, false))
        return;
    try {
        TextFile::WriteBytes(path, a.bytes);
        // Reached only when the write did not throw, so a folder that failed is not remembered.
        lastFolder() = QFileInfo(path).absolutePath();
        SetStatus(path + u" に保存しました"_qs);
    } catch (const std::exception &e) {
        Prompts::Show(this, QString::fromStdString(e.what()), Prompts::Icon::Warning);
    }
}

QMenu *FrmPOP3::CreateBodyMenu()
{
    QMenu *menu = EdtBun->createStandardContextMenu();
    if (!Mail.hasView)
        return menu;
    menu->addSeparator();
    menu->addAction(Mail.readableShown ? u"ソースを表示"_qs : u"本文を表示"_qs, this, &FrmPOP3::ToggleMailView);
    if (!Mail.attachments.isEmpty()) {
        QMenu *save = menu->addMenu(u"添付ファイルを保存…"_qs);
        // The index is captured by value and counts from 0, while the label counts from 1.
        for (int i = 0; i < Mail.attachments.size(); ++i)
            save->addAction(AttachmentLine(i + 1, Mail.attachments[i]), this, [this, i] { SaveAttachment(i); });
    }
    return menu;
}

void FrmPOP3::EdtBun_ContextMenu(const QPoint &at)
{
    QMenu *menu = CreateBodyMenu();
    // popup() returns while the menu is still open, so the menu has to delete itself on closing.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(EdtBun->mapToGlobal(at));
}
