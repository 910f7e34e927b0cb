// What every test of the programs shares: a data folder of its own, message
// boxes answered without a person, and the program's end recorded instead of
// carried out.
#pragma once

#include "Prompts.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <deque>
#include <memory>
#include <vector>

class TestEnvironment {
public:
    TestEnvironment();
    ~TestEnvironment();

    QString Path(const QString &fileName) const;
    void WriteFile(const QString &fileName, const QByteArray &bytes) const;
    QByteArray ReadFile(const QString &fileName) const;
    bool FileExists(const QString &fileName) const;
    // Puts a file in the data folder whose every read fails with an I/O error,
    // as on a failing disk (a link to /proc/self/mem, for root as for anyone).
    void WriteUnreadable(const QString &fileName) const;

    // The boxes shown so far.
    QList<Prompts::Box> boxes;
    // Answers for the coming questions, Yes when none is left.
    std::deque<bool> answers;
    QStringList BoxTexts() const;

    // The password dialogs shown so far, and the answers for the coming ones
    // (cancelled when none is left).
    QList<Prompts::PasswordRequest> passwordRequests;
    std::deque<Prompts::PasswordAnswer> passwords;

    int endRequests = 0;

private:
    QTemporaryDir dir_;
};

// A full disk for the files this process writes while it lives: the file-size
// limit (RLIMIT_FSIZE) makes every write past `bytes` fail with EFBIG, as
// ENOSPC does, and needs neither root nor a file system of its own. Programs
// started meanwhile inherit it.
class FileSizeLimit {
public:
    explicit FileSizeLimit(qint64 bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;

private:
    qint64 previous_;
};

// A file of the data folder that cannot be deleted while this lives: its folder
// is made read-only, or for root (whom that does not stop) the file gets the
// immutable flag. Possible() is false where neither can be done.
class UndeletableFile {
public:
    UndeletableFile(const TestEnvironment &env, const QString &fileName);
    ~UndeletableFile();
    UndeletableFile(const UndeletableFile &) = delete;
    UndeletableFile &operator=(const UndeletableFile &) = delete;
    bool Possible() const { return done_; }

private:
    QString folder_, file_;
    bool immutable_ = false;
    bool done_ = false;
};

// A loopback address:port whose connection attempts go unanswered: a listener
// with a full backlog drops them, as a firewall that drops packets would.
class SilentHost {
public:
    SilentHost();
    ~SilentHost();
    SilentHost(const SilentHost &) = delete;
    SilentHost &operator=(const SilentHost &) = delete;
    QString HostText() const { return host_; }

private:
    int fd_ = -1;
    QString host_;
    std::vector<std::unique_ptr<QTcpSocket>> fillers_;
};

// Shift_JIS bytes of a text, for fixtures.
QByteArray Sjis(const QString &text);

// Under AddressSanitizer every copy is slower and freed memory is held back a
// while: time and memory bounds of the tests are multiplied by this.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr int SanitizerFactor = 4;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr int SanitizerFactor = 4;
#else
inline constexpr int SanitizerFactor = 1;
#endif
#else
inline constexpr int SanitizerFactor = 1;
#endif

// Bytes the program holds on the heap now (glibc's malloc statistics), for
// bounds on what a data structure keeps; meaningless under AddressSanitizer,
// whose allocator it does not see (the bounds are multiplied by SanitizerFactor).
qint64 HeapBytes();

// The peak resident size of this process in KiB (VmHWM), and its reset to the
// present size, for bounds on what a whole fetch takes at its worst.
qint64 PeakKiB();
void ResetPeak();
