/*
 * Builds the password dialog from top to bottom and leaves the answer in its widgets. The buttons
 * only end the dialog with a result code; the caller reads EdtPass and ChkRemember afterwards,
 * while the dialog still exists.
 */
#include "PasswordDialog.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

PasswordDialog::PasswordDialog(QWidget *parent, const QString &text, bool canRemember, const QString &whyNotRemember)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("PasswordDialog"));
    setWindowTitle(QStringLiteral("パスワード"));
    auto *layout = new QVBoxLayout(this);
    LblMongon = new QLabel(text, this);
    LblMongon->setWordWrap(true);
    layout->addWidget(LblMongon);
    EdtPass = new QLineEdit(this);
    EdtPass->setObjectName(QStringLiteral("EdtPass"));
    EdtPass->setEchoMode(QLineEdit::Password);
    layout->addWidget(EdtPass);
    ChkRemember = new QCheckBox(QStringLiteral("パスワードを保管する (次回から聞きません)"), this);
    ChkRemember->setObjectName(QStringLiteral("ChkRemember"));
    // The box starts unticked, so remembering takes a deliberate choice by the user.
    ChkRemember->setEnabled(canRemember);
    layout->addWidget(ChkRemember);
    // Hidden when there is no reason to show, so the layout gives it no room.
    LblRemember = new QLabel(canRemember ? QString() : whyNotRemember, this);
    LblRemember->setVisible(!canRemember);
    layout->addWidget(LblRemember);
    auto *buttons = new QHBoxLayout;
    BtnOK = new QPushButton(QStringLiteral("OK"), this);
    // Enter in the password box presses the default button and so accepts the dialog.
    BtnOK->setDefault(true);
    BtnCancel = new QPushButton(QStringLiteral("キャンセル"), this);
    buttons->addWidget(BtnOK);
    buttons->addWidget(BtnCancel);
    layout->addLayout(buttons);
    connect(BtnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
}
