/*
 * Wraps QtKeychain jobs in calls that look synchronous. Read, Write and Remove each build a job on
 * the stack and pass it to run, which serves events until the job ends or the time is up; only
 * then is the job's error looked at.
 */
#include "SecretStore.h"

#include "EventWait.h"

#include <qt6keychain/keychain.h>

namespace SecretStore {

namespace {

// A store that does not answer within this time counts as not running.
constexpr int AnswerMs = 10000;

// Runs a job to its end on the event loop; false when it did not end in time.
bool run(QKeychain::Job &job)
{
    bool finished = false;
    QObject::connect(&job, &QKeychain::Job::finished, [&finished] { finished = true; });
    // The job lives on the caller's stack, so it must not delete itself when finished.
    job.setAutoDelete(false);
    job.start();
    // Also false when the program is ending, which callers report as no answer.
    return WaitUntil([&finished] { return finished; }, AnswerMs);
}

QString unavailableReason(const QKeychain::Job &job)
{
    if (job.error() == QKeychain::NoBackendAvailable || job.error() == QKeychain::NotImplemented)
        return QStringLiteral("パスワードの保管場所 (Secret Service) が動いていません");
    return QStringLiteral("パスワードの保管場所が使えません: ") + job.errorString();
}

} // namespace

QString KeyFor(const QString &user, const QString &host)
{
    return user + u'@' + host.trimmed().toLower();
}

Lookup Read(const QString &key, const QString &service)
{
    QKeychain::ReadPasswordJob job(service);
    job.setKey(key);
    // Starts as Unavailable, so the failure paths need only fill in the reason.
    Lookup result;
    if (!run(job)) {
        result.reason = QStringLiteral("パスワードの保管場所が応答しません");
        return result;
    }
    if (job.error() == QKeychain::NoError) {
        result.state = Lookup::Found;
        result.password = job.textData();
    } else if (job.error() == QKeychain::EntryNotFound) {
        result.state = Lookup::NotFound;
    } else {
        result.reason = unavailableReason(job);
    }
    return result;
}

bool Write(const QString &key, const QString &password, QString *reason, const QString &service)
{
    QKeychain::WritePasswordJob job(service);
    job.setKey(key);
    job.setTextData(password);
    if (!run(job)) {
        *reason = QStringLiteral("パスワードの保管場所が応答しません");
        return false;
    }
    if (job.error() != QKeychain::NoError) {
        *reason = unavailableReason(job);
        return false;
    }
    return true;
}

void Remove(const QString &key, const QString &service)
{
    QKeychain::DeletePasswordJob job(service);
    job.setKey(key);
    // The outcome is dropped: neither a missing entry nor a silent store is reported.
    run(job);
}

} // namespace SecretStore
