// The store of the mails a mailbox listed last, read from any bytes: bounded,
// every mail a valid unique id listed once, and what it writes reads back the same.
#include "FuzzSupport.h"

#include "SeenMails.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString key = QStringLiteral("taro@pop.example.jp");
    const SeenMails store = SeenMails::Parse(Fuzz::bytes(data, size), key);
    Fuzz::check(int(store.Mails().size()) <= SeenMails::MaxMails, "the store stays within its limit");
    for (const SeenMails::Mail &mail : store.Mails()) {
        Fuzz::check(UidlListing::IsValidUid(mail.uid), "every id is valid");
        Fuzz::check(store.Find(mail.uid) == &mail, "every id is there once");
    }
    const QByteArray written = store.Serialise();
    const SeenMails again = SeenMails::Parse(written, key);
    Fuzz::check(again.Serialise() == written, "what the store writes reads back the same");
    return 0;
}
