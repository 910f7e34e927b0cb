// Settings files with the rules of the Windows profile functions.
//
// A section is named in brackets, then key=value lines follow. Section and key
// names are compared without regard to letter case; the first of repeated keys
// counts; lines beginning with ";" are comments. A missing file, section or key
// gives the default. A value is cut at its first NUL and to the reader's buffer:
// a buffer of N characters (N passed to the reader) keeps N - 1 bytes of Shift_JIS.
// A write rewrites the whole file atomically, so a crash never leaves half a
// settings file; it keeps the file's encoding (a new file is Shift_JIS).
#pragma once

#include <QString>

class IniFile {
public:
    explicit IniFile(QString path) : path_(std::move(path)) {}

    // The value, or the default, cut to `sizePassed` - 1 bytes and at its first NUL.
    QString ReadString(const QString &section, const QString &key, const QString &defaultValue,
                       int sizePassed) const;
    // Writes one key, creating the file and the section as needed.
    void WriteString(const QString &section, const QString &key, const QString &value) const;
    // Deletes a whole section with its keys.
    void DeleteSection(const QString &section) const;

    const QString &path() const { return path_; }

private:
    QString path_;
};

// Cuts a value as a profile reader does: at its first NUL, then to `sizePassed` - 1
// bytes of its Shift_JIS form, never leaving half a double-byte character.
QString CutProfileValue(const QString &value, int sizePassed);
