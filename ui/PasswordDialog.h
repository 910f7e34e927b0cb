// The modal password dialog: a masked box, and the choice to remember the
// password in the desktop's secret store (disabled, with its reason, where no
// store runs). Shown through Prompts::AskPassword.
#pragma once

#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

class PasswordDialog : public QDialog {
    Q_OBJECT
public:
    PasswordDialog(QWidget *parent, const QString &text, bool canRemember, const QString &whyNotRemember);

    QLabel *LblMongon;
    QLineEdit *EdtPass;
    QCheckBox *ChkRemember;
    QLabel *LblRemember;  // why remembering is not offered
    QPushButton *BtnOK;
    QPushButton *BtnCancel;
};
