// The bare address and the display name of a received address field.
#include "FuzzSupport.h"

#include "Address.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString field = QString::fromUtf8(Fuzz::bytes(data, size));
    const QString address = ExtractAddress(field);
    if (!address.isEmpty())
        Fuzz::check(address.contains(u'@') && field.contains(address), "the address is an \"@\" part of the field");
    ExtractDisplayName(field);
    return 0;
}
