// The desktop's ping of a window (_NET_WM_PING, EWMH), sent the way a window
// manager sends it: from a connection of its own to the X display, on a thread
// of its own, one ping at a time, each answered or still waiting when the next
// is due. Only on an X display (QT_QPA_PLATFORM=xcb).
#pragma once

#include <QtGlobal>

#include <atomic>
#include <thread>

class DesktopPing {
public:
    // Starts pinging `window` (an X window id) every `intervalMs`.
    DesktopPing(quint32 window, int intervalMs);
    ~DesktopPing();
    // Stops; the ping still unanswered counts as waiting until now.
    void Stop();
    bool Connected() const { return connected_; }
    int Answered() const { return answered_; }
    // The longest time a ping waited for its answer, in milliseconds.
    qint64 LongestWaitMs() const { return longest_; }

private:
    void run(quint32 window, int intervalMs);

    std::atomic<bool> stop_{false};
    std::atomic<bool> ready_{false};
    std::atomic<bool> connected_{false};
    std::atomic<int> answered_{0};
    std::atomic<qint64> longest_{0};
    std::thread thread_;
};
