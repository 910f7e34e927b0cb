// Message boxes and modal dialogs, through one seam that tests can answer
// without a person. Every box carries the program's name as its title. A
// program that a test runs as a process of its own is answered through the
// environment instead: OMBRIX_PROMPT_ANSWERS="yes,no,..." (see Prompts.cpp).
#pragma once

#include <QString>

#include <functional>

class QDialog;
class QWidget;

namespace Prompts {

enum class Icon { Warning, Information, Question };

struct Box {
    QString text;
    Icon icon = Icon::Warning;
    bool isQuestion = false;  // Yes/No rather than OK
    bool defaultYes = false;  // the default button of a question
};

// A password asked in a masked dialog, with the choice to remember it.
struct PasswordRequest {
    QString text;            // what the password is for
    bool canRemember = false;
    QString whyNotRemember;  // shown when remembering is not offered
};
struct PasswordAnswer {
    bool given = false;      // false: cancelled
    QString password;
    bool remember = false;
};

// An OK box.
void Show(QWidget *parent, const QString &text, Icon icon);
// A Yes/No box; true for Yes.
bool Ask(QWidget *parent, const QString &text, Icon icon, bool defaultYes);
// Asks for a password; a program answered through the environment gets none.
PasswordAnswer AskPassword(QWidget *parent, const PasswordRequest &request);
// Shows a dialog modally and returns its result code.
int RunModal(QDialog *dialog);
// A save dialog that starts at `suggestedPath`; the chosen path, or empty when
// cancelled. It never asks about overwriting: the caller does.
QString ChooseSaveFile(QWidget *parent, const QString &title, const QString &suggestedPath);

// Test hooks. A responder answers every box (its result is the Yes/No answer);
// a modal runner takes the place of QDialog::exec. Pass nullptr to restore.
using Responder = std::function<bool(const Box &)>;
using ModalRunner = std::function<int(QDialog *)>;
// Answers a save dialog: gets the suggested path, returns the chosen one.
using SaveFileChooser = std::function<QString(const QString &suggestedPath)>;
void SetResponder(Responder responder);
void SetModalRunner(ModalRunner runner);
using PasswordResponder = std::function<PasswordAnswer(const PasswordRequest &)>;
void SetPasswordResponder(PasswordResponder responder);
void SetSaveFileChooser(SaveFileChooser chooser);

} // namespace Prompts
