// The MIME view of a fetched mail on any bytes: body text, attachments and
// their lines, and the file names offered for saving them.
#include "FuzzSupport.h"

#include "MimeView.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const MimeView view = BuildMimeView(Fuzz::bytes(data, size));
    int number = 0;
    for (const MimeAttachment &attachment : view.attachments) {
        AttachmentLine(++number, attachment);
        const QString name = SafeFileName(attachment.fileName, number);
        Fuzz::check(!name.isEmpty() && name != u"." && name != u".." && !name.contains(u'/'),
                    "a file name to save under is one plain name");
    }
    return 0;
}
