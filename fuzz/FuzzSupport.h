// What every fuzz target shares: the input as Qt bytes, a scratch data folder,
// and the check that turns a broken promise of the code into a finding.
#pragma once

#include <QByteArray>
#include <QDir>
#include <QString>

#include <cstdio>
#include <cstdlib>

#include <unistd.h>

namespace Fuzz {

inline QByteArray bytes(const uint8_t *data, size_t size)
{
    return QByteArray(reinterpret_cast<const char *>(data), qsizetype(size));
}

// A folder of its own for files the code under test writes (OMBRIX_HOME points
// at it), removed when the fuzzer ends. In memory where there is /dev/shm: every
// write of the code syncs, and a disk would make that the whole cost of an input.
inline QString scratchFolder()
{
    static const QString folder = [] {
        const QString base = QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm") : QDir::tempPath();
        QByteArray pattern = base.toLocal8Bit() + "/ombrix-fuzz-XXXXXX";
        if (!mkdtemp(pattern.data()))
            std::abort();
        setenv("OMBRIX_HOME", pattern.constData(), 1);
        const QString path = QString::fromLocal8Bit(pattern);
        std::atexit([] { QDir(QString::fromLocal8Bit(qgetenv("OMBRIX_HOME"))).removeRecursively(); });
        return path;
    }();
    return folder;
}

// A promise the code makes about every input; a broken one aborts, which libFuzzer reports.
inline void check(bool holds, const char *what)
{
    if (!holds) {
        std::fprintf(stderr, "broken promise: %s\n", what);
        std::abort();
    }
}

} // namespace Fuzz
