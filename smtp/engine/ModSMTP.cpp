/*
 * Gives the default port for each kind of connection and reads keys of section SMTP from SMTP.Ini.
 */
#include "ModSMTP.h"

#include "DataFolder.h"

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

IniFile Settings(QString *failure)
{
    return IniFile::Loaded(IniPath(), failure);
}

QString ReadSetting(const IniFile &settings, const QString &key, const QString &defaultValue, int bufferSize)
{
    // The limit is one below the buffer size: 256 passes 255.
    return settings.ReadString(QStringLiteral("SMTP"), key, defaultValue, bufferSize - 1);
}

// Loads the file anew at each call and drops the reason when that fails.
QString ReadSetting(const QString &key, const QString &defaultValue, int bufferSize)
{
    return ReadSetting(Settings(), key, defaultValue, bufferSize);
}

} // namespace ModSMTP
