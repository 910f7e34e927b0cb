#include "DataFolder.h"

#include <QCoreApplication>
#include <QDir>

QString DataFolder()
{
    const QString configured = qEnvironmentVariable(DataFolderVariable);
    if (!configured.isEmpty())
        return QDir(configured).absolutePath();
    return QCoreApplication::applicationDirPath();
}

QString DataPath(const QString &fileName)
{
    return QDir(DataFolder()).filePath(fileName);
}
