// The folder that holds every file the programs read and write: the folder of
// the executable, or the folder named by OMBRIX_HOME when that is set (tests and
// installed copies keep their settings apart that way). Both programs resolve it
// the same way, and the mailbox program passes it on to the sending program.
#pragma once

#include <QString>

inline constexpr const char *DataFolderVariable = "OMBRIX_HOME";

QString DataFolder();

// The full path of a file in the data folder, e.g. DataPath(u"POP3.Ini").
QString DataPath(const QString &fileName);
