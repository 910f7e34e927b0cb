#include "MailListModel.h"

#include <QCollator>
#include <QFont>
#include <QLocale>

#include <algorithm>
#include <limits>
#include <numeric>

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
    if (role == Qt::FontRole) {
        if (!IsNew(LineOfRow(index.row())))
            return {};
        QFont bold;
        bold.setBold(true);
        return bold;
    }
    if (role != Qt::DisplayRole && role != Qt::AccessibleTextRole && role != Qt::ToolTipRole)
        return {};
    const int line = LineOfRow(index.row());
    if (index.column() <= ColumnSize) {
        // The line text, read as it always was: the number, and the size with the marks.
        const QString text = rows_.Text(line);
        if (role == Qt::ToolTipRole)
            return text;
        // Split at the first blank only: "3 1200 *" shows 3 as the number and "1200 *" as the
        // size. A line without a blank goes whole into the number column.
        const qsizetype blank = text.indexOf(u' ');
        if (index.column() == ColumnNumber)
            return blank < 0 ? text : text.left(blank);
        return blank < 0 ? QString() : text.mid(blank + 1);
    }
    if (index.column() == ColumnNew)
        return IsNew(line) ? u"新"_qs : QString();
    const MailSummary *summary = Summary(line);
    // No header has been taken for this line yet, so its sender, subject and date cells stay
    // empty.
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
    static const char16_t *const titles[] = {u"番号", u"ｻｲｽﾞ", u"差出人", u"件名", u"日付", u"新"};
    return section >= 0 && section < ColumnCount ? QString::fromUtf16(titles[section]) : QString();
}

// Lines still waiting when a header pass ends become askable again; those marked HeaderDone,
// refused ones included, are left alone.
void MailListModel::ForgetAskedHeaders()
{
    for (int line = 0; line < rows_.Count(); ++line)
        if (HeaderStateOf(line) == HeaderAsked)
            SetHeaderState(line, HeaderNone);
}

// HeaderDone keeps later passes from asking for the line again. A sorted list is not re-sorted
// here: the row stays where it is until the next SortBy().
void MailListModel::SetSummary(int line, MailSummary summary)
{
    SetHeaderState(line, HeaderDone);
    summaries_.insert(line, std::move(summary));
    const int row = RowOfLine(line);
    emit dataChanged(index(row, ColumnSender), index(row, ColumnDate));
}

void MailListModel::SetNew(int line, bool isNew)
{
    // Only the NewFlag bit changes; the arithmetic yields an int, hence the cast back.
    rows_.SetFlags(line, quint16(isNew ? rows_.Flags(line) | NewFlag : rows_.Flags(line) & ~NewFlag));
    const int row = RowOfLine(line);
    emit dataChanged(index(row, 0), index(row, columnCount() - 1));
}

void MailListModel::TakeKnown(std::vector<Known> known)
{
    if (known.empty())
        return;
    for (Known &k : known) {
        if (k.line <= 0 || k.line >= rows_.Count())
            continue;
        const quint16 flags = rows_.Flags(k.line);
        rows_.SetFlags(k.line, quint16(k.isNew ? flags | NewFlag : flags & ~NewFlag));
        // A mail known without a header keeps its header state, so the header pass still asks for
        // it.
        if (k.summary) {
            SetHeaderState(k.line, HeaderDone);
            summaries_.insert(k.line, std::move(*k.summary));
        }
    }
    // One signal for the whole table instead of one for each mail.
    emit dataChanged(index(0, 0), index(rows_.Count() - 1, columnCount() - 1));
}

// The pointer leads into the hash and holds only until summaries_ is next changed; null means no
// summary.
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
    // Qt needs a last row not below the first: with 5 rows present, no lines would announce rows 5
    // to 4.
    if (lines.isEmpty())
        return;
    const int first = rows_.Count();
    beginInsertRows(QModelIndex(), first, first + int(lines.size()) - 1);
    for (QStringView line : lines) {
        if (!order_.empty()) {  // sorted: new lines come last, until the next sort
            order_.push_back(quint32(rows_.Count()));
            position_.push_back(quint32(rows_.Count()));
        }
        rows_.Append(line);
    }
    endInsertRows();
}

