/*
 * Keeps one fingerprint per host through IniFile, going to the file at each call.
 */
#include "CertificatePins.h"

#include "IniFile.h"

namespace CertificatePins {

namespace {
QString key(const QString &host)
{
    // Reading and writing share this form, so " Mail.Example.JP" and "mail.example.jp" meet in one
    // entry.
    return host.trimmed().toLower();
}
} // namespace

QString Pinned(const QString &iniPath, const QString &host)
{
    return IniFile(iniPath).ReadString(Section, key(host), QString(), 256).trimmed();
}

void Pin(const QString &iniPath, const QString &host, const QString &fingerprint)
{
    IniFile(iniPath).WriteString(Section, key(host), fingerprint);
}

} // namespace CertificatePins
