/*
 * Shows message boxes and runs dialogs, or lets installed functions stand in for either. Show and
 * Ask both fill a Box and go through present, which prefers the responder and otherwise opens a
 * QMessageBox; RunModal chooses in the same way between the modal runner and the dialog's own
 * exec. Both replacements are kept in function-local statics, so a setter affects only the prompts
 * that come after it.
 */
#include "Prompts.h"

#include <QCoreApplication>
#include <QDialog>
#include <QMessageBox>

namespace Prompts {

namespace {

Responder &responder()
{
    static Responder r;
    return r;
}

ModalRunner &modalRunner()
{
    static ModalRunner r;
    return r;
}

QMessageBox::Icon boxIcon(Icon icon)
{
    switch (icon) {
    case Icon::Warning: return QMessageBox::Warning;
    case Icon::Information: return QMessageBox::Information;
    case Icon::Question: return QMessageBox::Question;
    }
    return QMessageBox::NoIcon;
}

bool present(QWidget *parent, const Box &box)
{
    if (responder())
        return responder()(box);
    QMessageBox mb(boxIcon(box.icon), QCoreApplication::applicationName(), box.text,
                   box.isQuestion ? (QMessageBox::Yes | QMessageBox::No) : QMessageBox::Ok, parent);
    if (box.isQuestion)
        mb.setDefaultButton(box.defaultYes ? QMessageBox::Yes : QMessageBox::No);
    // Only Yes gives true, so an OK-only box ends in false, a result Show ignores.
    return mb.exec() == QMessageBox::Yes;
}

} // namespace

void Show(QWidget *parent, const QString &text, Icon icon)
{
    present(parent, Box{text, icon, false, false});
}

bool Ask(QWidget *parent, const QString &text, Icon icon, bool defaultYes)
{
    return present(parent, Box{text, icon, true, defaultYes});
}

int RunModal(QDialog *dialog)
{
    if (modalRunner())
        return modalRunner()(dialog);
    return dialog->exec();
}

void SetResponder(Responder r) { responder() = std::move(r); }
void SetModalRunner(ModalRunner r) { modalRunner() = std::move(r); }

} // namespace Prompts
