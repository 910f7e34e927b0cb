// The lines of the mail list, compact enough for a mailbox of millions of mails.
//
// A listing line in its usual form, the message number and the size in
// decimal without leading zeros and one blank between ("12 4512"), is held as
// the two numbers and written out again when asked for; any other line (the
// heading, a line the server wrote otherwise, a line with marks appended) keeps
// its text in one shared buffer. So a plain mail costs 16 bytes and a marked
// one its text besides. Pure: no window.
#pragma once

#include <QString>
#include <QStringView>

#include <cstdint>
#include <vector>

class MailRows {
public:
    int Count() const { return int(rows_.size()); }
    // The line's text, exactly as it was appended or last set.
    QString Text(int row) const;
    void Append(QStringView line);
    void SetText(int row, QStringView text);
    void Clear();
    void Reserve(int rows) { rows_.reserve(size_t(rows)); }

    // The first two blank-separated fields of the line as numbers, 0 when they
    // are not decimal numbers: what the list sorts by.
    quint32 Number(int row) const { return rows_[size_t(row)].number; }
    quint64 Size(int row) const { return rows_[size_t(row)].size; }

    // Bits a pass records of the mail, kept through SetText (the header pass's state, for one).
    quint16 Flags(int row) const { return quint16(rows_[size_t(row)].flags); }
    void SetFlags(int row, quint16 flags) { rows_[size_t(row)].flags = flags; }

    // Bytes the store holds on the heap.
    qsizetype Bytes() const;

    // Parses the "n size" form: true, with both numbers, when `line` is
    // exactly that form, so that Text() can write it out again unchanged.
    static bool ParsePlain(QStringView line, quint32 *number, quint64 *size);

private:
    static constexpr quint32 Plain = UINT32_MAX;
    static constexpr quint64 MaxSize = (quint64(1) << 48) - 1;
    struct Row {
        quint32 number;
        quint32 text;      // index into spans_, or Plain
        quint64 size : 48;
        quint64 flags : 16;  // room for what a later pass records of the mail
    };
    struct Span {
        qsizetype offset;
        qsizetype length;
    };
    // The row for `line`; a text that is not plain goes into span `textIndex`
    // (a new one when that is Plain).
    Row parse(QStringView line, quint32 textIndex);
    void compact();

    std::vector<Row> rows_;
    std::vector<Span> spans_;
    QString texts_;          // the texts of the lines that are not plain, one after another
    qsizetype unused_ = 0;   // characters of texts_ that no line uses any more
};
