#include "ConnectionWait.h"

#include "EventWait.h"
#include "ProgramEnd.h"

QString WaitOnConnection(const ConnectionWatch &watch, const std::function<bool()> &done, int timeoutSeconds,
                         const QString &what)
{
    for (;;) {
        const quint64 seen = watch.activity;
        WaitUntil([&] { return done() || watch.lost || watch.activity != seen; }, timeoutSeconds * 1000);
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
