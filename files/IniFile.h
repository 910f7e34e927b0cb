// Settings files with the rules of the Windows profile functions.
//
// A section is named in brackets, then key=value lines follow. Section and key
// names are compared without regard to letter case; the first of repeated keys
// counts; lines beginning with ";" are comments. Blanks around a name or a
// value do not count, and one pair of matching quotation marks (" or ') around
// a value is dropped: FromAddress="me@example.jp" is me@example.jp. A missing
// file, section or key gives the default. A value is cut at its first NUL and
// to the reader's buffer: a buffer of N characters (N passed to the reader)
// keeps N - 1 bytes of Shift_JIS.
//
// An IniFile reads its file at every read, or once when Load() is called: a
// procedure that reads many keys loads once and reads them all from memory.
//
// Each line is read by its own bytes: a file that begins with a UTF-8
// byte-order mark is UTF-8 throughout; otherwise a line that is valid UTF-8
// reads as UTF-8 and any other as Shift_JIS, except that a line whose only
// 8-bit bytes are half-width katakana of Shift_JIS reads as those. So a file
// may mix the two, and no line reads otherwise when another is written or
// deleted.
//
// A write rewrites the file atomically, so a crash or a full disk never leaves
// half a settings file, and it changes only the bytes of the lines it writes:
// every other line keeps its bytes, its line end and its encoding, even a
// hand-written UTF-8 file with a broken character in it. A line written is
// Shift_JIS (UTF-8 in a file that holds UTF-8 lines), in whichever of the two
// reads back as written.
#pragma once

#include <QString>

#include <memory>

class IniFile {
public:
    explicit IniFile(QString path) : path_(std::move(path)) {}

    // Reads the file now and keeps it for the reads that follow. A file that
    // cannot be read is kept as empty, so every read gives its default; the
    // reason comes back (empty when the file was read).
    QString Load();
    // A settings file read once; what went wrong, if anything, in `failure`.
    static IniFile Loaded(const QString &path, QString *failure = nullptr)
    {
        IniFile settings(path);
        const QString why = settings.Load();
        if (failure)
            *failure = why;
        return settings;
    }

    // The value, or the default, cut to `sizePassed` - 1 bytes and at its first
    // NUL. Without Load() the file is read now (throws FileError if it cannot be).
    QString ReadString(const QString &section, const QString &key, const QString &defaultValue,
                       int sizePassed) const;
    // Writes one key, creating the file and the section as needed. The file is
    // read anew first; a file that cannot be read is never replaced (FileError).
    void WriteString(const QString &section, const QString &key, const QString &value) const;
    // Deletes a whole section with its keys.
    void DeleteSection(const QString &section) const;

    const QString &path() const { return path_; }

    struct Document;  // the lines of a file as bytes and as text, with an index

private:
    QString path_;
    mutable std::shared_ptr<const Document> loaded_;  // what Load() read; shared by copies
};

// Cuts a value as a profile reader does: at its first NUL, then to `sizePassed` - 1
// bytes of its Shift_JIS form, never leaving half a double-byte character.
QString CutProfileValue(const QString &value, int sizePassed);
