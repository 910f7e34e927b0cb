// scripts/install-deps.sh against stand-ins for the package tools: the
// packages it installs never start a service (a policy-rc.d denies it while
// apt-get runs, and is gone afterwards), and a system Dovecot that came with
// the install is disabled and stopped, while one installed before is left alone.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

namespace {

// OMBRIX_SCRIPTS must be a string literal given by the build, since it is joined with the file
// name at compile time.
const QString Script = QStringLiteral(OMBRIX_SCRIPTS "/install-deps.sh");

// Adds the bash line itself, so callers pass the commands alone. QVERIFY returns from this helper,
// not from the test function that called it.
void writeTool(const QString &path, const QByteArray &body)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("#!/bin/bash\n" + body);
    f.close();
    f.setPermissions(f.permissions() | QFileDevice::ExeOwner);
}

// A file that cannot be opened reads as a null string, the same to the caller as an empty one.
QString readText(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

} // namespace

class TestInstallDeps : public QObject {
    Q_OBJECT
private slots:
    void systemDovecotIsNeverLeftRunning_data()
    {
        QTest::addColumn<QString>("installedBefore");
        QTest::addColumn<bool>("policyBefore");
        QTest::addColumn<bool>("dovecotDisabled");
        QTest::newRow("fresh machine: Dovecot comes and is disabled") << QString() << false << true;
        QTest::newRow("Dovecot installed before: left as it was") << u"dovecot-core dovecot-pop3d"_qs << false << false;
        QTest::newRow("a policy-rc.d of the machine: kept") << QString() << true << true;
    }
    void systemDovecotIsNeverLeftRunning()
    {
        QFETCH(QString, installedBefore);
        QFETCH(bool, policyBefore);
        QFETCH(bool, dovecotDisabled);
        QTemporaryDir dir;
        const QString bin = dir.filePath(u"bin"_qs), state = dir.filePath(u"installed"_qs),
                      log = dir.filePath(u"log"_qs), policy = dir.filePath(u"policy-rc.d"_qs);
        QVERIFY(QDir().mkpath(bin));
        {
            QFile f(state);
            QVERIFY(f.open(QIODevice::WriteOnly));
            for (const QString &p : installedBefore.split(u' ', Qt::SkipEmptyParts))
                f.write(p.toUtf8() + "\n");
        }
        // Exit status 0 from a policy-rc.d allows a service action and 101 forbids it, so the log
        // shows whose policy answered.
        if (policyBefore)
            writeTool(policy, "exit 0\n");
        // A package is installed when its name is in the state file.
        writeTool(bin + u"/dpkg-query"_qs,
                  "grep -qx \"${@: -1}\" \"$STATE\" && echo -n 'install ok installed' || exit 1\n");
        // apt-get install records what the policy answers a service start, then installs.
        writeTool(bin + u"/apt-get"_qs,
                  "[[ $1 == install ]] || exit 0\n"
                  "if [[ -x $OMBRIX_POLICY_RC_D ]]; then \"$OMBRIX_POLICY_RC_D\" dovecot start; echo \"policy $?\" >>\"$LOG\";"
                  " else echo 'policy none' >>\"$LOG\"; fi\n"
                  "for p in \"$@\"; do [[ $p == -* || $p == install ]] || echo \"$p\" >>\"$STATE\"; done\n"
                  "echo dovecot-core >>\"$STATE\"\n");
        for (const char *tool : {"systemctl", "update-rc.d", "invoke-rc.d", "sudo"})
            writeTool(bin + u'/' + QString::fromLatin1(tool),
                      QByteArray("echo \"") + tool + " $*\" >>\"$LOG\"\n" + (qstrcmp(tool, "sudo") == 0 ? "exec \"$@\"\n" : ""));

        QProcess run;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"PATH"_qs, bin + u":/usr/bin:/bin"_qs);
        env.insert(u"STATE"_qs, state);
        env.insert(u"LOG"_qs, log);
        env.insert(u"OMBRIX_POLICY_RC_D"_qs, policy);
        run.setProcessEnvironment(env);
        run.setProcessChannelMode(QProcess::MergedChannels);
        run.start(u"/bin/bash"_qs, {Script});
        QVERIFY(run.waitForFinished(30000));
        const QString output = QString::fromUtf8(run.readAll());
        QVERIFY2(run.exitCode() == 0, qPrintable(output));
        // Dropping the "sudo " lines leaves one line for each command, whether or not the script
        // went through sudo.
        const QStringList calls = readText(log).split(u'\n', Qt::SkipEmptyParts).filter(QRegularExpression(u"^(?!sudo )"_qs));

        // The first line is the one apt-get wrote. A second install would write another policy
        // line and fail the exact comparison of the rest below.
        QCOMPARE(calls.first(), policyBefore ? u"policy 0"_qs : u"policy 101"_qs);
        QCOMPARE(QFile::exists(policy), policyBefore);  // only its own policy is taken away
        const QStringList disabling{u"systemctl disable --now dovecot.service dovecot.socket"_qs,
                                    u"update-rc.d dovecot disable"_qs, u"invoke-rc.d dovecot stop"_qs};
        QCOMPARE(calls.mid(1), dovecotDisabled ? disabling : QStringList());
    }
};

QTEST_MAIN(TestInstallDeps)
#include "tst_installdeps.moc"
