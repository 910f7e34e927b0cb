// The programs' trim: spaces (0x20) only, from both ends. Tabs, line ends and
// the full-width space stay.
#pragma once

#include <QString>

inline QString TrimSpaces(const QString &text)
{
    qsizetype begin = 0, end = text.size();
    while (begin < end && text[begin] == u' ')
        ++begin;
    while (end > begin && text[end - 1] == u' ')
        --end;
    return text.mid(begin, end - begin);
}
