#include "DovecotServer.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QTcpServer>
#include <QTcpSocket>
#include <QStandardPaths>
#include <QThread>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
}

// Hands path and the entries below it to uid and gid, depth first. A directory whose owner cannot
// be changed is skipped with its contents. The cast to void gives both arms of the conditional the
// same type.
void chownTree(const QString &path, uint uid, uint gid)
{
    if (::chown(QFile::encodeName(path).constData(), uid, gid) != 0)
        return;
    for (const QFileInfo &info : QDir(path).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot))
        info.isDir() ? chownTree(info.filePath(), uid, gid)
                     : (void)::chown(QFile::encodeName(info.filePath()).constData(), uid, gid);
}

} // namespace

DovecotServer::DovecotServer(const TestCertificates *tls, const QString &certName)
{
    const QString root = dir_.path();
    ::chmod(QFile::encodeName(root).constData(), 0755);
    // Started by root, the mailbox belongs to 65534, because first_valid_uid = 1 in the
    // configuration rules out uid 0. A plain user cannot give files away and keeps its own ids.
    const bool asRoot = ::geteuid() == 0;
    uid_ = asRoot ? 65534 : ::geteuid();
    gid_ = asRoot ? 65534 : ::getegid();
    for (const char *sub : {"run", "state", "home/taro/Maildir/cur", "home/taro/Maildir/new", "home/taro/Maildir/tmp"})
        QDir(root).mkpath(QString::fromLatin1(sub));
    // The directories were just made under the running user's id, so they change owner before
    // Dovecot first opens them.
    chownTree(root + QStringLiteral("/home"), uid_, gid_);
    // A probed port may be taken by a test running beside this one before
    // Dovecot binds it: then Dovecot starts again on new ports.
    for (int attempt = 1; attempt <= 3; ++attempt) {
        // Only a port conflict is worth another try; after success or a different failure the
        // constructor returns, with error_ as start left it.
        if (start(tls, certName) || !Log().contains(QStringLiteral("Address already in use")))
            return;
        stop();
        // Without this, the old "Address already in use" line would make an unrelated failure of
        // the next attempt look like a port conflict.
        QFile::remove(root + QStringLiteral("/dovecot.log"));
    }
}

bool DovecotServer::start(const TestCertificates *tls, const QString &certName)
{
    error_.clear();
    const QString root = dir_.path();
    const bool asRoot = ::geteuid() == 0;
    {
        // Listening on port 0 lets the system choose. Both probes are open together, so the two
        // ports differ, and both close at the end of the block to free them for Dovecot.
        QTcpServer probe, tlsProbe;
        probe.listen(QHostAddress::LocalHost, 0);
        tlsProbe.listen(QHostAddress::LocalHost, 0);
        port_ = probe.serverPort();
        tlsPort_ = tlsProbe.serverPort();
    }
    // Loopback counts as secure to Dovecot: only the programs' own rule keeps the password off the wire.
    const QString ssl = tls ? QStringLiteral("ssl = required\nssl_cert = <%1\nssl_key = <%2\ndisable_plaintext_auth = yes\n")
                                  .arg(tls->CertFile(certName), tls->KeyFile(certName))
                            : QStringLiteral("ssl = no\ndisable_plaintext_auth = no\n");
    // tlsPort_ is set in either case, but something listens on it only when certificates were
    // given.
    const QString tlsListener = tls ? QStringLiteral("  inet_listener pop3s {\n    address = 127.0.0.1\n    port = %1\n"
                                                     "    ssl = yes\n  }\n").arg(tlsPort_)
                                    : QString();
    // Serves both passdb and userdb. With root /tmp/x and ids 1000, the fields after the password
    // read 1000:1000::/tmp/x/home/taro, and mail_location resolves its ~ from that home.
    writeFile(root + QStringLiteral("/passwd"),
              QStringLiteral("taro:{PLAIN}%1:%2:%3::%4/home/taro::\n").arg(Password).arg(uid_).arg(gid_).arg(root).toUtf8());
    QString users;
    // Switching users and chroot both need root, so a plain user runs the internal services under
    // its own name with chroot turned off.
    if (!asRoot) {
        const QString me = QString::fromLocal8Bit(::getpwuid(::geteuid())->pw_name);
        users = QStringLiteral("default_internal_user = %1\ndefault_login_user = %1\n"
                               "service pop3-login {\n  chroot =\n}\nservice anvil {\n  chroot =\n}\n").arg(me);
    }
    // Values go in by placeholder number, not by position: ssl fills %4 near the top, tlsListener
    // %5 inside pop3-login, and users %3 at the end. %u, %08Xu and %08Xv remain for Dovecot to
    // expand.
    writeFile(root + QStringLiteral("/dovecot.conf"), QStringLiteral(R"(protocols = pop3
listen = 127.0.0.1
base_dir = %1/run
state_dir = %1/state
log_path = %1/dovecot.log
%4auth_mechanisms = plain
auth_failure_delay = 0
login_trusted_networks = 127.0.0.0/8
first_valid_uid = 1
passdb {
  driver = passwd-file
  args = scheme=PLAIN username_format=%u %1/passwd
}
userdb {
  driver = passwd-file
  args = username_format=%u %1/passwd
}
mail_location = maildir:~/Maildir
pop3_uidl_format = %08Xu%08Xv
service pop3-login {
  inet_listener pop3 {
    address = 127.0.0.1
    port = %2
  }
%5}
%3)").arg(root).arg(port_).arg(users, ssl, tlsListener).toUtf8());
    process_.setProcessChannelMode(QProcess::MergedChannels);
    // Debian puts it into /usr/sbin, which a plain user's PATH may leave out.
    QString dovecot = QStandardPaths::findExecutable(QStringLiteral("dovecot"));
    if (dovecot.isEmpty())
        dovecot = QStandardPaths::findExecutable(QStringLiteral("dovecot"), {QStringLiteral("/usr/sbin")});
    // -F keeps Dovecot in the foreground, so process_ stays the server itself and its state and
    // termination can be relied on.
    process_.start(dovecot, {QStringLiteral("-F"), QStringLiteral("-c"), root + QStringLiteral("/dovecot.conf")});
    if (!process_.waitForStarted(5000)) {
        error_ = QStringLiteral("dovecot could not be started (the test command installs dovecot-pop3d)");
        return false;
    }
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 10000) {
        QTcpSocket probe;
        probe.connectToHost(QHostAddress::LocalHost, port_);
        // A connection alone is not enough; the server counts as ready once it has sent the first
        // bytes of its greeting.
        if (probe.waitForConnected(200) && probe.waitForReadyRead(2000))
            return true;
        // A process that has already ended, for instance over a taken port, stops the wait early
        // and lets the constructor retry soon.
        if (process_.state() == QProcess::NotRunning)
            break;
        QThread::msleep(50);
    }
    error_ = QStringLiteral("dovecot did not answer: ") + QString::fromLocal8Bit(process_.readAll()) + Log();
    return false;
}

