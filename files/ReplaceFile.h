// Replacing a file whole, so that a failure never leaves less than the old file.
//
// The bytes go to a new file beside the path, are flushed to the disk, and
// the new file is renamed over the path. Every step is checked (a full disk
// is an error, never an empty file); on any failure the new file is removed
// and the old one stays as it was. A symlink at the path is replaced by the
// file itself: the file it points to is never written. (QSaveFile is not used:
// in Qt 6.4 its commit() can report success after a buffered write failed, and
// it writes through symlinks.)
#pragma once

#include <QByteArray>
#include <QString>

// Throws FileError, with the path and the system's reason, when any step fails.
void ReplaceFile(const QString &path, const QByteArray &bytes);
