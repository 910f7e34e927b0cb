// The text-file reader: the encoding guess, the decoding and the line rules.
#include "FuzzSupport.h"

#include "TextFile.h"

// Decodes any bytes as a text file, then splits the text into lines free of CR and LF. The
// encoding that Decode reports decides whether the text must also encode back to the same bytes.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = Fuzz::bytes(data, size);
    TextFile::Encoding encoding;
    const QString text = TextFile::Decode(bytes, &encoding);
    if (encoding == TextFile::Encoding::Utf8)
        Fuzz::check(TextFile::Encode(text, encoding) == bytes, "a UTF-8 file is written back byte for byte");
    const QStringList lines = TextFile::SplitLines(text);
    for (const QString &line : lines)
        Fuzz::check(!line.contains(u'\r') && !line.contains(u'\n'), "no line holds a line end");
    return 0;
}
