/*
 * Turns the Timeout setting into bounded limits and waits under two of them at once: an idle
 * time-out that each change of the activity counter restarts, and an overall limit that grows with
 * the bytes moved. The watch is only read here, so its owner must update it while WaitUntil runs.
 */
#include "ConnectionWait.h"

#include "EventWait.h"
#include "ProgramEnd.h"

#include <QElapsedTimer>

#include <algorithm>
#include <climits>

namespace {

constexpr int DefaultTimeoutSeconds = 60;
constexpr int MaxTimeoutSeconds = 24 * 60 * 60;
constexpr int ConnectAttemptMs = 30000;

// Milliseconds of a time-out, in 64 bits: a day of them still fits a wait's int.
qint64 timeoutMs(int seconds)
{
    return qint64(std::clamp(seconds, 1, MaxTimeoutSeconds)) * 1000;
}

} // namespace

int TimeoutSetting(const QString &text)
{
    QStringView digits = QStringView(text).trimmed();
    // "+30" gives 30, while a lone "+" or "-5" falls back to the default.
    if (digits.startsWith(u'+'))
        digits = digits.sliced(1);
    if (digits.isEmpty() || !std::all_of(digits.begin(), digits.end(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
        return DefaultTimeoutSeconds;
    bool ok = false;
    const qulonglong seconds = digits.toULongLong(&ok);
    if (!ok || seconds > qulonglong(MaxTimeoutSeconds))
        return MaxTimeoutSeconds;  // more digits than 64 bits hold is longer than a day, too
    return seconds == 0 ? DefaultTimeoutSeconds : int(seconds);
}

int ConnectTimeoutMs(int timeoutSeconds)
{
    return int(std::min<qint64>(ConnectAttemptMs, timeoutMs(timeoutSeconds)));
}

qint64 OverallLimitMs(int timeoutSeconds, quint64 bytes)
{
    // With 60 s and 1 MiB moved this is 60000 + 16 * 1000 = 76000 ms. The cap of 2^40 keeps the
    // product within 64 bits.
    return timeoutMs(timeoutSeconds) + qint64(std::min<quint64>(bytes / 65536, quint64(1) << 40)) * 1000;
}

QString WaitOnConnection(const ConnectionWatch &watch, const std::function<bool()> &done, int timeoutSeconds,
                         const QString &what)
{
    QElapsedTimer started;
    started.start();
    const quint64 transferredAtStart = watch.transferred;
    bool overLimit = false;
    for (;;) {
        // Taken before the wait, so that any later arrival shows as a difference.
        const quint64 seen = watch.activity;
        const qint64 left = OverallLimitMs(timeoutSeconds, watch.transferred - transferredAtStart) - started.elapsed();
        const qint64 idle = timeoutMs(timeoutSeconds);
        WaitUntil([&] { return done() || watch.lost || watch.activity != seen; },
                  int(std::clamp<qint64>(std::min(idle, left), 0, INT_MAX)));
        // Asked before the loss, so an answer completed just as the connection closed still
        // counts.
        if (done())
            return QString();
        if (watch.lost || EndRequested())
            break;
        // A wait shortened by the overall limit is no idle time-out: 50 s in, with a limit of 76
        // s, only 26 s were left, less than the idle 60 s.
        if (watch.activity == seen && left >= idle)
            break;  // nothing came for the whole time-out
        // Computed afresh, as bytes moved during the wait have raised the limit.
        if (OverallLimitMs(timeoutSeconds, watch.transferred - transferredAtStart) <= started.elapsed()) {
            overLimit = true;
            break;
        }
        // Something arrived: the time-out starts again.
    }
    if (EndRequested())
        return QStringLiteral("プログラムを終了します");
    if (watch.lost)
        return what + QStringLiteral("中に接続が切れました: ") + watch.lostText;
    if (overLimit)
        return what + QStringLiteral("中に応答が %1 秒経っても終わりませんでした")
                          .arg(OverallLimitMs(timeoutSeconds, watch.transferred - transferredAtStart) / 1000);
    return what + QStringLiteral("中に %1 秒応答がありませんでした").arg(timeoutSeconds);
}
