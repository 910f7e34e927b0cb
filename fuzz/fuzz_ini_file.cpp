// The settings reader and writer on any settings file: reads of the keys the
// programs use, a write, the write read back, and a deleted section.
#include "FuzzSupport.h"

#include "IniFile.h"

#include <QFile>

namespace {
QString iniPath;
}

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
    const IniFile ini(iniPath);
    ini.ReadString(QStringLiteral("SMTP"), QStringLiteral("Server"), QString(), 256);
    ini.ReadString(QStringLiteral("SMTP"), QStringLiteral("Address01"), QString(), 256);
    ini.ReadString(QStringLiteral("POP3"), QStringLiteral("Timeout"), QStringLiteral("60"), 4);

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