void MailListModel::Clear()
{
    beginResetModel();
    rows_.Clear();
    summaries_.clear();
    // Swapping with an empty vector also frees the memory, which clear() would keep. Empty is also
    // what marks the list as unsorted.
    std::vector<quint32>().swap(order_);
    std::vector<quint32>().swap(position_);
    sortColumn_ = -1;
    endResetModel();
}

// Sorts the rows without touching the stored lines; a negative column brings back the listing
// order.
void MailListModel::SortBy(int column, Qt::SortOrder order)
{
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // Asked for after the signal above, because views may create persistent indexes while handling
    // it. Their lines are noted now, as the old rows mean nothing once order_ changes.
    const QModelIndexList before = persistentIndexList();
    std::vector<int> lines;
    lines.reserve(size_t(before.size()));
    for (const QModelIndex &index : before)
        lines.push_back(LineOfRow(index.row()));

    const size_t count = size_t(rows_.Count());
    // An empty list counts as unsorted; the sort below starts at begin() + 1, which needs at least
    // the heading.
    sortColumn_ = column < 0 || count == 0 ? -1 : column;
    if (sortColumn_ < 0) {
        std::vector<quint32>().swap(order_);
        std::vector<quint32>().swap(position_);
    } else {
        order_.resize(count);
        // Each sort starts from listing order, so ties do not depend on the previous sort.
        std::iota(order_.begin(), order_.end(), 0u);
        const bool down = order == Qt::DescendingOrder;
        // Each comparison looks at values gathered once, not at the hash.
        const auto byKey = [&](const auto &key, const auto &less) {
            std::stable_sort(order_.begin() + 1, order_.end(), [&](quint32 a, quint32 b) {
                return down ? less(key(b), key(a)) : less(key(a), key(b));
            });
        };
        const auto numberLess = [](auto a, auto b) { return a < b; };
        if (sortColumn_ == ColumnNumber) {
            byKey([this](quint32 line) { return rows_.Number(int(line)); }, numberLess);
        } else if (sortColumn_ == ColumnSize) {
            byKey([this](quint32 line) { return rows_.Size(int(line)); }, numberLess);
        } else if (sortColumn_ == ColumnNew) {  // new first
            // false sorts before true, so the key is negated to put new mails on top when
            // ascending.
            byKey([this](quint32 line) { return !IsNew(int(line)); }, numberLess);
        } else if (sortColumn_ == ColumnDate) {
            // Mails without a valid date keep the smallest value: first when ascending, last when
            // descending.
            std::vector<qint64> instants(count, std::numeric_limits<qint64>::min());
            for (auto it = summaries_.cbegin(); it != summaries_.cend(); ++it)
                if (size_t(it.key()) < count && it->date.isValid())
                    instants[size_t(it.key())] = it->date.toMSecsSinceEpoch();
            byKey([&](quint32 line) { return instants[line]; }, numberLess);
        } else {
            static const QString none;
            // Pointers spare copying the strings and stay good because summaries_ does not change
            // during the sort; lines without a summary point to the empty text.
            std::vector<const QString *> texts(count, &none);
            for (auto it = summaries_.cbegin(); it != summaries_.cend(); ++it)
                if (size_t(it.key()) < count)
                    texts[size_t(it.key())] = sortColumn_ == ColumnSender ? &it->sender : &it->subject;
            QCollator collator(QLocale::system());
            byKey([&](quint32 line) { return texts[line]; },
                  [&](const QString *a, const QString *b) { return collator.compare(*a, *b) < 0; });
        }
        position_.resize(count);
        for (size_t row = 0; row < count; ++row)
            position_[order_[row]] = quint32(row);
    }

    QModelIndexList after;
    after.reserve(before.size());
    for (qsizetype i = 0; i < before.size(); ++i)
        after.append(index(RowOfLine(lines[size_t(i)]), before[i].column()));
    // Moves selection and current item along with their mails; without it they would stay on the
    // old row numbers.
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}