DovecotServer::~DovecotServer()
{
    stop();
}

// Does nothing when no process runs, so the retry loop and the destructor can both call it.
// Dovecot gets five seconds to shut down in order before it is killed.
void DovecotServer::stop()
{
    if (process_.state() != QProcess::NotRunning) {
        process_.terminate();
        if (!process_.waitForFinished(5000))
            process_.kill();
        process_.waitForFinished(2000);
    }
}

// Delivers by writing straight into new and then giving the file to the mail user. The name must
// be unused, since an existing file of that name would be overwritten.
void DovecotServer::AddMail(const QString &name, const QByteArray &bytes) const
{
    const QString path = dir_.path() + QStringLiteral("/home/taro/Maildir/new/") + name;
    writeFile(path, bytes);
    ::chown(QFile::encodeName(path).constData(), uid_, gid_);
}

// Adds up both folders because a mail moves from new to cur once a session has seen it: one in new
// and two in cur make 3.
int DovecotServer::MailCount() const
{
    const QString maildir = dir_.path() + QStringLiteral("/home/taro/Maildir/");
    return int(QDir(maildir + QStringLiteral("new")).entryList(QDir::Files).size()
               + QDir(maildir + QStringLiteral("cur")).entryList(QDir::Files).size());
}

// Gives an empty string while no log exists, which the constructor's search for a port conflict
// takes as no conflict.
QString DovecotServer::Log() const
{
    QFile f(dir_.path() + QStringLiteral("/dovecot.log"));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

namespace {

QJsonObject readWith(const char *script, const QByteArray &mail)
{
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("mail")));
    if (!file.open(QIODevice::WriteOnly) || file.write(mail) != mail.size())
        return QJsonObject();
    file.close();
    QProcess reader;
    reader.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral(OMBRIX_TEST_SCRIPTS "/") + QLatin1String(script), file.fileName()});
    reader.waitForFinished(15000);
    return QJsonDocument::fromJson(reader.readAllStandardOutput()).object();
}

} // namespace

QJsonObject ReadReceivedMail(const QByteArray &mail)
{
    return readWith("read_received.py", mail);
}

QJsonObject ReadMailParts(const QByteArray &mail)
{
    return readWith("read_parts.py", mail);
}
