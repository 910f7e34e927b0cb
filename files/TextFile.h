// Text files beside the programs.
//
// A line ends at CR LF, at a lone CR or at a lone LF (what Linux editors write).
// Files that people write by hand on Linux are usually UTF-8, so a file is read
// as UTF-8 when it begins with a UTF-8 byte-order mark or is valid UTF-8 holding
// a non-ASCII byte, and as Shift_JIS otherwise. Files the programs write are
// Shift_JIS, lines ending in CR LF, and are replaced atomically.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <stdexcept>

// A file operation that failed; its text is shown by the caller's error handler.
class FileError : public std::runtime_error {
public:
    explicit FileError(const QString &text) : std::runtime_error(text.toStdString()) {}
};

namespace TextFile {

enum class Encoding { ShiftJis, Utf8, Utf8WithBom };

Encoding Detect(const QByteArray &bytes);
QString Decode(const QByteArray &bytes, Encoding *found = nullptr);
QByteArray Encode(const QString &text, Encoding encoding);

// Lines of a text; a line end after the last line adds no empty line.
QStringList SplitLines(const QString &text);

bool Exists(const QString &path);
// Deletes the file if it is there; a file that cannot be deleted throws.
void Remove(const QString &path);

// Reads a whole file (throws FileError when it cannot be read).
QByteArray ReadBytes(const QString &path);
QStringList ReadLines(const QString &path);

// Replaces a file with the bytes, through a new file and a rename (ReplaceFile.h):
// throws FileError and keeps the old file when any step fails.
void WriteBytes(const QString &path, const QByteArray &bytes);
// Writes text as Shift_JIS.
void WriteText(const QString &path, const QString &text);

} // namespace TextFile
