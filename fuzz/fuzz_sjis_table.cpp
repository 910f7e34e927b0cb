// The Shift_JIS table decoder against iconv, which its tables were read from:
// any input at all must give the same text, marks included, by both.
#include "FuzzSupport.h"

#include "Codes.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input = Fuzz::bytes(data, size);
    Fuzz::check(Codes::fromSjis(input) == Codes::decode("CP932", input), "the table decoder reads as iconv does");
    return 0;
}
