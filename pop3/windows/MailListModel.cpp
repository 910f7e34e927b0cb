#include "MailListModel.h"

int MailListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : rows_.Count();
}

int MailListModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 1;
}

QVariant MailListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rows_.Count())
        return {};
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
        return rows_.Text(LineOfRow(index.row()));
    return {};
}

void MailListModel::SetLineText(int line, const QString &text)
{
    rows_.SetText(line, text);
    const int row = RowOfLine(line);
    emit dataChanged(index(row, 0), index(row, columnCount() - 1));
}

void MailListModel::AppendLines(const QList<QStringView> &lines)
{
    if (lines.isEmpty())
        return;
    const int first = rows_.Count();
    beginInsertRows(QModelIndex(), first, first + int(lines.size()) - 1);
    for (QStringView line : lines)
        rows_.Append(line);
    endInsertRows();
}

void MailListModel::Clear()
{
    beginResetModel();
    rows_.Clear();
    endResetModel();
}
