#include "MailListModel.h"

#include <QLocale>

int MailListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : rows_.Count();
}

int MailListModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant MailListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rows_.Count())
        return {};
    if (role == Qt::TextAlignmentRole && index.column() == ColumnNumber)
        return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
    if (role != Qt::DisplayRole && role != Qt::AccessibleTextRole && role != Qt::ToolTipRole)
        return {};
    const int line = LineOfRow(index.row());
    if (index.column() <= ColumnSize) {
        // The line text, read as it always was: the number, and the size with the marks.
        const QString text = rows_.Text(line);
        if (role == Qt::ToolTipRole)
            return text;
        const qsizetype blank = text.indexOf(u' ');
        if (index.column() == ColumnNumber)
            return blank < 0 ? text : text.left(blank);
        return blank < 0 ? QString() : text.mid(blank + 1);
    }
    const MailSummary *summary = Summary(line);
    if (!summary)
        return {};
    switch (index.column()) {
    case ColumnSender:
        return summary->sender;
    case ColumnSubject:
        return summary->subject;
    default:
        return role == Qt::ToolTipRole ? QLocale::system().toString(summary->date.toLocalTime(), QLocale::LongFormat)
                                       : ShortDateText(summary->date, QDateTime::currentDateTime());
    }
}

QVariant MailListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    static const char16_t *const titles[] = {u"番号", u"ｻｲｽﾞ", u"差出人", u"件名", u"日付"};
    return section >= 0 && section < ColumnCount ? QString::fromUtf16(titles[section]) : QString();
}

void MailListModel::ForgetAskedHeaders()
{
    for (int line = 0; line < rows_.Count(); ++line)
        if (HeaderStateOf(line) == HeaderAsked)
            SetHeaderState(line, HeaderNone);
}

void MailListModel::SetSummary(int line, MailSummary summary)
{
    SetHeaderState(line, HeaderDone);
    summaries_.insert(line, std::move(summary));
    const int row = RowOfLine(line);
    emit dataChanged(index(row, ColumnSender), index(row, ColumnDate));
}

const MailSummary *MailListModel::Summary(int line) const
{
    const auto found = summaries_.constFind(line);
    return found == summaries_.constEnd() ? nullptr : &*found;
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
    summaries_.clear();
    endResetModel();
}
