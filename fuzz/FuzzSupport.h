// What every fuzz target shares: the input as Qt bytes, a scratch data folder,
// the check that turns a broken promise of the code into a finding, and the
// cutting of an input into pieces for the readers of a connection.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QDir>
#include <QString>

#include <algorithm>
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

// An input for a reader fed in pieces. The first byte holds, in its low three bits,
// how many cut sizes follow (none: one byte a piece) and leaves its high five bits
// to the target; the sizes (0 is an empty piece) repeat until the rest is cut up.
struct CutInput {
    unsigned flags = 0;  // the high five bits of the first byte
    QByteArrayView whole;
    QList<QByteArrayView> pieces;
};

inline CutInput cut(const uint8_t *data, size_t size)
{
    CutInput input;
    if (size == 0)
        return input;
    const size_t count = std::min<size_t>(data[0] & 7, size - 1);
    input.flags = data[0] >> 3;
    QList<qsizetype> sizes;
    qsizetype total = 0;
    for (size_t i = 1; i <= count; ++i) {
        sizes.append(data[i]);
        total += data[i];
    }
    if (total == 0)
        sizes = {1};
    input.whole = QByteArrayView(reinterpret_cast<const char *>(data + 1 + count), qsizetype(size - 1 - count));
    for (qsizetype at = 0, i = 0; at < input.whole.size(); i = (i + 1) % sizes.size()) {
        const qsizetype length = std::min(sizes[i], input.whole.size() - at);
        input.pieces.append(input.whole.sliced(at, length));
        at += length;
    }
    return input;
}

} // namespace Fuzz
