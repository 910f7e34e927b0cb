/*
 * Keeps the Qt event loop turning while a caller waits for a condition, a deadline or the
 * program's end.
 */
#include "EventWait.h"

#include "ProgramEnd.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>

void DoEvents()
{
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

bool WaitUntil(const std::function<bool()> &done, int timeoutMs)
{
    const QDeadlineTimer deadline = timeoutMs < 0 ? QDeadlineTimer(QDeadlineTimer::Forever)
                                                  : QDeadlineTimer(timeoutMs);
    // A timer that fires at the deadline wakes the sleeping loop.
    QTimer wake;
    wake.setSingleShot(true);
    if (timeoutMs >= 0)
        wake.start(timeoutMs);
    // The condition is tested first, so one that already holds returns true even with a timeout of
    // 0.
    while (!done()) {
        if (EndRequested() || deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}
