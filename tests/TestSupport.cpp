#include "TestSupport.h"

#include "Codes.h"
#include "DataFolder.h"
#include "ProgramEnd.h"

#include <QDir>
#include <QFile>

#include <csignal>
#include <sys/resource.h>

TestEnvironment::TestEnvironment()
{
    qputenv(DataFolderVariable, dir_.path().toUtf8());
    ResetEndRequest();
    SetEndHandler([this] { ++endRequests; });
    Prompts::SetResponder([this](const Prompts::Box &box) {
        boxes.append(box);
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

QByteArray Sjis(const QString &text)
{
    return Codes::toSjis(text);
}
