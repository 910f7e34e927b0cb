// The mail list's rows for the view: the line texts of MailRows, one row each,
// in the order they came (the heading first).
#pragma once

#include "MailRows.h"

#include <QAbstractTableModel>
#include <QStringList>

class MailListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;

    // Rows of the store ("lines") and rows of the view are the same here; the
    // view asks through these so that an order of its own can come between.
    int LineOfRow(int row) const { return row; }
    int RowOfLine(int line) const { return line; }

    int Count() const { return rows_.Count(); }
    QString LineText(int line) const { return rows_.Text(line); }
    void SetLineText(int line, const QString &text);
    void AppendLines(const QList<QStringView> &lines);
    void Clear();
    const MailRows &Rows() const { return rows_; }

private:
    MailRows rows_;
};
