// The end-to-end benchmark: each work of the programs against the tool it
// replaces, in the same run, against the real servers of the integration tests.
//   fetch 1, 10, 50 MiB  ISO-2022-JP mail from Dovecot: the fetch button's click
//                        to the end of the fetch, beside `curl pop3://` with
//                        `| nkf -sm` (the goal) and without it (an aim: curl
//                        shows nothing); peak memory above rest beside it;
//                        the 10 MiB one again over POP3S beside `curl pop3s://`;
//                        a mail of one 50 MiB line (shown cut at 1 MiB) likewise
//   mail list 5,000 and 20,000 mails: the list button beside curl's LIST
//   mail list headers of 5,000 and 20,000 mails: the key press (Space) to the
//                        last row filled, with an empty store of the mails seen,
//                        beside Python's poplib's LIST, UIDL and TOP n 0 one by one
//                        on a session logged in; the 5,000's time itself; peak
//                        memory a mail above rest; the window's longest stall
//   send 1 MiB           Japanese body to aiosmtpd: the send button to "送信完了",
//                        beside `nkf -j | curl smtp://`
//   kanjiconv sm 10, 100 MiB beside iconv and nkf; its peak memory on 100 MiB
// Our figures are timed inside the program (the windows built headless), from
// the click to the end of the procedure and the window's showing of it; each
// fetch runs in a process of its own, so that its peak memory is its own. Every
// figure is the median of interleaved runs (ours, peer, ours, peer ...) after a
// warm-up. One line per figure with ours ÷ peer and its goal, then the worst.
// Run: build/bin/bench_mail [runs]   (at least 7; BENCH_RUNS works too)
#include "BenchRun.h"
#include "Codes.h"
#include "DovecotServer.h"
#include "EventWait.h"
#include "FrmPOP3.h"
#include "FrmSMTP.h"
#include "JapaneseMails.h"
#include "KanjiConverter.h"
#include "MailboxFixture.h"
#include "ModSMTP.h"
#include "SmtpSink.h"
#include "TestCertificates.h"
#include "TestSupport.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

constexpr qsizetype MiB = 1024 * 1024;

// A line of Japanese text in Shift_JIS: 日本語のメールです。ｶﾀｶﾅ Mixed ASCII text.
QByteArray sjisLine()
{
    return QByteArray("\x93\xfa\x96\x7b\x8c\xea\x82\xcc\x83\x81\x81\x5b\x83\x8b\x82\xc5\x82\xb7\x81\x42"
                      "\xb6\xc0\xb6\xc5 Mixed ASCII text, ") + QByteArray(20, 'x') + "\r\n";
}

QByteArray repeatTo(const QByteArray &unit, qsizetype size)
{
    QByteArray out;
    out.reserve(size + unit.size());
    while (out.size() < size)
        out += unit;
    return out;
}

// An ISO-2022-JP mail of about `size` bytes with LF line ends, as a Maildir keeps it.
QByteArray jisMail(qsizetype size)
{
    SetNkfOption("j");
    QByteArray jisLine = NkfConvert(sjisLine());
    jisLine.replace("\r\n", "\n");
    const QByteArray header = MailA.left(MailA.indexOf("\n\n") + 2);
    return header + repeatTo(jisLine, size - header.size());
}

