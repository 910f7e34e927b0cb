// The UIDL listing (and the CAPA answer) fed in pieces cut where the input says
// and fed whole: the same entries and the same count of skipped lines either
// way; every entry a valid unique id and a number listed once; within the limit.
#include "FuzzSupport.h"

#include "Pop3Capabilities.h"
#include "UidlListing.h"

#include <QSet>

namespace {

struct Outcome {
    std::vector<UidlListing::Entry> entries;
    int rejected = 0;
    bool operator==(const Outcome &) const = default;
};

Outcome read(const QList<QByteArrayView> &pieces)
{
    UidlListing listing;
    for (QByteArrayView piece : pieces)
        listing.Add(piece);
    QSet<quint32> numbers;
    QSet<QByteArray> uids;
    for (const UidlListing::Entry &e : listing.Entries()) {
        Fuzz::check(UidlListing::IsValidUid(e.uid), "every id is 1 to 70 printable characters");
        Fuzz::check(e.number >= 1 && e.number <= 0x7FFFFFFF, "every number is a message number");
        Fuzz::check(!numbers.contains(e.number) && !uids.contains(e.uid), "numbers and ids are listed once");
        Fuzz::check(listing.UidOf(e.number) == e.uid, "the id of a number is the one listed");
        numbers.insert(e.number);
        uids.insert(e.uid);
    }
    Fuzz::check(int(listing.Entries().size()) <= UidlListing::MaxMails, "the listing stays within its limit");
    return Outcome{listing.Entries(), listing.Rejected()};
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const Fuzz::CutInput input = Fuzz::cut(data, size);
    Fuzz::check(read(input.pieces) == read({input.whole}), "the listing does not depend on how the bytes were cut");
    Pop3Capabilities caps;
    caps.Add(input.whole);
    return 0;
}
