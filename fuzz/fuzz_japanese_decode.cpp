// The recognition of received text (ISO-2022-JP, UTF-8, EUC-JP, Shift_JIS),
// each decoder on its own, to Shift_JIS and to text, and the MIME charsets of
// encoded-words and declared bodies.
#include "FuzzSupport.h"

#include "Codes.h"
#include "JapaneseDecode.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input = Fuzz::bytes(data, size);
    GuessInputCode(input);
    ReceivedToSjis(input);
    Iso2022JpToSjis(input);
    EucJpToSjis(input);
    Utf8ToSjis(input);
    // Text for the screen: what Shift_JIS lacks is kept, the rest reads as through
    // Shift_JIS. (Where bytes were bad, the marks may fall otherwise.)
    const QString text = ReceivedToText(input);
    Fuzz::check(text.contains(u'〓') || Codes::fromSjis(Codes::toSjis(text)) != text
                    || text == Codes::fromSjis(ReceivedToSjis(input)),
                "sound text that fits Shift_JIS reads as the trip through Shift_JIS reads");
    ReceivedDecoder().ToText(input);

    // The first line names a charset as an encoded-word would, the rest is its text.
    const qsizetype lineEnd = input.indexOf('\n');
    if (lineEnd >= 0 && lineEnd <= 40) {
        QByteArray out;
        CharsetToSjis(input.left(lineEnd), QByteArrayView(input).sliced(lineEnd + 1), &out);
        QString text;
        CharsetToText(input.left(lineEnd), QByteArrayView(input).sliced(lineEnd + 1), &text);
    }
    return 0;
}
