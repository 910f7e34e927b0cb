#include "HandOff.h"

#include "Codes.h"
#include "TextFile.h"

namespace HandOff {

QString ArgumentText(const QString &fromAddress, const QString &toAddress, const QString &fromName,
                     const QString &toName, const QString &subject)
{
    QString text = QStringLiteral("-FROM:") + fromAddress + QStringLiteral(" -TO:") + toAddress;
    if (!fromName.trimmed().isEmpty())
        text += QStringLiteral(" -FROMNAME:") + fromName.trimmed();
    if (!toName.trimmed().isEmpty())
        text += QStringLiteral(" -TONAME:") + toName.trimmed();
    return text + QStringLiteral(" -SUBJECT:") + subject.trimmed();
}

void WriteMailFile(const QString &path, const QString &reply, const QString &signature)
{
    TextFile::WriteText(path, reply + QStringLiteral("\r\n") + signature + QStringLiteral("\r\n"));
}

QString ReadMailFile(const QString &path)
{
    // Written by the mailbox program in Shift_JIS: read as such, never guessed.
    const QString text = Codes::fromSjis(TextFile::ReadBytes(path));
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
