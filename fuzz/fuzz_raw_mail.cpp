// The raw mail kept for the MIME view, fed in pieces: it is dropped exactly when
// the header block shows a mail that BuildMimeView leaves raw, and otherwise it
// is the mail, byte for byte, however it was cut.
#include "FuzzSupport.h"

#include "MimeView.h"
#include "RawMail.h"

namespace {

// Up to and with the first empty line; empty when the header never ends.
QByteArray headerBlock(const QByteArray &mail)
{
    for (qsizetype pos = 0; pos < mail.size();) {
        const qsizetype end = mail.indexOf('\n', pos) + 1;
        if (end == 0)
            break;
        const QByteArrayView line = QByteArrayView(mail).sliced(pos, end - pos);
        if (line == "\r\n" || line == "\n")
            return mail.left(end);
        pos = end;
    }
    return QByteArray();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const Fuzz::CutInput input = Fuzz::cut(data, size);
    RawMail raw;
    for (QByteArrayView piece : input.pieces)
        raw.Add(piece);
    const QByteArray mail = input.whole.toByteArray();
    const QByteArray header = headerBlock(mail);
    Fuzz::check(!raw.TooLarge(), "a small mail is never too large");
    if (header.isEmpty()) {
        Fuzz::check(!raw.Plain() && raw.Bytes() == mail, "a mail whose header never ends is kept whole");
        return 0;
    }
    const bool readable = BuildMimeView(mail).readable;
    Fuzz::check(MimeViewApplies(header) == readable, "the header block decides as the whole mail does");
    Fuzz::check(raw.Plain() == !readable, "only a mail left raw is dropped");
    Fuzz::check(raw.Bytes() == (raw.Plain() ? QByteArray() : mail), "what is kept is the mail as it came");
    return 0;
}
