#include "MailRows.h"

namespace {

// Leading decimal digits of `text` from `at` as a number; false when there are
// none, when they have a leading zero (other than "0" itself) or when they pass `max`.
bool digits(QStringView text, qsizetype &at, quint64 max, quint64 *value)
{
    const qsizetype start = at;
    quint64 v = 0;
    while (at < text.size() && text[at] >= u'0' && text[at] <= u'9') {
        v = v * 10 + quint64(text[at].unicode() - u'0');
        if (v > max)
            return false;
        ++at;
    }
    if (at == start || (text[start] == u'0' && at - start > 1))
        return false;
    *value = v;
    return true;
}

// The first blank-separated fields as numbers, leniently: leading blanks and
// zeros are allowed, and what is not a number gives 0.
quint64 leadingNumber(QStringView text, qsizetype &at, quint64 max)
{
    while (at < text.size() && text[at] == u' ')
        ++at;
    quint64 v = 0;
    bool over = false;
    while (at < text.size() && text[at] >= u'0' && text[at] <= u'9') {
        if (!over) {
            v = v * 10 + quint64(text[at].unicode() - u'0');
            over = v > max;
        }
        ++at;
    }
    if (over || (at < text.size() && text[at] != u' '))
        return 0;
    return v;
}

} // namespace

bool MailRows::ParsePlain(QStringView line, quint32 *number, quint64 *size)
{
    qsizetype at = 0;
    quint64 n = 0, s = 0;
    if (!digits(line, at, UINT32_MAX, &n) || at >= line.size() || line[at] != u' ')
        return false;
    ++at;
    if (!digits(line, at, MaxSize, &s) || at != line.size())
        return false;
    *number = quint32(n);
    *size = s;
    return true;
}

MailRows::Row MailRows::parse(QStringView line, quint32 textIndex)
{
    quint32 number = 0;
    quint64 size = 0;
    if (ParsePlain(line, &number, &size))
        return Row{number, Plain, size, 0};
    qsizetype at = 0;
    number = quint32(leadingNumber(line, at, UINT32_MAX));
    size = leadingNumber(line, at, MaxSize);
    if (textIndex == Plain) {
        spans_.push_back(Span{});
        textIndex = quint32(spans_.size() - 1);
    }
    spans_[textIndex] = Span{texts_.size(), line.size()};
    texts_.append(line);
    return Row{number, textIndex, size, 0};
}

QString MailRows::Text(int row) const
{
    const Row &r = rows_[size_t(row)];
    if (r.text == Plain)
        return QString::number(r.number) + u' ' + QString::number(quint64(r.size));
    const Span &s = spans_[r.text];
    return texts_.sliced(s.offset, s.length);
}

void MailRows::Append(QStringView line)
{
    rows_.push_back(parse(line, Plain));
}

void MailRows::SetText(int row, QStringView text)
{
    Row &r = rows_[size_t(row)];
    const quint64 flags = r.flags;
    quint32 old = r.text;
    if (old != Plain) {
        // The old text stays in the buffer, unused, until the buffer is packed.
        unused_ += spans_[old].length;
        spans_[old].length = 0;
    }
    r = parse(text, old);
    r.flags = flags;
    if (unused_ > (qsizetype(1) << 16) && unused_ > texts_.size() / 2)
        compact();
}

void MailRows::compact()
{
    QString packed;
    packed.reserve(texts_.size() - unused_);
    for (Span &s : spans_) {
        const qsizetype at = packed.size();
        packed.append(QStringView(texts_).sliced(s.offset, s.length));
        s.offset = at;
    }
    texts_ = std::move(packed);
    unused_ = 0;
}

void MailRows::Clear()
{
    std::vector<Row>().swap(rows_);
    std::vector<Span>().swap(spans_);
    texts_ = QString();
    unused_ = 0;
}

qsizetype MailRows::Bytes() const
{
    return qsizetype(rows_.capacity() * sizeof(Row) + spans_.capacity() * sizeof(Span))
           + texts_.capacity() * qsizetype(sizeof(QChar));
}
