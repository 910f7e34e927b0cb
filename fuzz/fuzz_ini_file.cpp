// The settings reader and writer on any settings file: reads of the keys the
// programs use, a write, the write read back, and a deleted section. Deleting
// or rewriting one section never changes how a line of another section reads.
#include "FuzzSupport.h"

#include "IniFile.h"

#include <QFile>
#include <QHash>

namespace {
QString iniPath;

// Printable ASCII and not empty: a name the oracle can ask for.
bool asciiName(QByteArrayView name)
{
    if (name.isEmpty())
        return false;
    for (const char c : name)
        if (c < 0x21 || c > 0x7E)
            return false;
    return true;
}

// The ASCII section names and keys of the file, found in its bytes (at most eight
// of each). A name that the reader sees otherwise only reads its default.
void namesIn(QByteArrayView all, QStringList *sections, QStringList *keys)
{
    for (qsizetype start = 0; start < all.size();) {
        qsizetype end = start;
        while (end < all.size() && all[end] != '\r' && all[end] != '\n')
            ++end;
        const QByteArrayView line = QByteArrayView(all).sliced(start, end - start).trimmed();
        start = end + 1;
        if (line.size() > 2 && line.front() == '[' && line.back() == ']') {
            const QByteArrayView name = line.sliced(1, line.size() - 2).trimmed();
            const QString text = QString::fromLatin1(name);
            if (asciiName(name) && sections->size() < 8 && !sections->contains(text, Qt::CaseInsensitive))
                sections->append(text);
        } else if (const qsizetype eq = line.indexOf('='); eq > 0 && line.front() != ';') {
            const QByteArrayView key = line.first(eq).trimmed();
            const QString text = QString::fromLatin1(key);
            if (asciiName(key) && keys->size() < 8 && !keys->contains(text, Qt::CaseInsensitive))
                keys->append(text);
        }
    }
}

// What every key of every section but `except` reads, from the file as it is now.
QHash<QString, QString> readingsBut(const QString &except, const QStringList &sections, const QStringList &keys)
{
    const IniFile ini = IniFile::Loaded(iniPath);
    QHash<QString, QString> readings;
    for (const QString &section : sections)
        if (section.compare(except, Qt::CaseInsensitive) != 0)
            for (const QString &key : keys)
                readings.insert(section + u'\n' + key, ini.ReadString(section, key, QStringLiteral("\x01none"), 256));
    return readings;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    iniPath = Fuzz::scratchFolder() + QStringLiteral("/SMTP.Ini");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    {
        QFile file(iniPath);
        Fuzz::check(file.open(QIODevice::WriteOnly | QIODevice::Truncate), "the scratch file opens");
        Fuzz::check(file.write(reinterpret_cast<const char *>(data), qint64(size)) == qint64(size), "written");
    }
    const QByteArrayView all(reinterpret_cast<const char *>(data), qsizetype(size));
    QStringList sections, keys;
    namesIn(all, &sections, &keys);
    // The section to rewrite and delete, the key and the value to write, chosen by the input.
    const size_t pick = size == 0 ? 0 : data[size - 1];
    const QString target = sections.isEmpty() ? QStringLiteral("SMTP2") : sections[qsizetype(pick % sections.size())];
    const QString key = keys.isEmpty() ? QStringLiteral("MiSousin") : keys[qsizetype(pick / 8 % keys.size())];
    static const QString values[] = {QStringLiteral("1"), QStringLiteral("山田"), QStringLiteral("ﾐｷ")};
    const QString &value = values[pick / 64 % 3];
    const QHash<QString, QString> before = readingsBut(target, sections, keys);

    const IniFile ini(iniPath);
    ini.ReadString(QStringLiteral("SMTP"), QStringLiteral("Server"), QString(), 256);
    ini.ReadString(QStringLiteral("SMTP"), QStringLiteral("Address01"), QString(), 256);
    ini.ReadString(QStringLiteral("POP3"), QStringLiteral("Timeout"), QStringLiteral("60"), 4);

    ini.WriteString(target, key, value);
    Fuzz::check(IniFile::Loaded(iniPath).ReadString(target, key, QString(), 256) == value, "a written key reads back");
    Fuzz::check(readingsBut(target, sections, keys) == before, "rewriting a section leaves the others reading the same");
    ini.DeleteSection(target);
    Fuzz::check(readingsBut(target, sections, keys) == before, "deleting a section leaves the others reading the same");

    ini.WriteString(QStringLiteral("SMTP2"), QStringLiteral("MiSousin"), QStringLiteral("1"));
    Fuzz::check(ini.ReadString(QStringLiteral("SMTP2"), QStringLiteral("MiSousin"), QString(), 256) == u"1",
                "a written key reads back");
    ini.DeleteSection(QStringLiteral("SMTP2"));
    // Only the first of repeated sections goes; a later one of the same name is read after it.
    const QByteArray lower = QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)).toLower();
    if (lower.count("smtp2") <= 1)
        Fuzz::check(ini.ReadString(QStringLiteral("SMTP2"), QStringLiteral("MiSousin"), QStringLiteral("none"), 256)
                        == u"none",
                    "a deleted section is gone");
    return 0;
}
