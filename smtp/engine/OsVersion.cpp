/*
 * Builds the operating-system text in two steps: uname fills a version record, then the record is
 * put into words. A Linux kernel release 6.1.0 gives "UnKnown OS Linux Ver 6.1 Build No.0(0)".
 */
#include "OsVersion.h"

#include "SubjectRules.h"

#include <QStringList>

#include <sys/utsname.h>

OsVersionRecord ReadOsVersionRecord()
{
    OsVersionRecord r;
    r.platformId = 3;
    utsname u {};
    if (uname(&u) == 0) {
        r.servicePack = QString::fromLocal8Bit(u.sysname);
        const QStringList parts = QString::fromLocal8Bit(u.release).split(u'.');
        r.majorVersion = parts.value(0).toUInt();
        // toUInt gives 0 for a text that is not wholly a number, so a suffix is cut first:
        // "6.12-rc3" leaves "12-rc3", which gives 12.
        r.minorVersion = parts.size() > 1 ? parts[1].section(u'-', 0, 0).toUInt() : 0;
    }
    return r;
}

QString GetOsVersionText(const OsVersionRecord &r)
{
    QString text;
    switch (r.platformId) {
    case 0: text = QStringLiteral("Win32s "); break;
    case 1: text = r.minorVersion == 0 ? QStringLiteral("Windows 95 ") : QStringLiteral("Windows 98 "); break;
    case 2: text = QStringLiteral("Windows NT "); break;
    default: text = QStringLiteral("UnKnown OS "); break;
    }
    QString csd = r.servicePack;
    if (const qsizetype nul = csd.indexOf(QChar(0)); nul >= 0)
        csd.truncate(nul);
    csd = TrimSpaces(csd);
    if (!csd.isEmpty())
        text += csd + u' ';
    text += QStringLiteral("Ver %1.%2 Build No.").arg(r.majorVersion).arg(r.minorVersion);
    // Platform 1 shows the low 16 bits in decimal and the high 16 in hex: 0x040A08AE gives
    // "2222(40A)".
    if (r.platformId == 2)
        text += QString::number(r.buildNumber);
    else if (r.platformId == 1)
        text += QString::number(r.buildNumber & 0xFFFF) + u'(' + QString::number(r.buildNumber >> 16, 16).toUpper() + u')';
    else
        text += QStringLiteral("0(0)");
    return text;
}
