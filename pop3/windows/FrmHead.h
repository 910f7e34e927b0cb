// The header-condition dialog of the check pass: the value a header line must
// contain, and the mark for the mails that do. It has no close box; OK closes it.
#pragma once

#include "FixedWindow.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

class FrmHead : public FixedWindow {
    Q_OBJECT
public:
    explicit FrmHead(QWidget *parent = nullptr);

    QLabel *LblMongon[3];
    QLineEdit *EdtAtai;  // the value
    QPushButton *BtnOK;
    QLineEdit *EdtMark;

    // What OK took from the boxes, trimmed.
    QString Value;
    QString Mark;

protected:
    void CancelAction() override {}  // no cancel: only OK closes the dialog

private:
    void BtnOK_Click();
};
