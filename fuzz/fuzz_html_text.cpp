// An HTML part reduced to plain text, on any text.
#include "FuzzSupport.h"

#include "HtmlText.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    HtmlToText(QString::fromUtf8(Fuzz::bytes(data, size)));
    return 0;
}
