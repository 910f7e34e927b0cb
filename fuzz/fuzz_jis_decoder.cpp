// The mailbox program's own ISO-2022-JP decoder on any chunk, and the chunk on
// its way on through the converter, as a fetch with MyDeCode=1 sends it.
#include "FuzzSupport.h"

#include "JisDecoder.h"
#include "KanjiConverter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QByteArray chunk = Fuzz::bytes(data, size);
    DecodeJis(chunk);
    SetNkfOption("sm");
    NkfConvert(chunk);
    return 0;
}
