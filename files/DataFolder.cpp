#include "DataFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <algorithm>

#include <sys/stat.h>
#include <unistd.h>

namespace {

bool inGroup(gid_t group)
{
    if (group == ::getegid())
        return true;
    gid_t groups[256];
    const int count = ::getgroups(256, groups);
    return std::find(groups, groups + std::max(count, 0), group) != groups + std::max(count, 0);
}

// Writable by this user both by the system's check and by the folder's own
// permission bits: root may write anywhere, but a folder made read-only is
// treated as read-only for root as well.
bool isWritableFolder(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat st {};
    if (::stat(name.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || ::access(name.constData(), W_OK) != 0)
        return false;
    if (st.st_uid == ::geteuid() || ::geteuid() == 0)
        return (st.st_mode & S_IWUSR) != 0;
    if (inGroup(st.st_gid))
        return (st.st_mode & S_IWGRP) != 0;
    return (st.st_mode & S_IWOTH) != 0;
}

QString userConfigFolder()
{
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    // A relative XDG_CONFIG_HOME is invalid and ignored.
    if (base.isEmpty() || QDir::isRelativePath(base))
        base = QDir::homePath() + QStringLiteral("/.config");
    return QDir(base).filePath(QStringLiteral("ombrix"));
}

} // namespace

QString DataFolder()
{
    const QString configured = qEnvironmentVariable(DataFolderVariable);
    if (!configured.isEmpty())
        return QDir(configured).absolutePath();
    const QString own = QCoreApplication::applicationDirPath();
    if (!QFile::exists(QDir(own).filePath(InstalledMarker)) && isWritableFolder(own))
        return own;
    return userConfigFolder();
}

QString MakeDataFolder()
{
    const QString folder = DataFolder();
    if (QDir(folder).exists() || QDir().mkpath(folder))
        return QString();
    return QStringLiteral("データフォルダを作れません: ") + folder;
}

QString DataPath(const QString &fileName)
{
    return QDir(DataFolder()).filePath(fileName);
}
