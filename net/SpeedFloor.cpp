#include "SpeedFloor.h"

#include <algorithm>

SpeedFloor::SpeedFloor(int timeoutSeconds, qint64 startMs)
    : windowMs_(qint64(std::max(timeoutSeconds, 1)) * 1000),
      floorBytes_(quint64(std::max(timeoutSeconds, 1)) * MinBytesPerSecond),
      sliceMs_(windowMs_ / 256),
      startMs_(startMs),
      lastMoveMs_(startMs)
{
}

void SpeedFloor::dropBefore(qint64 nowMs)
{
    // A slice counts while it is younger than the window: it never counts again once older.
    while (!slices_.empty() && slices_.front().last <= nowMs - windowMs_)
        slices_.pop_front();
}

void SpeedFloor::Moved(qint64 nowMs, quint64 bytes)
{
    if (bytes == 0)
        return;
    lastMoveMs_ = std::max(lastMoveMs_, nowMs);
    // Bytes count as moved at the end of their slice: rounding never gives up early.
    if (!slices_.empty() && nowMs - slices_.back().first < sliceMs_) {
        slices_.back().last = std::max(slices_.back().last, nowMs);
        slices_.back().bytes += bytes;
    } else {
        slices_.push_back({nowMs, nowMs, bytes});
    }
    dropBefore(nowMs);
}

quint64 SpeedFloor::BytesInWindow(qint64 nowMs) const
{
    quint64 sum = 0;
    for (auto s = slices_.rbegin(); s != slices_.rend() && s->last > nowMs - windowMs_; ++s)
        sum += s->bytes;
    return sum;
}

SpeedFloor::Verdict SpeedFloor::Check(qint64 nowMs) const
{
    if (nowMs - lastMoveMs_ >= windowMs_)
        return Verdict::Silent;
    if (nowMs - startMs_ >= windowMs_ && nowMs - lastMoveMs_ < windowMs_ / 2 && BytesInWindow(nowMs) < floorBytes_)
        return Verdict::TooSlow;
    return Verdict::Going;
}

qint64 SpeedFloor::GiveUpMs() const
{
    const qint64 silent = lastMoveMs_ + windowMs_;
    const qint64 floorFrom = startMs_ + windowMs_;
    // Without new bytes the window only loses slices, oldest first: the floor
    // fails at its start, or as soon as enough slices have left it.
    quint64 left = 0;
    for (const Slice &s : slices_)
        left += s.bytes;
    qint64 tooSlow = silent;
    if (left < floorBytes_) {
        tooSlow = floorFrom;
    } else {
        for (const Slice &s : slices_) {
            left -= s.bytes;
            if (left < floorBytes_) {
                tooSlow = std::max(floorFrom, s.last + windowMs_);
                break;
            }
        }
    }
    // Once half the window has passed without a byte, only the silence is left to wait for.
    return tooSlow < lastMoveMs_ + windowMs_ / 2 ? tooSlow : silent;
}
