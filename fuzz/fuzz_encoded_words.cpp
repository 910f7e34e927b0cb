// The decoder of RFC 2047 encoded-words in received Shift_JIS text.
#include "FuzzSupport.h"

#include "EncodedWords.h"

// Decodes the input once, then bounds the scanning work and checks the untouched case.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input = Fuzz::bytes(data, size);
    qsizetype examined = 0;
    const QByteArray decoded = DecodeEncodedWords(input, true, WordsIn::ShiftJis, &examined);
    // The added 64 leaves room for tiny inputs: 10 bytes allow 224, none still 64.
    Fuzz::check(examined <= 16 * input.size() + 64, "the scans for words stay linear in the text");
    if (!input.contains("=?"))
        Fuzz::check(decoded == input, "text without \"=?\" stays as it is");
    return 0;
}
