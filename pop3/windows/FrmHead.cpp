/*
 * Lays out a small fixed dialog with two edit boxes and hands their contents over through Value
 * and Mark. The first two captions start empty, and the mark box starts with an asterisk.
 */
#include "FrmHead.h"

#include "Controls.h"
#include "Trim.h"

FrmHead::FrmHead(QWidget *parent) : FixedWindow(parent, false)
{
    setObjectName(QStringLiteral("FrmHead"));
    setWindowTitle(QStringLiteral("ﾍｯﾀﾞ設定"));
    // Goes with the empty CancelAction: without the close button, accept() in BtnOK_Click is the
    // way out.
    setWindowFlag(Qt::WindowCloseButtonHint, false);
    using namespace Controls;
    const QFont mincho = MinchoFont(10.8);
    LblMongon[0] = Label(this, QStringLiteral("LblMongon0"), QString(), {60, 60, 6192, 432}, mincho);
    LblMongon[0]->setAlignment(Qt::AlignCenter);
    EdtAtai = LineBox(this, QStringLiteral("EdtAtai"), {60, 600, 6192, 492}, mincho);
    LblMongon[1] = Label(this, QStringLiteral("LblMongon1"), QString(), {60, 1200, 6192, 432}, mincho);
    LblMongon[1]->setAlignment(Qt::AlignCenter);
    BtnOK = Button(this, QStringLiteral("BtnOK"), QStringLiteral("&OK"), {0, 1740, 2232, 492}, mincho);
    BtnOK->setDefault(true);
    LblMongon[2] = Label(this, QStringLiteral("LblMongon2"), QStringLiteral("マーク"), {3900, 1860, 672, 312}, mincho);
    EdtMark = LineBox(this, QStringLiteral("EdtMark"), {4680, 1860, 1572, 312});
    EdtMark->setText(QStringLiteral("*"));
    connect(BtnOK, &QPushButton::clicked, this, &FrmHead::BtnOK_Click);
    SetFixedTwips(6288, 2292);
    CentreOnScreen();
}

void FrmHead::BtnOK_Click()
{
    // Stored before accept() ends the dialog, so the opener finds both ready. Blank boxes are not
    // refused; they give empty strings.
    Value = TrimSpaces(EdtAtai->text());
    Mark = TrimSpaces(EdtMark->text());
    accept();
}
