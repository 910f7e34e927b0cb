// The kanji converter on any bytes: "sm" (received text to Shift_JIS with
// encoded-words), "j" (Shift_JIS to ISO-2022-JP), the widening of half-width
// kana in both programs, and the callers' reading of a result. The streamed "sm"
// of the command-line converter gives what the whole input at once gives.
#include "FuzzSupport.h"

#include "Codes.h"
#include "JisText.h"
#include "JisPairs.h"
#include "KanjiConverter.h"
#include "SmStream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input = Fuzz::bytes(data, size);

    SetNkfOption("sm");
    const QByteArray received = NkfConvert(input);
    ReadConverterOutput(received);
    {
        QByteArray streamed;
        SmStream stream([&streamed](QByteArrayView out) { streamed += out; }, qsizetype(1 + size % 13));
        const qsizetype feed = qsizetype(1 + size % 5);
        for (qsizetype i = 0; i < input.size(); i += feed)
            stream.Add(QByteArrayView(input).sliced(i, std::min(feed, input.size() - i)));
        stream.Finish();
        Fuzz::check(streamed == received, "the streamed conversion is the conversion of the whole");
    }

    SetNkfOption("j");
    const QByteArray jis = NkfConvert(input);
    for (char c : jis)
        Fuzz::check(c != '\0' && static_cast<unsigned char>(c) < 0x80, "the ISO-2022-JP output is 7-bit without NUL");
    ReadConverterOutput(jis);

    const QByteArray wide = ToZenkakuKana(input);
    const auto *w = reinterpret_cast<const unsigned char *>(wide.constData());
    for (qsizetype i = 0; i < wide.size(); ++i) {
        if (IsSjisLead(w[i]) && i + 1 < wide.size())
            ++i;
        else
            Fuzz::check(!IsHalfWidthKana(w[i]), "no half-width kana is left after the widening");
    }
    WidenKana(Codes::fromSjis(input));
    return 0;
}
