// The wait of a lock-step protocol engine: it sleeps on the event loop until
// its condition holds, the connection is lost, or the transfer falls below its
// speed floor (SpeedFloor): nothing moved for the time-out, or, once the
// time-out has passed, fewer than 1 KiB a second moved over the last
// time-out. Bytes received count when they arrive, bytes written once the
// server has acknowledged them, so a slow but steady transfer finishes however
// long it takes, while a server that trickles a byte now and then, or reads
// what is written only so, is given up after about the time-out.
#pragma once

#include <QString>

#include <functional>

class SocketControl;

struct ConnectionWatch {
    bool lost = false;        // the Close or Error event came
    QString lostText;         // what ended it, in words
    quint64 activity = 0;     // counts arrivals and write progress
    quint64 transferred = 0;  // bytes received
    // The connection whose written bytes count once acknowledged; none: only received bytes count.
    const SocketControl *socket = nullptr;
};

// The Timeout setting in whole seconds, from 1 s to one day: a larger number,
// however long, is one day; a missing, non-numeric or non-positive one is 60.
int TimeoutSetting(const QString &text);
// A connection attempt waits its own 30 seconds, or the time-out when that is shorter.
int ConnectTimeoutMs(int timeoutSeconds);

// Empty when `done` came true; otherwise the reason in words, beginning with `what`.
QString WaitOnConnection(const ConnectionWatch &watch, const std::function<bool()> &done, int timeoutSeconds,
                         const QString &what);
