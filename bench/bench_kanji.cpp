// Times the converter against nkf on the same input in the same run:
//   "sm" on a generated 10 MiB ISO-2022-JP mail text, beside nkf -sm
//   "j"  on a generated 10 MiB Shift_JIS text,        beside nkf -j
// Each figure is the median wall time of several runs of the whole command
// (kanjiconv from build/bin, reading a file on standard input).
// Then, in this process, crowded shapes that once made a scan restart at every
// mark, each 10 MiB, beside "sm" on the ordinary ISO-2022-JP mail text: each must
// run at no less than a tenth of the ordinary speed (the exit status says).
//   encoded-words     header lines packed with encoded-words, some never closed
//   fetch path        the ordinary mail through the fetch's own converter
//   ExtractAddress    one To: field of 10 MiB packed with "@"
// Beside them, the Shift_JIS text decoded as received chunks are, beside iconv.
// Last, "sm" on lines of nine encoded-words that never close, 10 MiB and 40 MiB,
// beside nkf -sm: the 40 MiB run must take less than 6 times the 10 MiB one
// (4 is linear; the exit status says).
// Run: build/bin/bench_kanji   (BENCH_RUNS=n for more runs)
#include "Address.h"
#include "Codes.h"
#include "KanjiConverter.h"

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

// Median milliseconds of `work` over a few runs in this process.
template <typename Work>
double medianInProcessMs(Work work)
{
    std::vector<double> times;
    for (int i = 0; i < 5; ++i) {
        QElapsedTimer t;
        t.start();
        work();
        times.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// Shift_JIS to text as every received chunk goes, through the tables and through
// iconv (what the tables were read from), on the same 10 MiB in this process.
void sjisDecoding(const QByteArray &sjis)
{
    volatile qsizetype sink = 0;
    const double tables = medianInProcessMs([&] { sink = sink + Codes::fromSjis(sjis).size(); });
    const double iconv = medianInProcessMs([&] { sink = sink + Codes::decode("CP932", sjis).size(); });
    std::printf("\n%-26s %12s %12s %8s\n", "decoding (10 MiB)", "ours ms", "iconv ms", "iconv/ours");
    std::printf("%-26s %12.1f %12.1f %8.2f\n", "Shift_JIS -> text", tables, iconv, iconv / tables);
}

// Returns false when a crowded shape runs slower than a tenth of ordinary text.
bool crowdedShapes(const QByteArray &ordinaryMail)
{
    const qsizetype size = 10 * 1024 * 1024;
    volatile qsizetype sink = 0;
    const auto sm = [&](const QByteArray &input) {
        return [&sink, input] {
            SetNkfOption("sm");
            sink = sink + NkfConvert(input).size();
        };
    };
    const double ordinary = medianInProcessMs(sm(ordinaryMail));
    // 山田 as a UTF-8 word, an ISO-2022-JP word, and openers that never close.
    const QByteArray words = repeatTo("To: =?UTF-8?B?5bGx55Sw?= =?ISO-2022-JP?B?GyRCOzNFRBsoQg==?= "
                                      "=?UTF-8?B?abc =?x?q? =?=?\r\n", size);
    const QString atField = QStringLiteral("To: ") + QString(size, u'@');
    const struct { const char *name; double ms; } shapes[] = {
        {"sm  encoded-words", medianInProcessMs(sm(words))},
        {"fetch path, ordinary mail", medianInProcessMs([&] {
             ReceivedConverter converter;  // the answer's decoding as a fetch runs it
             sink = sink + converter.Convert(ordinaryMail, false).size();
         })},
        {"ExtractAddress \"@\" field", medianInProcessMs([&] { sink = sink + ExtractAddress(atField).size(); })},
    };
    std::printf("\n%-26s %12s %12s %8s\n", "crowded shape (10 MiB)", "ms", "MiB/s", "vs text");
    std::printf("%-26s %12.1f %12.1f %8.2f\n", "sm  ordinary mail (ref)", ordinary, 10.0 / (ordinary / 1000), 1.0);
    bool fast = true;
    for (const auto &shape : shapes) {
        const double relative = ordinary / shape.ms;  // speed relative to ordinary text
        std::printf("%-26s %12.1f %12.1f %8.2f%s\n", shape.name, shape.ms, 10.0 / (shape.ms / 1000), relative,
                    relative < 0.1 ? "  SLOWER THAN A TENTH" : "");
        fast = fast && relative >= 0.1;
    }
    return fast;
}

// Returns false when "sm" on 40 MiB of unclosed encoded-words takes more than
// 6 times as long as on 10 MiB.
bool unclosedWords(const QString &kanjiconv, const QString &nkf, const QTemporaryDir &dir)
{
    const QByteArray line = "=?x?B?a =?x?B?a =?x?B?a =?x?B?a =?x?B?a =?x?B?a =?x?B?a =?x?B?a =?x?B?a\n";
    double ours[2], theirs[2];
    std::printf("\n%-26s %12s %12s %8s\n", "unclosed encoded-words", "ours ms", "nkf ms", "nkf/ours");
    for (int i = 0; i < 2; ++i) {
        const int mib = i == 0 ? 10 : 40;
        const QString file = dir.filePath(QStringLiteral("unclosed-%1").arg(mib));
        {
            QFile f(file);
            f.open(QIODevice::WriteOnly);
            f.write(repeatTo(line, mib * qsizetype(1024 * 1024)));
        }
        ours[i] = medianMs(kanjiconv, {QStringLiteral("sm")}, file);
        theirs[i] = medianMs(nkf, {QStringLiteral("-sm")}, file);
        std::printf("%-26s %12.1f %12.1f %8.2f\n", qPrintable(QStringLiteral("sm  %1 MiB").arg(mib)), ours[i], theirs[i],
                    theirs[i] / ours[i]);
    }
    const double growth = ours[1] / ours[0];
    std::printf("%-26s %12.2f %12.2f%s\n", "40 MiB / 10 MiB", growth, theirs[1] / theirs[0],
                growth >= 6 ? "  GROWS FASTER THAN THE INPUT" : "");
    return growth < 6;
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
    sjisDecoding(repeatTo(sjisSample(), size));
    QFile mail(jisFile);
    mail.open(QIODevice::ReadOnly);
    const bool fast = crowdedShapes(mail.readAll());
    return unclosedWords(kanjiconv, nkf, dir) && fast ? 0 : 1;
}
