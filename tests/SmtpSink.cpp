/*
 * Runs a Python SMTP server as a child process and reads back what it leaves in a folder of its
 * own. The constructor picks a port, passes the options as arguments and waits for the script to
 * report that it is ready. Mails are numbered files, so a test first waits for number n and then
 * reads its content or envelope.
 */
#include "SmtpSink.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QTcpServer>
#include <QThread>

namespace {
// Debian's own interpreter, which has python3-aiosmtpd.
const QString Python = QStringLiteral("/usr/bin/python3");
const QString Scripts = QStringLiteral(OMBRIX_TEST_SCRIPTS);
} // namespace

SmtpSink::SmtpSink() : SmtpSink(Options()) {}

SmtpSink::SmtpSink(const Options &options)
{
    {
        // The system picks a free port; the probe closes at the end of this block so that the
        // script can bind it.
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        port_ = probe.serverPort();
    }
    QStringList arguments{Scripts + QStringLiteral("/smtp_sink.py"), QString::number(port_), dir_.path()};
    if (options.tls != Options::NoTls && options.certificates)
        arguments << (options.tls == Options::StartTls ? QStringLiteral("--starttls") : QStringLiteral("--implicit"))
                  << options.certificates->CertFile() << options.certificates->KeyFile();
    if (!options.user.isEmpty())
        arguments << QStringLiteral("--user") << options.user << options.password << QStringLiteral("--mechanisms")
                  << options.mechanisms;
    process_.start(Python, arguments);
    // Output that comes without "ready" counts as a failed start too.
    if (!process_.waitForStarted(5000) || !process_.waitForReadyRead(15000)
        || !process_.readAllStandardOutput().contains("ready"))
        error_ = QStringLiteral("aiosmtpd did not start (the test command installs python3-aiosmtpd): ")
                 + QString::fromLocal8Bit(process_.readAllStandardError());
}

SmtpSink::~SmtpSink()
{
    process_.terminate();
    if (!process_.waitForFinished(5000))
        process_.kill();
    process_.waitForFinished(2000);
}

bool SmtpSink::WaitForMail(int n, int timeoutMs) const
{
    QElapsedTimer t;
    t.start();
    while (!QFile::exists(dir_.filePath(QStringLiteral("%1.eml").arg(n)))) {
        if (t.elapsed() > timeoutMs)
            return false;
        // Sleeps without running an event loop, so a client on this thread makes no progress
        // meanwhile.
        QThread::msleep(20);
    }
    return true;
}

int SmtpSink::MailCount() const
{
    return int(QDir(dir_.path()).entryList({QStringLiteral("*.eml")}, QDir::Files).size());
}

QJsonObject SmtpSink::Read(int n) const
{
    QProcess reader;
    reader.start(Python, {Scripts + QStringLiteral("/read_mail.py"), dir_.filePath(QStringLiteral("%1.eml").arg(n))});
    reader.waitForFinished(15000);
    // No output, or output that is no JSON object, gives an empty object rather than an error.
    return QJsonDocument::fromJson(reader.readAllStandardOutput()).object();
}

QJsonObject SmtpSink::Envelope(int n) const
{
    QFile f(dir_.filePath(QStringLiteral("%1.json").arg(n)));
    f.open(QIODevice::ReadOnly);
    return QJsonDocument::fromJson(f.readAll()).object();
}

QByteArray SmtpSink::Raw(int n) const
{
    QFile f(dir_.filePath(QStringLiteral("%1.eml").arg(n)));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QString SmtpSink::AuthLog() const
{
    QFile f(dir_.filePath(QStringLiteral("auth.log")));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}
