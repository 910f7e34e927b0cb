/*
 * Turns the pieces of a UIDL answer into a checked list of message numbers and unique ids. Add
 * joins the pieces into lines in held_ and passes each finished one to line(), which either counts
 * it as rejected or enters it in entries_ and both lookup tables.
 */
#include "UidlListing.h"

bool UidlListing::IsValidUid(QByteArrayView uid)
{
    if (uid.isEmpty() || uid.size() > MaxUidLength)
        return false;
    for (const char c : uid) {
        if (uchar(c) < 0x21 || uchar(c) > 0x7E)
            return false;
    }
    return true;
}

// "1 ab" followed by "c", CR, LF is held as "1 ab", then completed and read as mail 1 with the id
// "abc".
void UidlListing::Add(QByteArrayView bytes)
{
    while (!bytes.isEmpty()) {
        const qsizetype lf = bytes.indexOf('\n');
        const QByteArrayView part = lf < 0 ? bytes : bytes.first(lf);
        // Tested before appending, so held_ stays within MaxLine. The rest of the line is passed
        // over and counted once, at its LF.
        if (!skipping_ && held_.size() + part.size() > MaxLine) {
            skipping_ = true;  // no valid line is this long: nothing of it is kept
            held_.clear();
        }
        if (!skipping_)
            held_ += part;
        if (lf < 0)
            return;
        if (skipping_)
            ++rejected_;
        else
            line(held_);
        held_.clear();
        skipping_ = false;
        bytes = bytes.sliced(lf + 1);
    }
}

void UidlListing::line(QByteArrayView text)
{
    while (!text.isEmpty() && (text.back() == '\r' || text.back() == ' ' || text.back() == '\t'))
        text.chop(1);
    if (text.isEmpty())
        return;  // an empty line lists nothing
    qsizetype i = 0;
    quint64 number = 0;
    // Stops after 11 digits, enough to see that a number is too long and too few to overflow 64
    // bits.
    while (i < text.size() && text[i] >= '0' && text[i] <= '9' && i < 11)
        number = number * 10 + quint64(text[i++] - '0');
    const qsizetype digits = i;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    const QByteArrayView uid = text.sliced(i);
    if (digits == 0 || digits > 10 || i == digits || number == 0 || number > 0x7FFFFFFF || !IsValidUid(uid)
        || int(entries_.size()) >= MaxMails) {
        ++rejected_;
        return;
    }
    const QByteArray id = uid.toByteArray();
    // Both tables are asked before either is changed, so they and entries_ stay in step.
    if (byNumber_.contains(quint32(number)) || byUid_.contains(id)) {
        ++rejected_;  // a second line for a number, or an id that is not unique: the first one counts
        return;
    }
    byNumber_.insert(quint32(number), qsizetype(entries_.size()));
    byUid_.insert(id, qsizetype(entries_.size()));
    entries_.push_back(Entry{quint32(number), id});
}

QByteArray UidlListing::UidOf(quint32 number) const
{
    const auto found = byNumber_.constFind(number);
    return found == byNumber_.cend() ? QByteArray() : entries_[size_t(*found)].uid;
}

// Drops a held line start too, or it would be joined to the first line of the next listing.
void UidlListing::Clear()
{
    entries_.clear();
    byNumber_.clear();
    byUid_.clear();
    held_.clear();
    skipping_ = false;
    rejected_ = 0;
}
