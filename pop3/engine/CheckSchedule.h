// The clock of the timed check: every interval it asks whether the program is
// free (no session, no command procedure, no dialog, no check already under
// way) and, when it is, says the check is due. When it is not, that tick is
// let go and the next one tries again; nothing queues up. An interval of 0
// stops it. No window, no message box.
#pragma once

#include <QObject>
#include <QTimer>

#include <functional>

class CheckSchedule : public QObject {
    Q_OBJECT
public:
    explicit CheckSchedule(std::function<bool()> busy, QObject *parent = nullptr);

    // Minutes between checks (CheckInterval); 0 stops the clock. A change
    // starts the interval anew; the same value leaves the clock running.
    void SetIntervalMinutes(int minutes) { SetIntervalMs(qint64(minutes) * 60 * 1000); }
    // The same in milliseconds: the tests' short intervals.
    void SetIntervalMs(qint64 ms);
    qint64 IntervalMs() const { return intervalMs_; }
    bool Running() const { return timer_.isActive(); }
    // Ticks let go because the program was busy, since the clock started.
    int Skipped() const { return skipped_; }

signals:
    void Due();

private:
    void tick();

    std::function<bool()> busy_;
    QTimer timer_;
    qint64 intervalMs_ = 0;
    int skipped_ = 0;
};
