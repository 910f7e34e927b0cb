// The MIME view of a fetched mail on any bytes: body text, attachments and
// their lines (forwarded mails read in place among them), the file names
// offered for saving them, and the charset by which the header block says the
// body is read.
#include "FuzzSupport.h"

#include "JapaneseDecode.h"
#include "MimeView.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray mail = Fuzz::bytes(data, size);
    const MimeView view = BuildMimeView(mail);
    // The charset of a body read as it arrives, asked of the header block.
    const qsizetype end = mail.indexOf("\r\n\r\n");
    const QByteArray charset = DeclaredBodyCharset(end < 0 ? mail : mail.left(end + 4));
    Fuzz::check(charset.isEmpty() || (charset == charset.toLower() && IsKnownCharset(charset)),
                "a declared body charset is a known one, in lower case");
    int number = 0;
    for (const MimeAttachment &attachment : view.attachments) {
        AttachmentLine(++number, attachment);
        const QString name = SaveFileName(attachment, number);
        Fuzz::check(!name.isEmpty() && name != u"." && name != u".." && !name.contains(u'/'),
                    "a file name to save under is one plain name");
        Fuzz::check(!attachment.contentType.startsWith(u"message/rfc822"_qs) || name.endsWith(u".eml"_qs, Qt::CaseInsensitive),
                    "a forwarded mail is saved as .eml");
    }
    return 0;
}
