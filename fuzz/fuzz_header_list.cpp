// The header listing of a fetched mail fed in arbitrary pieces: each piece is
// decoded as the mailbox window decodes an arrival (own JIS decoder or not, the
// converter's reading to text, NULs made blanks) and handed to the listing,
// which also writes Cc.Txt into a scratch data folder.
#include "FuzzSupport.h"

#include "HeaderList.h"
#include "KanjiConverter.h"
#include "MailText.h"
#include "ModPOP3.h"

namespace {

// Counts what the window's list would hold, at no cost per line.
class CountingTarget : public HeaderList::Target {
public:
    int Count() const override { return count_; }
    void Insert(int position, const QString &) override
    {
        Fuzz::check(position >= 0 && position <= count_, "an insert lands inside the list");
        ++count_;
    }
    void Append(const QString &) override { ++count_; }
private:
    int count_ = 0;
};

QString decodeArrival(QByteArray chunk, bool ownDecoder)
{
    ModPOP3::UseOwnDecoder = ownDecoder;
    ReceivedConverter converter;
    return MailText::Decode(chunk, converter, true);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    Fuzz::scratchFolder();
    ModPOP3::OwnAddress = QStringLiteral("taro@example.jp");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // The first four bytes choose the cuts (and the decoder); the rest is the answer.
    if (size < 4)
        return 0;
    uint32_t cuts = uint32_t(data[0]) | uint32_t(data[1]) << 8 | uint32_t(data[2]) << 16 | uint32_t(data[3]) << 24;
    const bool ownDecoder = cuts & 1;
    cuts |= 1;  // xorshift never leaves 0
    const QByteArray answer = Fuzz::bytes(data + 4, size - 4);

    HeaderList headers;
    headers.ResetForFetch();
    CountingTarget list;
    for (qsizetype at = 0; at < answer.size();) {
        cuts ^= cuts << 13;
        cuts ^= cuts >> 17;
        cuts ^= cuts << 5;
        const qsizetype length = std::min<qsizetype>(1 + cuts % 300, answer.size() - at);
        headers.ListHeaderLines(list, decodeArrival(answer.mid(at, length), ownDecoder));
        at += length;
    }
    return 0;
}
