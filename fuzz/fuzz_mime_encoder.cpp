// The encoder of display names and subjects: ISO-2022-JP of the text, one
// encoded-word, and base64.
#include "FuzzSupport.h"

#include "Codes.h"
#include "JisText.h"
#include "MimeWords.h"

// Runs any bytes, read as Shift_JIS text, through the header encoder and checks its encoded-word
// against SjisToJisText, then checks Base64Encode on the raw bytes by length and by decoding. Text
// that gives no JIS bytes skips the encoded-word checks.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input = Fuzz::bytes(data, size);
    const QString text = Codes::fromSjis(input);

    const QByteArray jis = SjisToJisText(text);
    const QString word = EncodeMimeHeader(text);
    if (!jis.isEmpty()) {
        const QString prefix = QStringLiteral("=?ISO-2022-JP?B?");
        Fuzz::check(word.startsWith(prefix) && word.endsWith(QStringLiteral("?=")), "one encoded-word");
        // What lies between the prefix and the two closing characters is the payload.
        const QByteArray base64 = word.mid(prefix.size(), word.size() - prefix.size() - 2).toLatin1();
        Fuzz::check(QByteArray::fromBase64(base64) == jis, "the word carries the ISO-2022-JP bytes");
    }

    const QString encoded = Base64Encode(input);
    // Padding fills the last group: 4 bytes give 6 / 3 * 4 = 8 characters.
    Fuzz::check(encoded.size() == (input.size() + 2) / 3 * 4, "four characters per three bytes");
    Fuzz::check(QByteArray::fromBase64(encoded.toLatin1()) == input, "base64 decodes back to the bytes");
    return 0;
}