// A mail whose body is one line of `size` bytes of ASCII text, then a short line.
QByteArray oneLineMail(qsizetype size)
{
    const QByteArray header = MailA.left(MailA.indexOf("\n\n") + 2);
    return header + repeatTo("0123456789abcdef", size) + "\nafter\n";
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

QString curlPop3(const DovecotServer &server, const QString &path)
{
    return QStringLiteral("curl -s -u '%1:%2' pop3://%3/%4")
        .arg(DovecotServer::User, DovecotServer::Password, server.HostText(), path);
}

// The same over TLS from the first byte, trusting the test's own authority.
QString curlPop3s(const DovecotServer &server, const TestCertificates &certs, const QString &path)
{
    return QStringLiteral("curl -s --cacert '%1' -u '%2:%3' pop3s://%4/%5")
        .arg(certs.CaFile(), DovecotServer::User, DovecotServer::Password, server.TlsHostText(), path);
}

// Runs the works in turn, `runs` times after one warm-up; the median of each.
std::vector<double> interleaved(int runs, const std::vector<std::function<double()>> &works)
{
    for (const auto &work : works)
        work();
    std::vector<std::vector<double>> times(works.size());
    for (int i = 0; i < runs; ++i)
        for (size_t w = 0; w < works.size(); ++w)
            times[w].push_back(works[w]());
    std::vector<double> medians;
    for (const auto &t : times)
        medians.push_back(Median(t));
    return medians;
}

double checkedShell(const QString &script)
{
    const CommandRun run = RunShell(script);
    if (run.status != 0)
        qFatal("failed: %s", qPrintable(script));
    return run.ms;
}

// The child's side of a fetch run: logs in, lists, selects mail `row` and
// presses the fetch button. Prints the fetch's milliseconds, the memory at rest
// before it, the peak after it, the length of the body box and the boxes the
// fetch showed. Over TLS the certificate question of the login is answered Yes.
int fetchOnce(const QString &host, int row, bool tls)
{
    MailboxFixture f(QByteArray("[POP3]\r\nTimeout=60\r\nListHeaders=0\r\n"));
    f.window->show();
    f.Login(host, DovecotServer::User, DovecotServer::Password,
            tls ? ConnectionSecurity::Ssl : ConnectionSecurity::None);
    if (!f.LoggedIn())
        return 1;
    f.env.boxes.clear();
    f.window->BtnMail->click();
    f.window->LstMail->setCurrentRow(row);
    QCoreApplication::processEvents();
    const double rest = VmRssMiB();
    ResetVmHwm();  // the login's own peak is no part of the fetch's
    QElapsedTimer t;
    t.start();
    f.window->BtnGetHead->click();
    QCoreApplication::processEvents();  // the window lays out and paints what the procedure left
    const double ms = double(t.nsecsElapsed()) / 1e6;
    const double peak = VmHwmMiB();
    const qsizetype shown = f.window->EdtBun->Length();
    std::printf("%f %f %f %lld %lld\n", ms, rest, peak, qlonglong(shown), qlonglong(f.env.boxes.size()));
    return 0;
}

struct FetchFigure {
    double ms = 0, aboveRestMiB = 0;
};

// `shown`: the body box's length at least (half the mail when not given).
FetchFigure fetchInChild(const QString &host, int row, qsizetype mailSize, bool tls = false, qsizetype shown = -1)
{
    QStringList arguments{QStringLiteral("--fetch"), host, QString::number(row)};
    if (tls)
        arguments << QStringLiteral("--tls");
    // BENCH_FETCH_WRAPPER runs the child under a tool ("heaptrack -o /tmp/fetch").
    const QStringList wrapper = qEnvironmentVariable("BENCH_FETCH_WRAPPER").split(u' ', Qt::SkipEmptyParts);
    const CommandRun run = RunCommand(wrapper + QStringList{QCoreApplication::applicationFilePath()} + arguments, QString(), true);
    QList<QByteArray> f;
    for (const QByteArray &line : run.output.split('\n'))  // a wrapper's own lines stand around ours
        if (line.count(' ') == 4)
            f = line.trimmed().split(' ');
    if (run.status != 0 || f.size() != 5 || f[4].toInt() != 0 || f[3].toLongLong() < (shown < 0 ? mailSize / 2 : shown))
        qFatal("the fetch failed: %s", run.output.constData());
    return {f[0].toDouble(), f[2].toDouble() - f[1].toDouble()};
}

// The 10 MiB fetch over POP3S, against curl over POP3S.
void tlsFetchRows(RatioTable &table, int runs, qsizetype size)
{
    TestCertificates certs;
    if (!certs.Error().isEmpty())
        qFatal("%s", qPrintable(certs.Error()));
    DovecotServer dovecot(&certs);
    if (!dovecot.StartError().isEmpty())
        qFatal("%s", qPrintable(dovecot.StartError()));
    dovecot.AddMail(QStringLiteral("1.mail"), jisMail(size));
    const auto medians = interleaved(runs, {
        [&] { return fetchInChild(dovecot.TlsHostText(), 1, size, true).ms; },
        [&] { return checkedShell(curlPop3s(dovecot, certs, QStringLiteral("1")) + QStringLiteral(" | nkf -sm >/dev/null")); },
        [&] { return checkedShell(curlPop3s(dovecot, certs, QStringLiteral("1")) + QStringLiteral(" >/dev/null")); },
    });
    const QString what = QStringLiteral("fetch %1 MiB over POP3S").arg(double(size) / MiB);
    table.Add(what + QStringLiteral(" vs curl pop3s | nkf -sm"), medians[0], medians[1], 1.0);
    table.AddAim(what + QStringLiteral(" vs curl pop3s"), medians[0], medians[2], 3.0);
}

// A mail of one 50 MiB line: the box shows its first MiB, and the rest costs no memory.
void oneLineFetchRows(RatioTable &table, int runs)
{
    DovecotServer dovecot;
    if (!dovecot.StartError().isEmpty())
        qFatal("%s", qPrintable(dovecot.StartError()));
    const qsizetype size = 50 * MiB;
    dovecot.AddMail(QStringLiteral("1.mail"), oneLineMail(size));
    std::vector<double> above;
    const auto medians = interleaved(runs, {
        [&] { const FetchFigure f = fetchInChild(dovecot.HostText(), 1, size, false, MiB); above.push_back(f.aboveRestMiB); return f.ms; },
        [&] { return checkedShell(curlPop3(dovecot, QStringLiteral("1")) + QStringLiteral(" | nkf -sm >/dev/null")); },
        [&] { return checkedShell(curlPop3(dovecot, QStringLiteral("1")) + QStringLiteral(" >/dev/null")); },
    });
    const QString what = QStringLiteral("fetch 50 MiB one line");
    table.Add(what + QStringLiteral(" vs curl | nkf -sm"), medians[0], medians[1], 1.0);
    table.AddAim(what + QStringLiteral(" vs curl"), medians[0], medians[2], 3.0);
    const double memory = Median(above);
    table.AddValue(what + QStringLiteral(" peak memory above rest"), memory / 50, 3.0,
                   QStringLiteral("%1 MiB = x the mail").arg(memory, 0, 'f', 1));
}

void fetchRows(RatioTable &table, int runs, const QTemporaryDir &)
{
    DovecotServer dovecot;
    if (!dovecot.StartError().isEmpty())
        qFatal("%s", qPrintable(dovecot.StartError()));
    const qsizetype sizes[] = {1 * MiB, 10 * MiB, 50 * MiB};
    for (int i = 0; i < 3; ++i)
        dovecot.AddMail(QStringLiteral("%1.mail").arg(i + 1), jisMail(sizes[i]));
    for (int i = 0; i < 3; ++i) {
        const QString n = QString::number(i + 1);
        std::vector<double> above;
        const auto medians = interleaved(runs, {
            [&] { const FetchFigure f = fetchInChild(dovecot.HostText(), i + 1, sizes[i]); above.push_back(f.aboveRestMiB); return f.ms; },
            [&] { return checkedShell(curlPop3(dovecot, n) + QStringLiteral(" | nkf -sm >/dev/null")); },
            [&] { return checkedShell(curlPop3(dovecot, n) + QStringLiteral(" >/dev/null")); },
        });
        const double mib = double(sizes[i]) / MiB;
        const QString what = QStringLiteral("fetch %1 MiB").arg(mib);
        table.Add(what + QStringLiteral(" vs curl | nkf -sm"), medians[0], medians[1], 1.0);
        table.AddAim(what + QStringLiteral(" vs curl"), medians[0], medians[2], 3.0);
        const double memory = Median(above);
        // The goal is for the long mails; a short one's figure is mostly
        // the window's own fixed costs (fonts, layout), so it is an aim.
        const QString note = QStringLiteral("%1 MiB = x the mail").arg(memory, 0, 'f', 1);
        if (sizes[i] >= 10 * MiB)
            table.AddValue(what + QStringLiteral(" peak memory above rest"), memory / mib, 3.0, note);
        else
            table.AddValueAim(what + QStringLiteral(" peak memory above rest"), memory / mib, 3.0, note);
    }
    tlsFetchRows(table, runs, sizes[1]);
    oneLineFetchRows(table, runs);
}

// The tests' Dovecot with `count` short mails of MailA's header.
void fillMailbox(DovecotServer &dovecot, int count)
{
    if (!dovecot.StartError().isEmpty())
        qFatal("%s", qPrintable(dovecot.StartError()));
    for (int i = 0; i < count; ++i)
        dovecot.AddMail(QStringLiteral("%1.mail").arg(i, 6, 10, QLatin1Char('0')),
                        MailA.left(MailA.indexOf("\n\n") + 2) + "body\n");
}

void listRows(RatioTable &table, int runs)
{
    for (int count : {5000, 20000}) {
        DovecotServer dovecot;
        fillMailbox(dovecot, count);
        MailboxFixture f(QByteArray("[POP3]\r\nTimeout=60\r\nListHeaders=0\r\n"));
        f.window->show();
        f.Login(dovecot.HostText(), DovecotServer::User, DovecotServer::Password);
        if (!f.LoggedIn())
            qFatal("the login failed");
        const auto medians = interleaved(runs, {
            [&] {
                QElapsedTimer t;
                t.start();
                f.window->BtnMail->click();
                QCoreApplication::processEvents();
                const double ms = double(t.nsecsElapsed()) / 1e6;
                if (f.window->LstMail->count() != count + 1)
                    qFatal("the list holds %d lines", f.window->LstMail->count());
                return ms;
            },
            [&] { return checkedShell(curlPop3(dovecot, QString()) + QStringLiteral(" >/dev/null")); },
        });
        table.Add(QStringLiteral("mail list %1 mails vs curl LIST").arg(count), medians[0], medians[1], 1.0);
    }
}

// The child's side of a header run: logs in to a mailbox of `count` mails with
// an empty store of the mails seen, presses Space on the ﾒｲﾙ一覧 button and
// waits for the last row filled. Prints the milliseconds from the key press,
// the memory at rest before it, the peak after it, the longest gap of a 5 ms
// timer while the listing's procedure ran and while the rows filled, and the
// rows left unfilled.
int headersOnce(const QString &host, int count)
{
    MailboxFixture f(QByteArray("[POP3]\r\nTimeout=60\r\n"));
    f.window->show();
    f.Login(host, DovecotServer::User, DovecotServer::Password);
    if (!f.LoggedIn())
        return std::fprintf(stderr, "the login failed\n"), 1;
    for (const QString &name : QDir(f.env.Path(QString())).entryList({QStringLiteral("Seen-*")}, QDir::Files))
        QFile::remove(f.env.Path(name));
    f.window->activateWindow();  // the login dialog had the keyboard
    if (!QTest::qWaitForWindowActive(f.window.get()) || QApplication::focusWidget() != f.window->BtnMail)
        return std::fprintf(stderr, "the login left the keyboard elsewhere than on the list button\n"), 1;
    QElapsedTimer sinceTick;
    qint64 longest = 0;
    QTimer ticks;
    QObject::connect(&ticks, &QTimer::timeout, [&] { longest = std::max(longest, sinceTick.restart()); });
    const double rest = VmRssMiB();
    ResetVmHwm();  // the login's own peak is no part of the rows'
    QElapsedTimer t;
    t.start();
    sinceTick.start();
    ticks.start(5);
    // Space on the button the login left the keyboard on (Alt+M would add the
    // 100 ms of Qt's animated click); the listing's procedure runs inside the
    // key's release, serving events as it waits.
    QTest::keyClick(f.window->BtnMail, Qt::Key_Space);
    const qint64 listingStall = std::exchange(longest, qint64(0));
    if (f.window->LstMail->count() != count + 1)
        return std::fprintf(stderr, "the key press listed %d lines\n", f.window->LstMail->count()), 1;
    if (!WaitUntil([&] { return !f.window->Engine->HeaderPassRunning(); }, 300000))
        return std::fprintf(stderr, "the header pass did not end\n"), 1;
    QCoreApplication::processEvents();  // the window lays out and paints the last rows
    const double ms = double(t.nsecsElapsed()) / 1e6;
    ticks.stop();
    longest = std::max(longest, sinceTick.elapsed());
    const double peak = VmHwmMiB();
    const MailListModel *model = f.window->LstMail->Model();
    int unfilled = 0;
    for (int line = 1; line <= count; ++line)
        unfilled += model->Summary(line) == nullptr;
    std::printf("%f %f %f %lld %lld %d\n", ms, rest, peak, qlonglong(listingStall), qlonglong(longest), unfilled);
    return 0;
}

struct HeaderFigure {
    double ms = 0, aboveRestMiB = 0, listingStallMs = 0, fillStallMs = 0;
};

HeaderFigure headersInChild(const QString &host, int count)
{
    const CommandRun run = RunCommand({QCoreApplication::applicationFilePath(), QStringLiteral("--headers"), host,
                                       QString::number(count)}, QString(), true);
    const QList<QByteArray> f = run.output.trimmed().split(' ');
    if (run.status != 0 || f.size() != 6 || f[5].toInt() != 0)
        qFatal("the header pass failed: %s", run.output.constData());
    return {f[0].toDouble(), f[2].toDouble() - f[1].toDouble(), f[3].toDouble(), f[4].toDouble()};
}

// The same work one by one with Python's poplib on a session already logged
// in: LIST, UIDL and TOP n 0 of every mail, newest first; timed by the script
// itself from after the login to the last header.
double poplibHeaders(const DovecotServer &dovecot, int count)
{
    const QString script = QStringLiteral(
        "python3 -c 'import poplib, time; p = poplib.POP3(\"127.0.0.1\", %1); p.user(\"%2\"); p.pass_(\"%3\"); "
        "t = time.perf_counter(); n = len(p.list()[1]); u = p.uidl()[1]; [p.top(i, 0) for i in range(n, 0, -1)]; "
        "ms = (time.perf_counter() - t) * 1000; p.quit(); print(ms if n == len(u) == %4 else -1)'")
        .arg(dovecot.HostText().section(u':', 1), DovecotServer::User, DovecotServer::Password).arg(count);
    const CommandRun run = RunShell(script, true);
    const double ms = run.output.trimmed().toDouble();
    if (run.status != 0 || ms <= 0)
        qFatal("poplib failed: %s", run.output.constData());
    return ms;
}

// The mail list's header pass of 5,000 and 20,000 mails: from the key press to
// the last row filled, against poplib's same work one by one; the peak memory
// of the filled rows, and the longest stall of the window while they fill.
void headerRows(RatioTable &table, int runs)
{
    for (int count : {5000, 20000}) {
        DovecotServer dovecot;
        fillMailbox(dovecot, count);
        std::vector<double> above, listingStalls, fillStalls;
        const auto medians = interleaved(runs, {
            [&] {
                const HeaderFigure h = headersInChild(dovecot.HostText(), count);
                above.push_back(h.aboveRestMiB);
                listingStalls.push_back(h.listingStallMs);
                fillStalls.push_back(h.fillStallMs);
                return h.ms;
            },
            [&] { return poplibHeaders(dovecot, count); },
        });
        const QString what = QStringLiteral("headers of %1 mails").arg(count);
        table.Add(what + QStringLiteral(" vs poplib LIST, UIDL, TOP"), medians[0], medians[1], 0.5);
        if (count == 5000)
            table.AddValue(what + QStringLiteral(" fill time"), medians[0], 500.0,
                           QStringLiteral("ms, key press to last row"));
        const double memory = Median(above);
        table.AddValue(what + QStringLiteral(" peak memory above rest"), memory * 1024 / count, 2.0,
                       QStringLiteral("%1 MiB = KiB a mail").arg(memory, 0, 'f', 1));
        // The worst run's, not the median's: one stall is a stall.
        const double stall = *std::max_element(fillStalls.begin(), fillStalls.end());
        table.AddValue(what + QStringLiteral(" longest stall of the window"), stall, 100.0,
                       QStringLiteral("ms while filling (listing: %1 ms)")
                           .arg(*std::max_element(listingStalls.begin(), listingStalls.end()), 0, 'f', 0));
    }
}

void sendRow(RatioTable &table, int runs, const QTemporaryDir &dir)
{
    SmtpSink sink;
    if (!sink.StartError().isEmpty())
        qFatal("%s", qPrintable(sink.StartError()));
    const QByteArray bodySjis = repeatTo(sjisLine(), MiB);
    const QString body = Codes::fromSjis(bodySjis);
    const QString bodyFile = dir.filePath(QStringLiteral("send.sjis"));
    writeFile(bodyFile, "Subject: bench\r\n\r\n" + bodySjis);
    TestEnvironment env;
    env.WriteFile(QStringLiteral("SMTP.Ini"), "[SMTP]\r\nServer=" + sink.HostText().toLatin1()
                                                  + "\r\nHello=benchhost\r\nTimeout=60\r\n");
    env.WriteFile(QStringLiteral("Sig.Txt"), "--\r\nTaro");
    ModSMTP::Interactive = true;
    FrmSMTP window;
    window.Tim->stop();
    window.show();
    const auto medians = interleaved(runs, {
        [&] {
            window.CmbTo->setEditText(QStringLiteral("hanako@example.jp"));
            window.EdtBcc->setText(QStringLiteral("taro@example.jp"));
            window.EdtSubject->setText(u"ベンチ"_qs);
            window.EdtBun->SetText(body);
            QCoreApplication::processEvents();
            QElapsedTimer t;
            t.start();
            window.BtnSend->click();
            QCoreApplication::processEvents();
            const double ms = double(t.nsecsElapsed()) / 1e6;
            if (window.Status() != u"送信完了"_qs)
                qFatal("the send ended: %s", qPrintable(window.Status()));
            return ms;
        },
        [&] {
            return checkedShell(QStringLiteral("nkf -j < %1 | curl -s smtp://%2 --mail-from taro@example.jp "
                                               "--mail-rcpt hanako@example.jp -T - >/dev/null")
                                    .arg(bodyFile, sink.HostText()));
        },
    });
    table.Add(QStringLiteral("send 1 MiB vs nkf -j | curl smtp"), medians[0], medians[1], 1.5);
}

void converterRows(RatioTable &table, int runs, const QTemporaryDir &dir)
{
    const QString kanjiconv = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("kanjiconv"));
    for (qsizetype size : {10 * MiB, 100 * MiB}) {
        const QString file = dir.filePath(QStringLiteral("conv.jis"));
        QByteArray mail = jisMail(size);
        mail.replace("\n", "\r\n");
        writeFile(file, mail);
        mail.clear();
        const auto run = [&](const QStringList &argv) {
            const CommandRun r = RunCommand(argv, file);
            if (r.status != 0)
                qFatal("failed: %s", qPrintable(argv.join(u' ')));
            return r.ms;
        };
        const auto medians = interleaved(runs, {
            [&] { return run({kanjiconv, QStringLiteral("sm")}); },
            [&] { return run({QStringLiteral("iconv"), QStringLiteral("-f"), QStringLiteral("ISO-2022-JP"),
                              QStringLiteral("-t"), QStringLiteral("CP932")}); },
            [&] { return run({QStringLiteral("nkf"), QStringLiteral("-sm")}); },
        });
        const QString what = QStringLiteral("kanjiconv sm %1 MiB").arg(size / MiB);
        table.Add(what + QStringLiteral(" vs iconv"), medians[0], medians[1], 1.0);
        table.Add(what + QStringLiteral(" vs nkf -sm"), medians[0], medians[2], 0.2);
        if (size == 100 * MiB) {
            // GNU time reports the converter's own peak: a process started
            // from this large one would inherit this one's peak at its exec.
            const QString report = dir.filePath(QStringLiteral("peak.txt"));
            std::vector<double> peaks;
            for (int i = 0; i < 3; ++i) {
                run({QStringLiteral("/usr/bin/time"), QStringLiteral("-f"), QStringLiteral("%M"), QStringLiteral("-o"),
                     report, kanjiconv, QStringLiteral("sm")});
                QFile f(report);
                f.open(QIODevice::ReadOnly);
                peaks.push_back(f.readAll().trimmed().toDouble() / 1024);
            }
            table.AddValue(what + QStringLiteral(" peak memory"), Median(peaks), 16.0,
                           QStringLiteral("MiB (goal: constant, a few MiB)"));
        }
    }
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc == 4 && qstrcmp(argv[1], "--headers") == 0)
        return headersOnce(QString::fromLocal8Bit(argv[2]), QByteArray(argv[3]).toInt());
    if ((argc == 4 || argc == 5) && qstrcmp(argv[1], "--fetch") == 0)
        return fetchOnce(QString::fromLocal8Bit(argv[2]), QByteArray(argv[3]).toInt(),
                         argc == 5 && qstrcmp(argv[4], "--tls") == 0);
    int runs = argc > 1 ? QByteArray(argv[1]).toInt() : qEnvironmentVariableIntValue("BENCH_RUNS");
    runs = std::max(runs, 7);
    for (const char *tool : {"curl", "nkf", "iconv", "/usr/bin/time"})
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
            qFatal("%s is needed as a peer (scripts/install-deps.sh --test)", tool);
    QTemporaryDir dir;
    std::printf("end-to-end benchmark: medians of %d interleaved runs, ours / peer (lower is better), %d cores\n",
                runs, QThread::idealThreadCount());
    std::fflush(stdout);
    RatioTable table;
    // fetch, list, headers, send or convert: one group alone; oneline: the one-line fetch of the fetch group alone
    const QByteArray only = qgetenv("BENCH_ONLY");
    if (only.isEmpty() || only == "fetch")
        fetchRows(table, runs, dir);
    if (only == "oneline")
        oneLineFetchRows(table, runs);
    if (only.isEmpty() || only == "list")
        listRows(table, runs);
    if (only.isEmpty() || only == "headers")
        headerRows(table, runs);
    if (only.isEmpty() || only == "send")
        sendRow(table, runs, dir);
    if (only.isEmpty() || only == "convert")
        converterRows(table, runs, dir);
    return table.Close() ? 0 : 1;
}
