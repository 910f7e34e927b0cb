/*
 * Starts commands with posix_spawnp and times them by wall clock, reads this process's memory
 * figures from /proc, and prints benchmark rows while remembering the worst one. RunShell goes
 * through RunCommand, so both share the same timing and status rules. The table's public adders
 * funnel into addRatio or addValue, which print a row and pass it to Worst::Take. Goals and aims
 * keep separate worst records, and Close reads them, so it belongs after the last row.
 */
#include "BenchRun.h"

#include <QElapsedTimer>
#include <QFile>

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

CommandRun RunCommand(const QStringList &argv, const QString &stdinFile, bool keepOutput)
{
    CommandRun run;
    std::vector<QByteArray> args;
    for (const QString &a : argv)
        args.push_back(a.toLocal8Bit());
    // These pointers borrow the bytes held in args, so args must stay alive and unchanged until
    // the spawn returns.
    std::vector<char *> cargs;
    for (QByteArray &a : args)
        cargs.push_back(a.data());
    // The spawn call finds the end of the argument list by this null pointer.
    cargs.push_back(nullptr);
    int outPipe[2] = {-1, -1};
    if (keepOutput && ::pipe(outPipe) != 0)
        return run;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const QByteArray in = stdinFile.isEmpty() ? QByteArray("/dev/null") : QFile::encodeName(stdinFile);
    posix_spawn_file_actions_addopen(&actions, 0, in.constData(), O_RDONLY, 0);
    if (keepOutput) {
        // The child applies these actions in the order added: the write end must become descriptor
        // 1 before the original is closed.
        posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
        posix_spawn_file_actions_addclose(&actions, outPipe[0]);
        posix_spawn_file_actions_addclose(&actions, outPipe[1]);
    } else {
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    }
    QElapsedTimer t;
    // Started before the spawn, so the figure includes the cost of creating the process.
    t.start();
    pid_t pid = -1;
    const int spawned = posix_spawnp(&pid, cargs[0], &actions, nullptr, cargs.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent drops its own write end first, otherwise read would never report end of file.
    // Draining comes before waitpid because a child blocked on a full pipe could not exit.
    if (keepOutput) {
        ::close(outPipe[1]);
        if (spawned == 0) {
            char buffer[65536];
            for (ssize_t n; (n = ::read(outPipe[0], buffer, sizeof buffer)) > 0;)
                run.output.append(buffer, n);
        }
        ::close(outPipe[0]);
    }
    if (spawned != 0)
        return run;
    int status = 0;
    ::waitpid(pid, &status, 0);
    run.ms = double(t.nsecsElapsed()) / 1e6;
    // A command killed by a signal gives -1, the same status as one that never started.
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

CommandRun RunShell(const QString &script, bool keepOutput)
{
    return RunCommand({QStringLiteral("/bin/sh"), QStringLiteral("-c"), script}, QString(), keepOutput);
}

double Median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    // An even count averages the two middle values: 4, 1, 3, 2 sorts to 1, 2, 3, 4 and gives (2 +
    // 3) / 2 = 2.5.
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

namespace {
double statusMiB(const char *key)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    // The kernel writes these values in kB, so "VmHWM:   20480 kB" is cut to "20480" and becomes
    // 20 MiB.
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(qsizetype(qstrlen(key))).trimmed().split(' ').first().toDouble() / 1024.0;
    return 0;
}
} // namespace

double VmHwmMiB() { return statusMiB("VmHWM:"); }
double VmRssMiB() { return statusMiB("VmRSS:"); }

void ResetVmHwm()
{
    // Linux resets the high-water mark to the memory in use now.
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (!f.open(QIODevice::WriteOnly) || f.write("5") != 1)
        qWarning("cannot reset VmHWM: the peak includes the time before the fetch");
}

void RatioTable::Worst::Take(const QString &figure, double value, double bound, const char *kind)
{
    // Dividing by the bound makes rows with different bounds comparable: 1.2 against 1.0 scores
    // 1.2 and outranks 2.4 against 3.0, which scores 0.8. On a tie the earlier row stays.
    if (value / bound <= ratio)
        return;
    ratio = value / bound;
    what = QStringLiteral("%1: %2 (%3 %4)").arg(figure).arg(value, 0, 'f', 2).arg(QLatin1String(kind)).arg(bound, 0, 'f', 2);
}

void RatioTable::addRatio(const QString &what, double ours, double peer, double bound, const char *unit,
                          const char *kind, Worst &worst)
{
    const double ratio = peer > 0 ? ours / peer : 0;
    std::printf("%-52s ours %9.1f %s  peer %9.1f %s  ratio %6.2f  %s <= %4.2f%s\n", qPrintable(what), ours, unit,
                peer, unit, ratio, kind, bound, ratio <= bound ? "" : "  MISSED");
    std::fflush(stdout);
    worst.Take(what, ratio, bound, kind);
}

void RatioTable::Add(const QString &what, double ours, double peer, double goal, const char *unit)
{
    addRatio(what, ours, peer, goal, unit, "goal", worst_);
}

void RatioTable::AddAim(const QString &what, double ours, double peer, double aim, const char *unit)
{
    addRatio(what, ours, peer, aim, unit, "aim", worstAim_);
}

void RatioTable::addValue(const QString &what, double value, double bound, const QString &note, const char *kind,
                          Worst &worst)
{
    std::printf("%-52s %-34s ratio %6.2f  %s <= %4.2f%s\n", qPrintable(what), qPrintable(note), value, kind, bound,
                value <= bound ? "" : "  MISSED");
    std::fflush(stdout);
    worst.Take(what, value, bound, kind);
}

void RatioTable::AddValue(const QString &what, double value, double goal, const QString &note)
{
    addValue(what, value, goal, note, "goal", worst_);
}

void RatioTable::AddValueAim(const QString &what, double value, double aim, const QString &note)
{
    addValue(what, value, aim, note, "aim", worstAim_);
}

bool RatioTable::Close() const
{
    std::printf("worst ratio against its goal: %s%s\n", qPrintable(worst_.what), worst_.ratio <= 1.0 ? "" : "  MISSED");
    if (!worstAim_.what.isEmpty())
        std::printf("worst ratio against its aim:  %s%s\n", qPrintable(worstAim_.what),
                    worstAim_.ratio <= 1.0 ? "" : "  MISSED");
    // Only goals decide the result; a missed aim is printed but still returns true.
    return worst_.ratio <= 1.0;
}
