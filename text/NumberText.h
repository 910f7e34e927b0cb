// The number text written into command lines and status texts: the decimal
// digits behind a sign position, a blank when the number is not negative and
// "-" when it is. So 12 gives " 12" and -5 gives "-5".
#pragma once

#include <QString>

inline QString NumberText(qint64 n)
{
    // Negated as unsigned: the smallest 64-bit number has no positive counterpart.
    return (n < 0 ? QStringLiteral("-") : QStringLiteral(" ")) + QString::number(n < 0 ? 0 - quint64(n) : quint64(n));
}
