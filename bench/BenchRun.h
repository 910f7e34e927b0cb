// What the end-to-end benchmark needs around its figures: whole commands run
// and timed from outside, medians, peak memory, and the table of ratios.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <vector>

// One finished command: its wall time and exit status.
struct CommandRun {
    double ms = 0;
    int status = -1;
    QByteArray output;  // its standard output, when asked to keep it
};

// Runs `argv` (no shell) with standard input from `stdinFile` (or /dev/null)
// and standard output thrown away, or kept when `keepOutput`.
CommandRun RunCommand(const QStringList &argv, const QString &stdinFile = QString(), bool keepOutput = false);
// A pipeline or redirection, through /bin/sh -c.
CommandRun RunShell(const QString &script, bool keepOutput = false);

double Median(std::vector<double> values);

// This process's peak and present resident memory, from /proc/self/status.
double VmHwmMiB();
double VmRssMiB();
// Starts the high-water mark afresh (from the memory in use now).
void ResetVmHwm();

// The figures: one line per figure with ours, the peer, the ratio and its goal
// (or its aim: a figure worth reaching that is no goal); then the closing lines
// with the worst ratio measured against its goal, and against its aim.
class RatioTable {
public:
    void Add(const QString &what, double ours, double peer, double goal, const char *unit = "ms");
    void AddAim(const QString &what, double ours, double peer, double aim, const char *unit = "ms");
    // A figure without a peer (memory as a multiple of the mail): the value is the ratio.
    void AddValue(const QString &what, double value, double goal, const QString &note);
    void AddValueAim(const QString &what, double value, double aim, const QString &note);
    // Prints the closing line; true when every figure met its goal.
    bool Close() const;

private:
    struct Worst {
        double ratio = 0;  // to its goal or aim
        QString what;
        void Take(const QString &what, double value, double bound, const char *kind);
    };
    void addValue(const QString &what, double value, double bound, const QString &note, const char *kind, Worst &worst);
    void addRatio(const QString &what, double ours, double peer, double bound, const char *unit, const char *kind,
                  Worst &worst);
    Worst worst_, worstAim_;
};
