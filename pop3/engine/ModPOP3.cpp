/*
 * Supplies the mailbox program's small shared helpers: line splitting, the argument form of a
 * message number, default port and program path, and access to POP3.Ini. A setting read by key
 * alone goes through Settings, which loads the file anew, and then through the overload that takes
 * loaded settings.
 */
#include "ModPOP3.h"

#include "DataFolder.h"
#include "NumberText.h"
#include "Trim.h"

#include <QCoreApplication>

#include <stdexcept>

namespace ModPOP3 {

void SplitAtSpace(const QString &line, QString &name, QString &value)
{
    const qsizetype blank = line.indexOf(u' ');
    if (blank < 0)
        return;
    name = TrimSpaces(line.left(blank));
    // The rest still begins with the blank, which the trim removes: "Subject  test" gives
    // "Subject" and "test".
    value = TrimSpaces(line.mid(blank));
}

QString MessageNumberArgument(const QString &mailListLine)
{
    const qsizetype blank = mailListLine.indexOf(u' ');
    // A line that begins with a blank has an empty first field and so ends in the throw below.
    const QString field = blank < 0 ? mailListLine : mailListLine.left(blank);
    bool ok = false;
    const qint64 number = field.trimmed().toLongLong(&ok);
    // Message numbers count from 1; a server's number beyond 2^31 is no mail of any real mailbox.
    if (!ok || number < 1 || number > (qint64(1) << 31))
        throw std::runtime_error(
            (QStringLiteral("型が一致しません: \"") + field + QStringLiteral("\" はメイル番号ではありません")).toStdString());
    return NumberText(number);
}

QString SendingProgram()
{
    if (!SendingProgramOverride.isEmpty())
        return SendingProgramOverride;
    return QCoreApplication::applicationDirPath() + QStringLiteral("/SMTP");
}

int DefaultPort(ConnectionSecurity security)
{
    return security == ConnectionSecurity::Ssl ? 995 : 110;
}

QString IniPath()
{
    return DataPath(QStringLiteral("POP3.Ini"));
}

IniFile Settings(QString *failure)
{
    return IniFile::Loaded(IniPath(), failure);
}

QString ReadSetting(const IniFile &settings, const QString &key, const QString &defaultValue, int bufferSize)
{
    // The limit passed on is one below the buffer size, so 256 becomes 255.
    return settings.ReadString(QStringLiteral("POP3"), key, defaultValue, bufferSize - 1);
}

QString ReadSetting(const QString &key, const QString &defaultValue, int bufferSize)
{
    return ReadSetting(Settings(), key, defaultValue, bufferSize);
}

} // namespace ModPOP3
