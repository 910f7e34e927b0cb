/*
 * Decides who answers a prompt: a hook set by the program, the environment, or the user at a real
 * dialog. Message boxes, password questions and save dialogs try them in that order, Show and Ask
 * both by way of present. RunModal knows only its hook, so it runs the dialog even when the
 * environment variable is set. The hooks are shared by the whole process and stay until a setter
 * replaces them.
 */
#include "Prompts.h"

#include "PasswordDialog.h"

#include <QCoreApplication>
#include <QDialog>
#include <QFileDialog>
#include <QMessageBox>

#include <cstdio>

namespace Prompts {

namespace {

// A static inside a function is built at first use, so a setter works however early it is called.
// An empty function tests as false, which stands for no hook.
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

PasswordResponder &passwordResponder()
{
    static PasswordResponder r;
    return r;
}

SaveFileChooser &saveFileChooser()
{
    static SaveFileChooser c;
    return c;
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

// OMBRIX_PROMPT_ANSWERS="yes,no,...": the questions of a program run by a test
// are answered in that order without a person (Yes when none is left), every
// box is written to standard error and no box is shown.
bool scriptedAnswer(const Box &box)
{
    // Read from the environment once, at the first box; later calls go on with what is left of the
    // list. Empty parts are dropped, so "yes,,no" holds two answers.
    static QStringList answers = qEnvironmentVariable("OMBRIX_PROMPT_ANSWERS").split(u',', Qt::SkipEmptyParts);
    bool answer = true;
    // Only "no" means No, whatever its case or surrounding spaces; "n" counts as Yes. An OK box
    // takes nothing from the list.
    if (box.isQuestion && !answers.isEmpty())
        answer = answers.takeFirst().trimmed().compare(QStringLiteral("no"), Qt::CaseInsensitive) != 0;
    std::fprintf(stderr, "prompt: %s -> %s\n", box.text.toUtf8().constData(),
                 box.isQuestion ? (answer ? "yes" : "no") : "ok");
    return answer;
}

bool present(QWidget *parent, const Box &box)
{
    if (responder())
        return responder()(box);
    // Being set is enough: with an empty value every question is answered Yes.
    if (qEnvironmentVariableIsSet("OMBRIX_PROMPT_ANSWERS"))
        return scriptedAnswer(box);
    QMessageBox mb(boxIcon(box.icon), QCoreApplication::applicationName(), box.text,
                   box.isQuestion ? (QMessageBox::Yes | QMessageBox::No) : QMessageBox::Ok, parent);
    if (box.isQuestion)
        mb.setDefaultButton(box.defaultYes ? QMessageBox::Yes : QMessageBox::No);
    // Esc on a question counts as No, the button with the No role. An OK box gives false, which
    // Show ignores.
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

PasswordAnswer AskPassword(QWidget *parent, const PasswordRequest &request)
{
    if (passwordResponder())
        return passwordResponder()(request);
    if (qEnvironmentVariableIsSet("OMBRIX_PROMPT_ANSWERS")) {
        // A password never comes through the environment.
        std::fprintf(stderr, "prompt: %s -> cancelled\n", request.text.toUtf8().constData());
        // The default answer has given = false, so the caller sees a cancelled dialog.
        return {};
    }
    PasswordDialog dialog(parent, request.text, request.canRemember, request.whyNotRemember);
    PasswordAnswer answer;
    answer.given = dialog.exec() == QDialog::Accepted;
    // After a cancel the password stays empty, even if something was typed.
    if (answer.given) {
        answer.password = dialog.EdtPass->text();
        answer.remember = request.canRemember && dialog.ChkRemember->isChecked();
    }
    return answer;
}

int RunModal(QDialog *dialog)
{
    // The hook receives the dialog itself, so it can fill in or inspect its widgets before
    // returning a result code.
    if (modalRunner())
        return modalRunner()(dialog);
    return dialog->exec();
}

QString ChooseSaveFile(QWidget *parent, const QString &title, const QString &suggestedPath)
{
    // The hook sees only the suggested path, not the parent or the title.
    if (saveFileChooser())
        return saveFileChooser()(suggestedPath);
    if (qEnvironmentVariableIsSet("OMBRIX_PROMPT_ANSWERS")) {
        std::fprintf(stderr, "save dialog: %s -> cancel\n", suggestedPath.toUtf8().constData());
        return QString();
    }
    return QFileDialog::getSaveFileName(parent, title, suggestedPath, QString(), nullptr,
                                        QFileDialog::DontConfirmOverwrite);
}

void SetResponder(Responder r) { responder() = std::move(r); }
void SetModalRunner(ModalRunner r) { modalRunner() = std::move(r); }
void SetPasswordResponder(PasswordResponder r) { passwordResponder() = std::move(r); }
void SetSaveFileChooser(SaveFileChooser c) { saveFileChooser() = std::move(c); }

} // namespace Prompts
