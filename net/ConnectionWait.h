// The wait of a lock-step protocol engine: it sleeps on the event loop until
// its condition holds, the connection is lost, or the time-out passes with
// nothing arriving. Every arrival (and every write progress) starts the
// time-out again, so a long answer that keeps coming is never cut off.
#pragma once

#include <QString>

#include <functional>

struct ConnectionWatch {
    bool lost = false;      // the Close or Error event came
    QString lostText;       // what ended it, in words
    quint64 activity = 0;   // counts arrivals and write progress
};

// Empty when `done` came true; otherwise the reason in words, beginning with `what`.
QString WaitOnConnection(const ConnectionWatch &watch, const std::function<bool()> &done, int timeoutSeconds,
                         const QString &what);
