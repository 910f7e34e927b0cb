// What the mail list and a new-mail notice show of a mail, taken from its
// header block (the answer to TOP n 0): the sender, the subject and the date.
//
// Folded lines are joined (RFC 5322, 2.2.3) and encoded-words decoded
// (RFC 2047) through GMime into full Unicode, so an emoji of a UTF-8 subject
// survives; a value in raw ISO-2022-JP, Shift_JIS or EUC-JP is recognised as
// received text always is. The sender is the display name of From:, or its
// address when it has none. Each value is cut to MaxFieldChars; the block is
// read up to its first empty line or MaxHeaderBytes. Pure and linear.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QString>

struct HeaderSummary {
    static constexpr qsizetype MaxFieldChars = 512;
    static constexpr qsizetype MaxHeaderBytes = qsizetype(256) << 10;

    QString sender;
    QString subject;
    QString date;       // the Date: value as written
    QDateTime instant;  // that date, when it reads as one (ParseMailDate); invalid otherwise
    bool operator==(const HeaderSummary &) const = default;
};

HeaderSummary SummariseHeader(QByteArrayView headerBlock);
// One header value, unfolded, decoded and cut as above.
QString DecodeHeaderValue(QByteArrayView raw);
