/*
 * Lays out a small fixed dialog with a value box and a mark box, and on OK keeps both texts in
 * Value and Mark. The first two labels get no text here, only the third does.
 */
#include "FrmHead.h"

FrmHead::FrmHead(QWidget *parent) : FixedWindow(parent, false)
{
    setObjectName(QStringLiteral("FrmHead"));
    setWindowTitle(QStringLiteral("ﾍｯﾀﾞ設定"));
    // With the title bar's close button gone, OK is the only button the dialog offers for leaving
    // it.
    setWindowFlag(Qt::WindowCloseButtonHint, false);
    const QFont mincho = MinchoFont(10.8);
    for (int i = 0; i < 3; ++i) {
        LblMongon[i] = new QLabel(this);
        LblMongon[i]->setObjectName(QStringLiteral("LblMongon%1").arg(i));
        LblMongon[i]->setFont(mincho);
    }
    LblMongon[0]->setAlignment(Qt::AlignCenter);
    Place(LblMongon[0], 60, 60, 6192, 432);
    EdtAtai = new QLineEdit(this);
    EdtAtai->setObjectName(QStringLiteral("EdtAtai"));
    EdtAtai->setFont(mincho);
    Place(EdtAtai, 60, 600, 6192, 492);
    SelectAllOnFocus(EdtAtai);
    LblMongon[1]->setAlignment(Qt::AlignCenter);
    Place(LblMongon[1], 60, 1200, 6192, 432);
    BtnOK = new QPushButton(QStringLiteral("&OK"), this);
    BtnOK->setObjectName(QStringLiteral("BtnOK"));
    BtnOK->setFont(mincho);
    // Enter in either box then works as OK.
    BtnOK->setDefault(true);
    Place(BtnOK, 0, 1740, 2232, 492);
    LblMongon[2]->setText(QStringLiteral("マーク"));
    Place(LblMongon[2], 3900, 1860, 672, 312);
    EdtMark = new QLineEdit(QStringLiteral("*"), this);
    EdtMark->setObjectName(QStringLiteral("EdtMark"));
    Place(EdtMark, 4680, 1860, 1572, 312);
    SelectAllOnFocus(EdtMark);
    connect(BtnOK, &QPushButton::clicked, this, &FrmHead::BtnOK_Click);
    SetFixedTwips(6288, 2292);
    CentreOnScreen();
}

void FrmHead::BtnOK_Click()
{
    // Both results are set before accept() ends the dialog, so they are ready when it returns. A
    // box of blanks gives an empty text, also for the mark, which starts as "*".
    Value = EdtAtai->text().trimmed();
    Mark = EdtMark->text().trimmed();
    accept();
}
