// The number text written into command lines and status texts: the decimal
// digits behind a sign position, a blank when the number is not negative and
// "-" when it is. So 12 gives " 12" and -5 gives "-5".
#pragma once

#include <QString>

inline QString NumberText(qint64 n)
{
    return (n < 0 ? QStringLiteral("-") : QStringLiteral(" ")) + QString::number(n < 0 ? -n : n);
}
