/*
 * Drives the openssl command to make a self-signed authority and server certificates signed by its
 * key, in one temporary folder that goes with the object. The constructor makes the authority
 * first, because Make() signs with ca.pem and ca.key; if that fails, no server certificate is
 * tried. Both go through run(), which keeps the output of a failed command in error_.
 */
#include "TestCertificates.h"

#include "TlsTrust.h"

#include <QCryptographicHash>
#include <QFile>
#include <QProcess>
#include <QSslCertificate>

TestCertificates::TestCertificates()
{
    // -nodes leaves the key unencrypted, so openssl does not ask for a pass phrase when Make()
    // signs with it.
    if (!run({QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("ec"),
              QStringLiteral("-pkeyopt"), QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes"),
              QStringLiteral("-keyout"), dir_.filePath(QStringLiteral("ca.key")), QStringLiteral("-out"), CaFile(),
              QStringLiteral("-days"), QStringLiteral("30"), QStringLiteral("-subj"), QStringLiteral("/CN=Ombrix Test CA"),
              QStringLiteral("-addext"), QStringLiteral("basicConstraints=critical,CA:TRUE"),
              QStringLiteral("-addext"), QStringLiteral("keyUsage=critical,keyCertSign,cRLSign")}))
        return;
    Make(QStringLiteral("server"));
}

QString TestCertificates::CaFile() const { return dir_.filePath(QStringLiteral("ca.pem")); }
QString TestCertificates::CertFile(const QString &name) const { return dir_.filePath(name + QStringLiteral(".pem")); }
QString TestCertificates::KeyFile(const QString &name) const { return dir_.filePath(name + QStringLiteral(".key")); }

// The name picks the files, so a repeated name replaces the earlier key and certificate, and "ca"
// would overwrite the authority's own.
bool TestCertificates::Make(const QString &name, const QString &altNames)
{
    const QString csr = dir_.filePath(name + QStringLiteral(".csr"));
    const QString ext = dir_.filePath(name + QStringLiteral(".ext"));
    QFile f(ext);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    // The extensions go in by file at the signing step, since openssl x509 -req does not take them
    // from the request by default.
    f.write("basicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\nsubjectAltName=" + altNames.toLatin1() + '\n');
    f.close();
    // The request must exist before it can be signed, and && stops at the first failure.
    return run({QStringLiteral("req"), QStringLiteral("-newkey"), QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
                QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes"), QStringLiteral("-keyout"),
                KeyFile(name), QStringLiteral("-out"), csr, QStringLiteral("-subj"),
                QStringLiteral("/O=Ombrix Test/CN=") + name})
           && run({QStringLiteral("x509"), QStringLiteral("-req"), QStringLiteral("-in"), csr, QStringLiteral("-CA"),
                   CaFile(), QStringLiteral("-CAkey"), dir_.filePath(QStringLiteral("ca.key")),
                   QStringLiteral("-CAcreateserial"), QStringLiteral("-out"), CertFile(name), QStringLiteral("-days"),
                   QStringLiteral("30"), QStringLiteral("-extfile"), ext});
}

QString TestCertificates::Fingerprint(const QString &name) const
{
    const QList<QSslCertificate> certs = QSslCertificate::fromPath(CertFile(name));
    return certs.isEmpty() ? QString() : FingerprintText(certs.first().digest(QCryptographicHash::Sha256));
}

bool TestCertificates::run(const QStringList &arguments)
{
    QProcess openssl;
    openssl.setProcessChannelMode(QProcess::MergedChannels);
    openssl.start(QStringLiteral("openssl"), arguments);
    // False from waitForFinished() covers a program that did not start as well as one still
    // running after 30 seconds.
    if (!openssl.waitForFinished(30000) || openssl.exitCode() != 0) {
        error_ = QStringLiteral("openssl failed: ") + QString::fromLocal8Bit(openssl.readAll());
        return false;
    }
    return true;
}
