#include "TestSupport.h"

#include "Codes.h"
#include "DataFolder.h"
#include "ProgramEnd.h"

#include <malloc.h>
#include <QDir>
#include <QFile>

#include <QHostAddress>
#include <QTest>

#include <arpa/inet.h>
#include <csignal>
#include <netinet/in.h>
#include <sys/socket.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

TestEnvironment::TestEnvironment()
{
    qputenv(DataFolderVariable, dir_.path().toUtf8());
    ResetEndRequest();
    SetEndHandler([this] { ++endRequests; });
    Prompts::SetResponder([this](const Prompts::Box &box) {
        boxes.append(box);
        // A plain message takes no answer from the queue, so the answers line up with the
        // questions alone.
        if (!box.isQuestion || answers.empty())
            return true;
        const bool answer = answers.front();
        answers.pop_front();
        return answer;
    });
    Prompts::SetPasswordResponder([this](const Prompts::PasswordRequest &request) {
        passwordRequests.append(request);
        if (passwords.empty())
            return Prompts::PasswordAnswer();
        const Prompts::PasswordAnswer answer = passwords.front();
        passwords.pop_front();
        return answer;
    });
    // The tests never reach the desktop's own secret store: only a test that
    // brings a private one (tests/with_keyring.sh) keeps its session bus.
    if (!qEnvironmentVariableIsSet("OMBRIX_TEST_KEYRING"))
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
}

TestEnvironment::~TestEnvironment()
{
    // The handlers capture this, so they are taken out before the members they write to are
    // destroyed.
    Prompts::SetResponder(nullptr);
    Prompts::SetModalRunner(nullptr);
    Prompts::SetPasswordResponder(nullptr);
    SetEndHandler(nullptr);
    ResetEndRequest();
    qunsetenv(DataFolderVariable);
}

QString TestEnvironment::Path(const QString &fileName) const
{
    return QDir(dir_.path()).filePath(fileName);
}

void TestEnvironment::WriteFile(const QString &fileName, const QByteArray &bytes) const
{
    QFile f(Path(fileName));
    if (!f.open(QIODevice::WriteOnly))
        qFatal("cannot write the fixture %s", qPrintable(fileName));
    f.write(bytes);
}

QByteArray TestEnvironment::ReadFile(const QString &fileName) const
{
    QFile f(Path(fileName));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool TestEnvironment::FileExists(const QString &fileName) const
{
    return QFile::exists(Path(fileName));
}

void TestEnvironment::WriteUnreadable(const QString &fileName) const
{
    QFile::remove(Path(fileName));
    // A read from the start of /proc/self/mem asks for address 0, which is not mapped, and fails
    // with EIO.
    if (!QFile::link(QStringLiteral("/proc/self/mem"), Path(fileName)))
        qFatal("cannot make the unreadable fixture %s", qPrintable(fileName));
}

QStringList TestEnvironment::BoxTexts() const
{
    QStringList texts;
    for (const Prompts::Box &b : boxes)
        texts.append(b.text);
    return texts;
}

FileSizeLimit::FileSizeLimit(qint64 bytes)
{
    // Without this the kernel ends the process with SIGXFSZ instead of failing the write.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{};
    getrlimit(RLIMIT_FSIZE, &limit);
    // Only the soft limit is changed, so it can be raised again without privileges. An unlimited
    // value becomes -1 here and turns back into the same value in the destructor.
    previous_ = qint64(limit.rlim_cur);
    limit.rlim_cur = rlim_t(bytes);
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
        qFatal("cannot set the file-size limit");
}

FileSizeLimit::~FileSizeLimit()
{
    rlimit limit{};
    getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = rlim_t(previous_);
    setrlimit(RLIMIT_FSIZE, &limit);
}

namespace {

bool setImmutable(const QString &path, bool on)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    int flags = 0;
    bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    // The flags were read first so that the file's other attributes survive.
    flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
    ok = ok && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    ::close(fd);
    return ok;
}

} // namespace

UndeletableFile::UndeletableFile(const TestEnvironment &env, const QString &fileName)
    : folder_(env.Path(QString())), file_(env.Path(fileName))
{
    // Deleting needs write permission on the folder rather than on the file itself.
    if (::geteuid() != 0) {
        done_ = ::chmod(QFile::encodeName(folder_).constData(), 0555) == 0;
    } else {
        immutable_ = setImmutable(file_, true);
        done_ = immutable_;
    }
}

UndeletableFile::~UndeletableFile()
{
    // Must run before the environment removes its folder, which the lock would hinder, so declare
    // this object after the TestEnvironment.
    if (immutable_)
        setImmutable(file_, false);
    else if (done_)
        ::chmod(QFile::encodeName(folder_).constData(), 0755);
}

SilentHost::SilentHost()
{
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    // The port is still 0 here, so bind() picks a free one and getsockname() tells which.
    if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0
        || ::getsockname(fd_, reinterpret_cast<sockaddr *>(&addr), &len) != 0 || ::listen(fd_, 0) != 0)
        qFatal("cannot open the silent listener");
    const quint16 port = ntohs(addr.sin_port);
    host_ = QStringLiteral("127.0.0.1:%1").arg(port);
    // With a backlog of 0 Linux queues one finished connection, so four attempts are more than
    // enough. Nothing accepts them, so the queue stays full.
    for (int i = 0; i < 4; ++i) {
        fillers_.push_back(std::make_unique<QTcpSocket>());
        fillers_.back()->connectToHost(QHostAddress::LocalHost, port);
    }
    QTest::qWait(200);  // the fillers take the backlog
}

SilentHost::~SilentHost()
{
    // Members are destroyed after the destructor's body, so without this the sockets would outlive
    // the listener.
    fillers_.clear();
    ::close(fd_);
}

QByteArray Sjis(const QString &text)
{
    return Codes::toSjis(text);
}

qint64 HeapBytes()
{
    const struct mallinfo2 info = mallinfo2();
    return qint64(info.uordblks + info.hblkhd);
}

qint64 PeakKiB()
{
    QFile status(u"/proc/self/status"_qs);
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

void ResetPeak()
{
    QFile clear(u"/proc/self/clear_refs"_qs);
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}
