#include "ModSMTP.h"

#include "DataFolder.h"
#include "IniFile.h"

namespace ModSMTP {

QString IniPath()
{
    return DataPath(QStringLiteral("SMTP.Ini"));
}

QString ReadSetting(const QString &key, const QString &defaultValue, int bufferSize)
{
    return IniFile(IniPath()).ReadString(QStringLiteral("SMTP"), key, defaultValue, bufferSize - 1);
}

} // namespace ModSMTP
