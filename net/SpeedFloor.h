// The speed floor of a wait: a transfer is given up when nothing moved for the
// time-out, or when, once the time-out has passed since the wait began, fewer
// than 1 KiB a second on average moved over the last time-out. A slow but
// steady link finishes however long it takes; a server that trickles a byte
// now and then is given up after about the time-out.
//
// A transfer that has stopped for half the time-out is left to the silence,
// so a server that sent a little and then fell silent is told as silent; a
// trickle, which keeps moving, is too slow.
//
// The meter is fed with the bytes moved and the times they moved, read from
// any millisecond clock that does not go back, and keeps a sliding window of
// the last time-out in at most about 256 slices, so its size does not grow
// with the transfer.
#pragma once

#include <QtGlobal>

#include <deque>

class SpeedFloor {
public:
    static constexpr quint64 MinBytesPerSecond = 1024;

    enum class Verdict { Going, Silent, TooSlow };

    SpeedFloor(int timeoutSeconds, qint64 startMs);

    // `bytes` moved at `nowMs`.
    void Moved(qint64 nowMs, quint64 bytes);
    Verdict Check(qint64 nowMs) const;
    // The earliest time at which Check gives up if nothing more moves.
    qint64 GiveUpMs() const;
    // The bytes that moved in the window that ends at `nowMs`.
    quint64 BytesInWindow(qint64 nowMs) const;
    qint64 WindowMs() const { return windowMs_; }
    quint64 FloorBytes() const { return floorBytes_; }

private:
    struct Slice {
        qint64 first;  // when its first bytes moved
        qint64 last;   // when its last bytes moved: the slice counts as moved then
        quint64 bytes;
    };
    void dropBefore(qint64 nowMs);

    qint64 windowMs_;
    quint64 floorBytes_;
    qint64 sliceMs_;  // bytes that move within this of a slice's first join it
    qint64 startMs_;
    qint64 lastMoveMs_;
    std::deque<Slice> slices_;  // oldest first
};
