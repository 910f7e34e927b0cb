// The folder that holds every file the programs read and write:
//   1. the folder named by OMBRIX_HOME, when that is set;
//   2. else the programs' own folder, when it is writable and not an installed
//      copy (a build folder works as it always has);
//   3. else $XDG_CONFIG_HOME/ombrix, by default ~/.config/ombrix.
// Both programs resolve it the same way, and the mailbox program passes it on
// to the sending program through OMBRIX_HOME, so the two always agree.
#pragma once

#include <QString>

inline constexpr const char *DataFolderVariable = "OMBRIX_HOME";

// An installed copy (cmake --install, the Debian package) has this file beside
// its programs: their folder is then never the data folder, even for root.
inline const QString InstalledMarker = QStringLiteral("Installed.Txt");

// Resolves the folder without creating or touching anything.
QString DataFolder();

// Creates the data folder when it is missing (the user's config folder on a
// first start); an empty text when it exists or was made, else what failed.
QString MakeDataFolder();

// The full path of a file in the data folder, e.g. DataPath(u"POP3.Ini").
QString DataPath(const QString &fileName);
