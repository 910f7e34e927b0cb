/*
 * Turns sleeps on the event loop into one bounded wait for a protocol step. WaitOnConnection notes
 * how many bytes have moved, sleeps until the step is done, the watch changes or the give-up
 * moment comes, then hands the growth to a SpeedFloor and goes round again while its verdict is
 * Going. The watch is held by reference because it changes under the loop while events are served.
 * The reason for leaving the loop is worked out after it, from the same state.
 */
#include "ConnectionWait.h"

#include "EventWait.h"
#include "ProgramEnd.h"
#include "SocketControl.h"
#include "SpeedFloor.h"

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
    if (digits.startsWith(u'+'))
        digits = digits.sliced(1);
    // Only ASCII digits pass: "+90" gives 90, while "-5" and "1.5" give 60.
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
    // A time-out of 10 gives 10000 ms; the default 60 is held to 30000.
    return int(std::min<qint64>(ConnectAttemptMs, timeoutMs(timeoutSeconds)));
}

QString WaitOnConnection(const ConnectionWatch &watch, const std::function<bool()> &done, int timeoutSeconds,
                         const QString &what)
{
    // Acknowledgements raise no event: while written bytes are in flight the wait looks again this often.
    constexpr qint64 PollMs = 250;
    const int seconds = std::clamp(timeoutSeconds, 1, MaxTimeoutSeconds);
    const auto moved = [&watch] {
        return watch.transferred + (watch.socket ? watch.socket->BytesDelivered() : 0);
    };
    QElapsedTimer clock;
    clock.start();
    SpeedFloor floor(seconds, 0);
    quint64 movedSoFar = moved();
    SpeedFloor::Verdict verdict = SpeedFloor::Verdict::Going;
    for (;;) {
        // Read before the sleep, so activity during it differs from this value and ends the wait.
        const quint64 seen = watch.activity;
        qint64 sleep = floor.GiveUpMs() - clock.elapsed();
        if (watch.socket && watch.socket->BytesInFlight() > 0)
            sleep = std::min(sleep, PollMs);
        // The lower bound of 1 matters: WaitUntil takes a negative limit as no limit at all.
        WaitUntil([&] { return done() || watch.lost || watch.activity != seen; },
                  int(std::clamp<qint64>(sleep, 1, INT_MAX)));
        // Tested before the loss, so a step completed just before the connection closed still
        // succeeds.
        if (done())
            return QString();
        if (watch.lost || EndRequested())
            break;
        const quint64 now = moved();
        // The counts are unsigned: without this test a fallen count would wrap to a huge transfer.
        if (now > movedSoFar)
            floor.Moved(clock.elapsed(), now - movedSoFar);
        movedSoFar = now;  // a count that fell belongs to a new connection
        verdict = floor.Check(clock.elapsed());
        if (verdict != SpeedFloor::Verdict::Going)
            break;
    }
    if (EndRequested())
        return QStringLiteral("プログラムを終了します");
    if (watch.lost)
        return what + QStringLiteral("中に接続が切れました: ") + watch.lostText;
    if (verdict == SpeedFloor::Verdict::TooSlow)
        return what + QStringLiteral("中に応答が %1 秒経っても終わりませんでした")
                          .arg(clock.elapsed() / 1000)
               + QStringLiteral(" (最後の %1 秒間の転送は %2 バイトで、毎秒 1 KiB に足りません)")
                     .arg(seconds)
                     .arg(floor.BytesInWindow(clock.elapsed()));
    return what + QStringLiteral("中に %1 秒応答がありませんでした").arg(seconds);
}
