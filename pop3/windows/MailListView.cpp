#include "MailListView.h"

#include <QEvent>
#include <QHeaderView>

MailListView::MailListView(QWidget *parent) : QTableView(parent), model_(new MailListModel(this))
{
    setModel(model_);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setShowGrid(false);
    setWordWrap(false);
    setTabKeyNavigation(false);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Every row is one line of one font: no row is ever measured, whatever the count.
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setMinimumSectionSize(1);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 2);
    // Widths are set, never measured from the rows; the columns scroll sideways.
    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    horizontalHeader()->setStretchLastSection(false);
    horizontalHeader()->setHighlightSections(false);
    setColumnWidths();
    // The new mark is drawn first, before the number; the columns keep their order in the model.
    horizontalHeader()->moveSection(MailListModel::ColumnNew, 0);
    // A click on a column heading sorts by it, a second click the other way.
    horizontalHeader()->setSectionsClickable(true);
    horizontalHeader()->setSortIndicatorShown(true);
    horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int column) {
        const Qt::SortOrder order = model_->SortColumn() == column && sortOrder_ == Qt::AscendingOrder
                                        ? Qt::DescendingOrder
                                        : Qt::AscendingOrder;
        SortBy(column, order);
    });
    connect(model_, &QAbstractItemModel::modelReset, this,
            [this] { horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder); });
    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &current) { emit currentRowChanged(current.isValid() ? model_->LineOfRow(current.row()) : -1); });
    connect(this, &QAbstractItemView::doubleClicked, this,
            [this](const QModelIndex &index) { emit lineDoubleClicked(model_->LineOfRow(index.row())); });
}

void MailListView::changeEvent(QEvent *event)
{
    QTableView::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 2);
        setColumnWidths();
    }
}

void MailListView::setColumnWidths()
{
    const QFontMetrics m = fontMetrics();
    const int pad = m.averageCharWidth() * 2;
    setColumnWidth(MailListModel::ColumnNumber,
                   std::max(m.horizontalAdvance(u"10000000"_qs), m.horizontalAdvance(u"ﾒｲﾙ一覧"_qs)) + pad);
    setColumnWidth(MailListModel::ColumnSize, m.horizontalAdvance(u"100000000 *"_qs) + pad);
    setColumnWidth(MailListModel::ColumnSender, m.averageCharWidth() * 20);
    setColumnWidth(MailListModel::ColumnSubject, m.averageCharWidth() * 48);
    setColumnWidth(MailListModel::ColumnDate, m.horizontalAdvance(u"2027/12/31 23:59"_qs) + pad);
    setColumnWidth(MailListModel::ColumnNew, m.horizontalAdvance(u"新"_qs) + pad);
}

void MailListView::addItems(const QStringList &lines)
{
    QList<QStringView> views;
    views.reserve(lines.size());
    for (const QString &line : lines)
        views.append(line);
    model_->AppendLines(views);
}

void MailListView::setCurrentRow(int line)
{
    if (line < 0 || line >= count()) {
        selectionModel()->clear();
        return;
    }
    const QModelIndex index = model_->index(model_->RowOfLine(line), 0);
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    scrollTo(index);
}

int MailListView::currentRow() const
{
    const QModelIndex current = currentIndex();
    return current.isValid() ? model_->LineOfRow(current.row()) : -1;
}

int MailListView::SelectedRow() const
{
    const QModelIndexList rows = selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : model_->LineOfRow(rows.first().row());
}

QRect MailListView::visualRowRect(int line) const
{
    // The row's visible part: its one column is wider than the view.
    return visualRect(model_->index(model_->RowOfLine(line), 0)).intersected(viewport()->rect());
}

void MailListView::SortBy(int column, Qt::SortOrder order)
{
    sortOrder_ = order;
    model_->SortBy(column, order);
    horizontalHeader()->setSortIndicator(model_->SortColumn(), order);
    if (currentIndex().isValid())
        scrollTo(currentIndex());
}
