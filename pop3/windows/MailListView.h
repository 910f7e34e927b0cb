// The mail list LstMail: a table view over MailListModel, so that a mailbox of
// a million mails lists at once and scrolls without a widget item per line.
//
// The procedures speak of lines: line 0 is the heading, line i the i-th line of
// the listing, whatever order the view shows them in. Selection and the current
// line are the user's, in the view, given as lines.
#pragma once

#include "MailListModel.h"

#include <QTableView>

class MailListView : public QTableView {
    Q_OBJECT
public:
    explicit MailListView(QWidget *parent = nullptr);

    int count() const { return model_->Count(); }
    QString LineText(int line) const { return model_->LineText(line); }
    // Replaces the text of a line; the selection stays where it was.
    void SetLineText(int line, const QString &text) { model_->SetLineText(line, text); }
    void addItem(const QString &line) { model_->AppendLines({QStringView(line)}); }
    void addItems(const QStringList &lines);
    void AppendLines(const QList<QStringView> &lines) { model_->AppendLines(lines); }
    void clear() { model_->Clear(); }

    // Makes `line` the current line, selected alone and scrolled into view; -1 clears both.
    void setCurrentRow(int line);
    // The current line (the one with the focus frame), or -1.
    int currentRow() const;
    // The selected line, or -1 when none is.
    int SelectedRow() const;
    // Where `line` is drawn, in viewport coordinates.
    QRect visualRowRect(int line) const;

    MailListModel *Model() const { return model_; }
    // What a click on the heading of `column` does: sorts by it (-1: the server's order).
    void SortBy(int column, Qt::SortOrder order);

signals:
    void currentRowChanged(int line);
    // A double-click on a line.
    void lineDoubleClicked(int line);

protected:
    void changeEvent(QEvent *event) override;

private:
    void setColumnWidths();

    MailListModel *model_;
    Qt::SortOrder sortOrder_ = Qt::AscendingOrder;
};
