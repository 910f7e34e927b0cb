/*
 * Cuts each line of a CAPA answer at its first blank and keeps the upper-cased name in a set, so
 * arguments are dropped and repeats take no room.
 */
#include "Pop3Capabilities.h"

void Pop3Capabilities::Add(QByteArrayView lines)
{
    while (!lines.isEmpty()) {
        const qsizetype lf = lines.indexOf('\n');
        QByteArrayView line = lf < 0 ? lines : lines.first(lf);
        lines = lf < 0 ? QByteArrayView() : lines.sliced(lf + 1);
        const qsizetype blank = line.indexOf(' ');
        if (blank >= 0)
            line = line.first(blank);
        line = line.trimmed();
        if (!line.isEmpty() && line.size() <= 64 && names_.size() < MaxNames)
            names_.insert(line.toByteArray().toUpper());
    }
}
