#include "HandOff.h"

#include "Codes.h"
#include "HandOffText.h"
#include "Trim.h"
#include "TextFile.h"

namespace HandOff {

QString ArgumentText(const QString &fromAddress, const QString &toAddress, const QString &fromName,
                     const QString &toName, const QString &subject)
{
    HandOffArguments values;
    values.fromAddress = fromAddress;
    values.toAddress = toAddress;
    values.fromName = WithoutSurroundingQuotes(TrimSpaces(fromName));
    values.toName = WithoutSurroundingQuotes(TrimSpaces(toName));
    values.subject = TrimSpaces(subject);
    return WriteArgumentText(values);
}

void WriteMailFile(const QString &path, const QString &reply, const QString &signature)
{
    const QString text = reply + QStringLiteral("\r\n") + signature + QStringLiteral("\r\n");
    const QByteArray sjis = Codes::toSjis(text);
    // Shift_JIS as always, unless that would lose a character (𠮷, an emoji):
    // then UTF-8 behind a byte-order mark, which no reply text begins with otherwise.
    TextFile::WriteBytes(path, Codes::fromSjis(sjis) == text ? sjis
                                                             : TextFile::Encode(text, TextFile::Encoding::Utf8WithBom));
}

QString ReadMailFile(const QString &path)
{
    // Written by the mailbox program in Shift_JIS, or UTF-8 behind a byte-order
    // mark: read as such, never guessed.
    const QByteArray bytes = TextFile::ReadBytes(path);
    const QString text = bytes.startsWith("\xEF\xBB\xBF") ? QString::fromUtf8(bytes.sliced(3)) : Codes::fromSjis(bytes);
    QStringList lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != u'\r')
            continue;
        lines.append(text.mid(start, i - start));
        if (i + 1 < text.size() && text[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    if (start < text.size())
        lines.append(text.mid(start));
    return lines.join(QStringLiteral("\r\n"));
}

} // namespace HandOff
