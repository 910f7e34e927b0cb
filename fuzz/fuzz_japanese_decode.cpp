// The recognition of received text (ISO-2022-JP, UTF-8, EUC-JP, Shift_JIS),
// each decoder on its own, and the MIME charsets of encoded-words.
#include "FuzzSupport.h"

#include "JapaneseDecode.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input = Fuzz::bytes(data, size);
    GuessInputCode(input);
    ReceivedToSjis(input);
    Iso2022JpToSjis(input);
    EucJpToSjis(input);
    Utf8ToSjis(input);

    // The first line names a charset as an encoded-word would, the rest is its text.
    const qsizetype lineEnd = input.indexOf('\n');
    if (lineEnd >= 0 && lineEnd <= 40) {
        QByteArray out;
        CharsetToSjis(input.left(lineEnd), QByteArrayView(input).sliced(lineEnd + 1), &out);
    }
    return 0;
}
