// The reply builder on any received mail: the header lines up to the first
// empty line, the body box after it; two replies in a row share References.
#include "FuzzSupport.h"

#include "Codes.h"
#include "ReplyBuilder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString mail = Codes::fromSjis(Fuzz::bytes(data, size));
    const qsizetype blank = mail.indexOf(QStringLiteral("\r\n\r\n"));
    const QStringList headerLines = mail.left(blank < 0 ? mail.size() : blank).split(QStringLiteral("\r\n"));
    const QString body = blank < 0 ? QString() : mail.mid(blank + 2);

    QString references;
    const Reply first = BuildReply(headerLines, body, references, 1);
    Fuzz::check(first.text.startsWith(QStringLiteral("X-Mailer2: ")), "the reply text begins with its mailer line");
    Fuzz::check(first.text.mid(first.caret).startsWith(u'「'), "the caret is at the attribution lines");
    BuildReply(headerLines, body, references, 1);
    return 0;
}
