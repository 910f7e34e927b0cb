// Times the converter against nkf on the same input in the same run:
//   "sm" on a generated 10 MiB ISO-2022-JP mail text, beside nkf -sm
//   "j"  on a generated 10 MiB Shift_JIS text,        beside nkf -j
// Each figure is the median wall time of several runs of the whole command
// (kanjiconv from build/bin, reading a file on standard input).
// Run: build/bin/bench_kanji [runs]
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

QByteArray sjisSample()
{
    // 日本語のメールです。ｶﾀｶﾅ① Mixed ASCII text. in Shift_JIS
    return QByteArray("\x93\xfa\x96\x7b\x8c\xea\x82\xcc\x83\x81\x81\x5b\x83\x8b\x82\xc5\x82\xb7\x81\x42"
                      "\xb6\xc0\xb6\xc5\x87\x40 Mixed ASCII text.\r\n");
}

QByteArray repeatTo(const QByteArray &unit, qsizetype size)
{
    QByteArray out;
    out.reserve(size + unit.size());
    while (out.size() < size)
        out += unit;
    return out;
}

double medianMs(const QString &program, const QStringList &args, const QString &inputFile)
{
    static int runs = 5;
    if (qEnvironmentVariableIsSet("BENCH_RUNS"))
        runs = std::max(5, qEnvironmentVariableIntValue("BENCH_RUNS"));
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        QProcess p;
        p.setStandardInputFile(inputFile);
        p.setStandardOutputFile(QProcess::nullDevice());
        QElapsedTimer t;
        t.start();
        p.start(program, args);
        p.waitForFinished(-1);
        times.push_back(double(t.nsecsElapsed()) / 1e6);
        if (p.exitCode() != 0) {
            std::fprintf(stderr, "%s failed\n", qPrintable(program));
            return -1;
        }
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QString kanjiconv = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("kanjiconv"));
    const QString nkf = QStandardPaths::findExecutable(QStringLiteral("nkf"));
    if (nkf.isEmpty()) {
        std::fprintf(stderr, "nkf is needed as the peer (apt-get install nkf)\n");
        return 1;
    }
    QTemporaryDir dir;
    const qsizetype size = 10 * 1024 * 1024;
    const QString sjisFile = dir.filePath(QStringLiteral("body.sjis"));
    const QString jisFile = dir.filePath(QStringLiteral("mail.jis"));
    {
        QFile f(sjisFile);
        f.open(QIODevice::WriteOnly);
        f.write(repeatTo(sjisSample(), size));
    }
    {
        // A mail: encoded-word header lines, then an ISO-2022-JP body made by nkf from the sample.
        QProcess p;
        p.start(nkf, {QStringLiteral("-j"), QStringLiteral("-S")});
        p.write(sjisSample());
        p.closeWriteChannel();
        p.waitForFinished();
        const QByteArray header = "Subject: =?ISO-2022-JP?B?GyRCOzNFRBsoQg==?=\r\n"
                                  "From: =?UTF-8?B?5bGx55Sw?= <yamada@example.jp>\r\n\r\n";
        QFile f(jisFile);
        f.open(QIODevice::WriteOnly);
        f.write(header + repeatTo(p.readAllStandardOutput(), size - header.size()));
    }
    std::printf("%-26s %12s %12s %8s\n", "conversion (10 MiB)", "ours ms", "nkf ms", "nkf/ours");
    const struct { const char *name; QString option; QStringList nkfArgs; QString file; } cases[] = {
        {"sm  ISO-2022-JP mail", QStringLiteral("sm"), {QStringLiteral("-sm")}, jisFile},
        {"j   Shift_JIS text", QStringLiteral("j"), {QStringLiteral("-j"), QStringLiteral("-S")}, sjisFile},
    };
    for (const auto &c : cases) {
        const double ours = medianMs(kanjiconv, {c.option}, c.file);
        const double theirs = medianMs(nkf, c.nkfArgs, c.file);
        std::printf("%-26s %12.1f %12.1f %8.2f\n", c.name, ours, theirs, theirs / ours);
    }
    return 0;
}
