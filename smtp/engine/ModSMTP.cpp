#include "ModSMTP.h"

#include "DataFolder.h"
#include "IniFile.h"

namespace ModSMTP {

int DefaultPort(ConnectionSecurity security)
{
    switch (security) {
    case ConnectionSecurity::Ssl: return 465;
    case ConnectionSecurity::StartTls: return 587;
    case ConnectionSecurity::None: break;
    }
    return 25;
}

QString IniPath()
{
    return DataPath(QStringLiteral("SMTP.Ini"));
}

QString ReadSetting(const QString &key, const QString &defaultValue, int bufferSize)
{
    return IniFile(IniPath()).ReadString(QStringLiteral("SMTP"), key, defaultValue, bufferSize - 1);
}

} // namespace ModSMTP
