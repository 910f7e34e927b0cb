/*
 * Turns file bytes into text and lines and back, with FileError for operations that fail. Reading
 * goes from ReadBytes through Decode, which asks Detect for the encoding, to SplitLines. Writing
 * ends in ReplaceFile, and WriteText always encodes as Shift_JIS, whatever encoding the file had
 * before.
 */
#include "TextFile.h"

#include "Codes.h"
#include "ReplaceFile.h"

#include <QFile>
#include <QFileInfo>

namespace TextFile {

namespace {

bool hasNonAscii(const QByteArray &bytes)
{
    // The cast matters where char is signed: there a byte such as 0xE3 is negative and would never
    // compare as 0x80 or more.
    for (char c : bytes)
        if (static_cast<unsigned char>(c) >= 0x80)
            return true;
    return false;
}

} // namespace

Encoding Detect(const QByteArray &bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return Encoding::Utf8WithBom;
    // Pure ASCII is valid in both encodings and is reported as Shift_JIS, so IniFile writes new
    // text into such a file as Shift_JIS.
    if (hasNonAscii(bytes) && Codes::isValidUtf8(bytes))
        return Encoding::Utf8;
    return Encoding::ShiftJis;
}

QString Decode(const QByteArray &bytes, Encoding *found)
{
    const Encoding encoding = Detect(bytes);
    if (found)
        *found = encoding;
    switch (encoding) {
    case Encoding::Utf8WithBom: return QString::fromUtf8(bytes.mid(3));
    case Encoding::Utf8: return QString::fromUtf8(bytes);
    case Encoding::ShiftJis: break;
    }
    return Codes::fromSjis(bytes);
}

QByteArray Encode(const QString &text, Encoding encoding)
{
    switch (encoding) {
    case Encoding::Utf8WithBom: return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
    case Encoding::Utf8: return text.toUtf8();
    case Encoding::ShiftJis: break;
    }
    return Codes::toSjis(text);
}

// CR LF counts as one end, so "a\r\n\rb" gives "a", an empty line and "b". An empty text gives no
// lines.
QStringList SplitLines(const QString &text)
{
    QStringList lines;
    qsizetype start = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (c == u'\r' || c == u'\n') {
            lines.append(text.mid(start, i - start));
            if (c == u'\r' && i + 1 < n && text.at(i + 1) == u'\n')
                ++i;
            start = i + 1;
        }
    }
    if (start < n)
        lines.append(text.mid(start));
    return lines;
}

bool Exists(const QString &path)
{
    // A folder at the path counts as absent.
    return QFileInfo(path).isFile();
}

void Remove(const QString &path)
{
    QFile file(path);
    if (file.exists() && !file.remove())
        throw FileError(path + QStringLiteral(" を削除出来ません: ") + file.errorString());
}

QByteArray ReadBytes(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw FileError(path + QStringLiteral(" を読めません: ") + file.errorString());
    // readAll returns what it got even after an error, so the bytes count only once error() has
    // been checked.
    QByteArray bytes = file.readAll();
    // A read that fails half-way is an error, never a shorter file.
    if (file.error() != QFileDevice::NoError)
        throw FileError(path + QStringLiteral(" を読めません: ") + file.errorString());
    return bytes;
}

QStringList ReadLines(const QString &path)
{
    return SplitLines(Decode(ReadBytes(path)));
}

void WriteBytes(const QString &path, const QByteArray &bytes)
{
    ReplaceFile(path, bytes);
}

void WriteText(const QString &path, const QString &text)
{
    WriteBytes(path, Codes::toSjis(text));
}

} // namespace TextFile
