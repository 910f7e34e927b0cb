// The certificates the user chose to trust, one SHA-256 fingerprint per server
// name, in section [Certificates] of a program's settings file. A pin names
// exactly one certificate; a server that shows another one is asked about again.
#pragma once

#include <QString>

namespace CertificatePins {

inline const QString Section = QStringLiteral("Certificates");

// The fingerprint pinned for the host (no port), or empty.
QString Pinned(const QString &iniPath, const QString &host);
void Pin(const QString &iniPath, const QString &host, const QString &fingerprint);

} // namespace CertificatePins
