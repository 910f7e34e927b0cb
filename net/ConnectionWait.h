// The wait of a lock-step protocol engine: it sleeps on the event loop until
// its condition holds, the connection is lost, or the time-out passes with
// nothing arriving. Every arrival (and every write progress) starts the
// time-out again, so a long answer that keeps coming is not cut off; but one
// wait never lasts longer than the time-out plus one second for every 64 KiB
// moved during it, so a server that trickles a byte now and then is given up
// on while a slow but steady transfer still finishes.
#pragma once

#include <QString>

#include <functional>

struct ConnectionWatch {
    bool lost = false;        // the Close or Error event came
    QString lostText;         // what ended it, in words
    quint64 activity = 0;     // counts arrivals and write progress
    quint64 transferred = 0;  // bytes received and written
};

// The Timeout setting in whole seconds, from 1 s to one day: a larger number,
// however long, is one day; a missing, non-numeric or non-positive one is 60.
int TimeoutSetting(const QString &text);
// A connection attempt waits its own 30 seconds, or the time-out when that is shorter.
int ConnectTimeoutMs(int timeoutSeconds);
// The longest a wait may last, in milliseconds, when `bytes` moved during it.
qint64 OverallLimitMs(int timeoutSeconds, quint64 bytes);

// Empty when `done` came true; otherwise the reason in words, beginning with `what`.
QString WaitOnConnection(const ConnectionWatch &watch, const std::function<bool()> &done, int timeoutSeconds,
                         const QString &what);
