// The unique-id listing of UIDL (RFC 1939, 7): message number to unique id.
//
// Each line is a message number, a blank and the mail's unique id: 1 to 70
// printable characters (0x21 to 0x7E). Lines come as the multi-line answer's
// data pieces (byte-stuffing already undone, line ends kept) in pieces of any
// size; a line not yet ended is held back until its end comes. A line that
// breaks the rules (no number, a number out of range, an id too long or with
// a character outside the range, a number or an id listed before) is skipped
// and counted; a listing of more than MaxMails mails keeps the first MaxMails.
// Linear in its input, and never holds more than one short line back. Pure:
// no socket, no window.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>

#include <vector>

class UidlListing {
public:
    static constexpr qsizetype MaxUidLength = 70;
    // As many mails as the mail list takes from a LIST listing.
    static constexpr int MaxMails = 1 << 20;
    // "4294967295 " and 70 characters with CR LF and a few blanks to spare.
    static constexpr qsizetype MaxLine = 96;

    struct Entry {
        quint32 number;
        QByteArray uid;
        bool operator==(const Entry &) const = default;
    };

    void Add(QByteArrayView bytes);
    // The entries in the order listed.
    const std::vector<Entry> &Entries() const { return entries_; }
    // The unique id of a message number; empty when it was not listed.
    QByteArray UidOf(quint32 number) const;
    // Lines skipped because they broke the rules, or were past MaxMails.
    int Rejected() const { return rejected_; }
    void Clear();

    // 1 to 70 characters from 0x21 to 0x7E.
    static bool IsValidUid(QByteArrayView uid);

private:
    void line(QByteArrayView text);

    std::vector<Entry> entries_;
    QHash<quint32, qsizetype> byNumber_;
    QHash<QByteArray, qsizetype> byUid_;
    QByteArray held_;           // the start of a line whose end has not come
    bool skipping_ = false;     // the held line grew past MaxLine: dropped to its end
    int rejected_ = 0;
};
