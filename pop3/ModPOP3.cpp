/*
 * Reads settings from the POP3 section of POP3.Ini, passing on one character less than the buffer
 * size.
 */
#include "ModPOP3.h"

#include "DataFolder.h"
#include "IniFile.h"

namespace ModPOP3 {

QString IniPath()
{
    return DataPath(QStringLiteral("POP3.Ini"));
}

QString ReadSetting(const QString &key, const QString &defaultValue, int bufferSize)
{
    return IniFile(IniPath()).ReadString(QStringLiteral("POP3"), key, defaultValue, bufferSize - 1);
}

} // namespace ModPOP3
