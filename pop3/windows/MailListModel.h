// The mail list's rows for the view: the line texts of MailRows, one row each
// (the heading first), and beside them what the header pass found of each mail.
//
// The line text (number, size and the marks of the passes) is what the
// procedures read and write; the view shows it in two columns, the number and
// the rest. Sender, subject and date are columns of their own, never part of
// the line text.
//
// The rows may be shown sorted by a column; the lines keep their numbers
// (line i is still the i-th line of the listing, with the server's message
// number in its text), and the heading stays the first row.
#pragma once

#include "MailRows.h"
#include "MailSummary.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QStringList>

#include <optional>
#include <vector>

class MailListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { ColumnNumber, ColumnSize, ColumnSender, ColumnSubject, ColumnDate, ColumnNew, ColumnCount };

    using QAbstractTableModel::QAbstractTableModel;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // The line a row of the view shows, and the row that shows a line.
    int LineOfRow(int row) const { return order_.empty() ? row : int(order_[size_t(row)]); }
    int RowOfLine(int line) const { return position_.empty() ? line : int(position_[size_t(line)]); }

    // Sorts the rows by a column (-1: the server's order). Number and size as
    // numbers, the date by the instant, text by the desktop's collation; equal
    // rows, and rows without a value, stay in the server's order. The rows
    // the view holds (selection, current row) follow their lines.
    void SortBy(int column, Qt::SortOrder order);
    int SortColumn() const { return sortColumn_; }

    int Count() const { return rows_.Count(); }
    QString LineText(int line) const { return rows_.Text(line); }
    void SetLineText(int line, const QString &text);
    void AppendLines(const QList<QStringView> &lines);
    void Clear();
    const MailRows &Rows() const { return rows_; }

    // The header pass's state of a line.
    enum HeaderState : quint16 { HeaderNone = 0, HeaderAsked = 1, HeaderDone = 2 };
    HeaderState HeaderStateOf(int line) const { return HeaderState(rows_.Flags(line) & 3); }
    void SetHeaderState(int line, HeaderState state) { rows_.SetFlags(line, quint16((rows_.Flags(line) & ~3) | state)); }
    // Lines asked for and not answered go back to not asked.
    void ForgetAskedHeaders();
    void SetSummary(int line, MailSummary summary);
    // A mail the user has not seen in a listing before: bold, and "新" in ColumnNew.
    bool IsNew(int line) const { return rows_.Flags(line) & NewFlag; }
    void SetNew(int line, bool isNew);
    // What the mails-seen store knows of lines of a listing, in one change of the
    // view: whether each is new, and its cached header (the pass then skips it).
    struct Known {
        int line;
        bool isNew;
        std::optional<MailSummary> summary;
    };
    void TakeKnown(std::vector<Known> known);
    const MailSummary *Summary(int line) const;

private:
    static constexpr quint16 NewFlag = 4;
    MailRows rows_;
    QHash<int, MailSummary> summaries_;
    std::vector<quint32> order_;     // line of each row; empty in the server's order
    std::vector<quint32> position_;  // row of each line
    int sortColumn_ = -1;
};
