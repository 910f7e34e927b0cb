// The argument text of the hand-off: written from received values by the
// mailbox program, read by the sending program. The input is split at TAB into
// the five values the mailbox program writes, each of which must read back
// whole; the input is also read as a typed argument text, as a terminal's
// shell would split it into arguments.
#include "FuzzSupport.h"

#include "HandOffText.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString input = QString::fromUtf8(Fuzz::bytes(data, size));

    const QStringList fields = input.split(u'\t');
    const auto field = [&](int i) { return i < fields.size() ? fields[i] : QString(); };
    HandOffArguments written;
    written.fromAddress = field(0);
    written.toAddress = field(1);
    written.fromName = field(2);
    written.toName = field(3);
    written.subject = field(4);
    const HandOffArguments read = ReadArgumentText(WriteArgumentText(written));
    Fuzz::check(read.hasFrom && read.hasTo && read.hasSubject, "every key is found");
    Fuzz::check(read.fromAddress == written.fromAddress, "the From address reads back whole");
    Fuzz::check(read.toAddress == written.toAddress, "the To address reads back whole");
    Fuzz::check(read.fromName == written.fromName, "the From name reads back whole");
    Fuzz::check(read.toName == written.toName, "the To name reads back whole");
    Fuzz::check(read.subject == written.subject, "the subject reads back whole");

    ReadArgumentText(input);
    ReadArgumentText(JoinArguments(input.split(u' ', Qt::SkipEmptyParts)));
    return 0;
}
