// The operating-system text of the X-Mailer line, built from a version record
// with the fields of the Windows version information. On Linux the record is
// filled from uname: platform 3 (named "UnKnown OS "), the kernel's name as the
// service-pack text, and the kernel's major and minor version.
#pragma once

#include <QString>

struct OsVersionRecord {
    quint32 majorVersion = 0;
    quint32 minorVersion = 0;
    quint32 buildNumber = 0;
    quint32 platformId = 0;
    QString servicePack;  // up to its first NUL
};

OsVersionRecord ReadOsVersionRecord();
QString GetOsVersionText(const OsVersionRecord &record);
inline QString GetOsVersionText() { return GetOsVersionText(ReadOsVersionRecord()); }
