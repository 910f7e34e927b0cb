/*
 * Reads and writes the timed check's settings, turning unusable values into ones that mean "off"
 * or "no account". Nothing is kept here between calls.
 */
#include "CheckSettings.h"

#include "ModPOP3.h"
#include "SecretStore.h"

namespace CheckSettings {

int IntervalMinutes(const IniFile &settings)
{
    bool ok = false;
    const int minutes = ModPOP3::ReadSetting(settings, QStringLiteral("CheckInterval"), QStringLiteral("0"), 128)
                            .trimmed().toInt(&ok);
    // "abc" and "-5" both give 0, which stops the clock; 2000 is cut to 1440.
    if (!ok || minutes <= 0)
        return 0;
    return std::min(minutes, MaxMinutes);
}

int IntervalMinutes()
{
    return IntervalMinutes(ModPOP3::Settings());
}

void WriteIntervalMinutes(int minutes)
{
    IniFile(ModPOP3::IniPath()).WriteString(QStringLiteral("POP3"), QStringLiteral("CheckInterval"),
                                            QString::number(std::clamp(minutes, 0, MaxMinutes)));
}

Account CheckedAccount(const IniFile &settings)
{
    Account account;
    const QString server = ModPOP3::ReadSetting(settings, QStringLiteral("POP3Server01"), QStringLiteral("NO"), 128);
    const QString user = ModPOP3::ReadSetting(settings, QStringLiteral("User01"), QStringLiteral("NO"), 128);
    // "NO" is the default asked for above, so a missing key and a written NO both return the empty
    // account.
    if (server == u"NO" || user == u"NO" || server.trimmed().isEmpty() || user.trimmed().isEmpty())
        return account;
    account.server = server;
    account.user = user;
    const std::optional<ConnectionSecurity> security
        = SecurityFromText(ModPOP3::ReadSetting(settings, QStringLiteral("Security01"), QStringLiteral("NONE"), 128));
    // A misspelt value leaves security at None, the same as a real NONE; only securityKnown tells
    // them apart, so check it before using security.
    account.securityKnown = security.has_value();
    account.security = security.value_or(ConnectionSecurity::None);
    return account;
}

QString PasswordKey(const QString &user, const QString &server)
{
    return SecretStore::KeyFor(user, server);
}

} // namespace CheckSettings
