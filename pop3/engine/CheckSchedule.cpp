/*
 * Runs a repeating timer and, at each tick, asks the busy callback whether to emit Due or count a
 * skip. Without a callback it is never busy.
 */
#include "CheckSchedule.h"

CheckSchedule::CheckSchedule(std::function<bool()> busy, QObject *parent) : QObject(parent), busy_(std::move(busy))
{
    timer_.setTimerType(Qt::VeryCoarseTimer);  // a minute's clock needs no precision
    connect(&timer_, &QTimer::timeout, this, &CheckSchedule::tick);
}

void CheckSchedule::SetIntervalMs(qint64 ms)
{
    // The upper limit of one day, 86,400,000 ms, also keeps the cast to int below in range.
    ms = std::clamp<qint64>(ms, 0, qint64(24) * 60 * 60 * 1000);
    if (ms == intervalMs_ && (ms == 0 || timer_.isActive()))
        return;
    intervalMs_ = ms;
    skipped_ = 0;
    if (ms == 0) {
        timer_.stop();
        return;
    }
    timer_.setTimerType(ms < 60 * 1000 ? Qt::CoarseTimer : Qt::VeryCoarseTimer);
    timer_.start(int(ms));
}

void CheckSchedule::tick()
{
    if (busy_ && busy_()) {
        ++skipped_;
        return;
    }
    emit Due();
}
