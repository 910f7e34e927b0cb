#include "ConnectionWait.h"

#include "EventWait.h"
#include "ProgramEnd.h"

#include <algorithm>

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

QString WaitOnConnection(const ConnectionWatch &watch, const std::function<bool()> &done, int timeoutSeconds,
                         const QString &what)
{
    for (;;) {
        const quint64 seen = watch.activity;
        WaitUntil([&] { return done() || watch.lost || watch.activity != seen; }, int(timeoutMs(timeoutSeconds)));
        if (done())
            return QString();
        if (watch.lost || EndRequested() || watch.activity == seen)
            break;
        // Something arrived: the time-out starts again.
    }
    if (EndRequested())
        return QStringLiteral("プログラムを終了します");
    if (watch.lost)
        return what + QStringLiteral("中に接続が切れました: ") + watch.lostText;
    return what + QStringLiteral("中に %1 秒応答がありませんでした").arg(timeoutSeconds);
}
