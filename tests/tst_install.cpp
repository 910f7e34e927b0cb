// An install into a temporary prefix: where the files land, the menu entries,
// the answers to --help and --version (which touch no file and need no
// display), and the data folder of a copy started from an installed or a
// read-only folder, which reads a mail without a file error.
#include "DataFolder.h"
#include "DovecotServer.h"
#include "FrmLogin.h"
#include "FrmPOP3.h"
#include "JapaneseMails.h"
#include "Prompts.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <cstring>

namespace {

// QStringLiteral works at compile time, so OMBRIX_CMAKE and the other OMBRIX_ macros used here
// must be defined by the build as quoted string literals.
const QString Cmake = QStringLiteral(OMBRIX_CMAKE);
const QString BuildFolder = QStringLiteral(OMBRIX_BUILD_FOLDER);
// Ties the two halves of dataFolderOfACopyStartedFrom together: the test passes it to the copy it
// starts, and main() there branches to readAMail() on it.
const char *ReadAMail = "--read-a-mail";

// Every file and folder below root with its size and time: what a run may not change.
QStringList snapshot(const QString &root)
{
    QStringList entries;
    // Hidden matters: without it a new ".config" would go unseen. The root folder itself is not
    // listed, only what lies below it.
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        entries << QStringLiteral("%1 %2 %3").arg(info.filePath()).arg(info.size())
                       .arg(info.lastModified().toMSecsSinceEpoch());
    }
    // QDirIterator promises no order, so two lists of an unchanged tree compare equal only once
    // sorted.
    entries.sort();
    return entries;
}

// Sets the whole permission set of the folder alone, 0755 or 0555. Without the write bit no entry
// can be created, removed or renamed in it, while the files inside keep their own permissions.
// Root is not bound by these bits.
void setWritable(const QString &folder, bool writable)
{
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner | QFileDevice::ReadGroup
                                      | QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::ExeOther
                                      | (writable ? QFileDevice::WriteOwner : QFileDevice::Permissions()));
}

// The environment of a user with nothing set up: HOME of its own, no data folder named.
QProcessEnvironment freshUser(const QString &home)
{
    // Starts from the real environment, so PATH and library paths still work in the child.
    // XDG_CONFIG_HOME has to go because it would move the expected folder away from HOME/.config.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home);
    env.remove(QString::fromLatin1(DataFolderVariable));
    env.remove(QStringLiteral("XDG_CONFIG_HOME"));
    return env;
}

// The mailbox program's own code, started as a copy of this test program from
// the folder under test: logs in, lists, reads mail 1, and prints the data
// folder, every box shown and whether the mail was read.
int readAMail(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    QStringList boxes;
    // Set before MakeDataFolder() and before the window exists, so that a box raised by either is
    // collected too. Even one collected box turns the exit code to 1.
    Prompts::SetResponder([&](const Prompts::Box &box) {
        boxes << box.text;
        return true;
    });
    // A non-empty result is the error text. It is kept with the boxes instead of ending the run,
    // so the parent test sees it in the output and still gets a failing exit code.
    if (const QString failed = MakeDataFolder(); !failed.isEmpty())
        boxes << failed;
    FrmPOP3 window;
    // Runs in place of the modal dialog and must be set before the log-in click that opens it. It
    // fills in the form and presses OK itself, so nobody has to answer. argv[2] is the server
    // text, present because main() comes here only with argc == 3.
    Prompts::SetModalRunner([&](QDialog *d) {
        auto *login = qobject_cast<FrmLogin *>(d);
        login->CmbServer->setEditText(QString::fromLocal8Bit(argv[2]));
        login->SetSecurity(ConnectionSecurity::None);  // the test's Dovecot speaks in the clear
        login->CmbUser->setEditText(DovecotServer::User);
        login->EdtPass->setText(DovecotServer::Password);
        login->BtnOK->click();
        return 0;
    });
    // Each step builds on the one before: log in, list, select, fetch, log out. This function
    // starts no event loop of its own, so the work of a click must be done when click() returns.
    window.BtnLogIn->click();
    window.BtnMail->click();
    window.LstMail->setCurrentRow(1);
    window.BtnGetHead->click();
    window.BtnLogOut->click();
    const bool read = window.EdtBun->Text().contains(u"こんにちは"_qs);
    // The parent test searches for the "data folder: " line word for word, up to its line end, so
    // a change of this format has to be made in both places.
    std::printf("data folder: %s\nread: %s\n", qPrintable(DataFolder()), read ? "yes" : "no");
    for (const QString &box : boxes)
        std::printf("box: %s\n", qPrintable(box));
    // The condition is the whole of "read && boxes.isEmpty()": a mail that was read but with one
    // box shown gives 1, just as an unread mail does.
    return read && boxes.isEmpty() ? 0 : 1;
}

} // namespace

// All tests share one installed tree below prefix_, filled once by initTestCase(). A test that
// adds to it or changes permissions has to put it back, since later rows and tests look at the
// same files and QTemporaryDir must be able to delete them at the end.
class TestInstall : public QObject {
    Q_OBJECT
    QTemporaryDir prefix_;

    QString installed(const QString &path) const { return prefix_.filePath(path); }

private slots:
    void initTestCase()
    {
        // Error output is merged into standard output so that readAll() in the failure message
        // shows why the install failed. When a check fails here, QTest runs none of the test
        // functions.
        QProcess install;
        install.setProcessChannelMode(QProcess::MergedChannels);
        install.start(Cmake, {QStringLiteral("--install"), BuildFolder, QStringLiteral("--prefix"), prefix_.path()});
        QVERIFY(install.waitForFinished(120000));
        QVERIFY2(install.exitCode() == 0, install.readAll().constData());
    }

    void filesLandInTheirPlaces_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("executable");
        QTest::newRow("mailbox program in its own folder") << u"lib/ombrix/POP3"_qs << true;
        QTest::newRow("sending program beside it") << u"lib/ombrix/SMTP"_qs << true;
        QTest::newRow("mark of an installed copy") << u"lib/ombrix/Installed.Txt"_qs << false;
        QTest::newRow("mailbox launcher") << u"bin/ombrix-pop3"_qs << true;
        QTest::newRow("sending launcher") << u"bin/ombrix-smtp"_qs << true;
        QTest::newRow("mailbox menu entry") << u"share/applications/ombrix-pop3.desktop"_qs << false;
        QTest::newRow("sending menu entry") << u"share/applications/ombrix-smtp.desktop"_qs << false;
        QTest::newRow("icon in the hicolor theme") << u"share/icons/hicolor/scalable/apps/ombrix.svg"_qs << false;
        QTest::newRow("mailbox man page") << u"share/man/man1/ombrix-pop3.1"_qs << false;
        QTest::newRow("sending man page") << u"share/man/man1/ombrix-smtp.1"_qs << false;
        QTest::newRow("licence") << u"share/doc/ombrix/LICENSE"_qs << false;
    }
    void filesLandInTheirPlaces()
    {
        QFETCH(QString, path);
        QFETCH(bool, executable);
        const QFileInfo info(installed(path));
        QVERIFY2(info.isFile(), qPrintable(path));
        // Compared in both directions: a launcher without the execute bit fails, and so does a
        // menu entry or man page that has it.
        QCOMPARE(info.isExecutable(), executable);
    }

    // cpack -G DEB: the same files under /usr, in a package that names what it needs.
    void debianPackageHoldsTheInstall()
    {
        QTemporaryDir out;
        QProcess cpack;
        cpack.setProcessChannelMode(QProcess::MergedChannels);
        cpack.start(QStringLiteral(OMBRIX_CPACK), {u"-G"_qs, u"DEB"_qs, u"--config"_qs, BuildFolder + u"/CPackConfig.cmake"_qs,
                                                  u"-B"_qs, out.path()});
        QVERIFY(cpack.waitForFinished(120000));
        QVERIFY2(cpack.exitCode() == 0, cpack.readAll().constData());
        const QStringList packages = QDir(out.path()).entryList({u"ombrix_*.deb"_qs}, QDir::Files);
        // Exactly one package must match, which also makes first() below valid: on an empty list
        // the test has already returned.
        QCOMPARE(packages.size(), 1);
        const QString package = out.filePath(packages.first());
        QProcess list;
        list.start(u"dpkg-deb"_qs, {u"--contents"_qs, package});
        QVERIFY(list.waitForFinished(30000));
        const QString contents = QString::fromUtf8(list.readAllStandardOutput());
        // dpkg-deb lists one entry per line with the path last. The space before and the line end
        // after make the match cover the whole path, so "./usr/bin/ombrix-pop3.old" would not pass
        // for "./usr/bin/ombrix-pop3".
        for (const QString &path : {u"./usr/lib/ombrix/POP3"_qs, u"./usr/lib/ombrix/SMTP"_qs, u"./usr/lib/ombrix/Installed.Txt"_qs,
                                    u"./usr/bin/ombrix-pop3"_qs, u"./usr/bin/ombrix-smtp"_qs,
                                    u"./usr/share/applications/ombrix-pop3.desktop"_qs, u"./usr/share/applications/ombrix-smtp.desktop"_qs,
                                    u"./usr/share/icons/hicolor/scalable/apps/ombrix.svg"_qs,
                                    u"./usr/share/man/man1/ombrix-pop3.1"_qs, u"./usr/share/man/man1/ombrix-smtp.1"_qs,
                                    u"./usr/share/doc/ombrix/LICENSE"_qs})
            QVERIFY2(contents.contains(u' ' + path + u'\n'), qPrintable(path));
        QProcess field;
        // Asked for several fields, dpkg-deb prints each as "Name: value"; for a single field it
        // would print the bare value, and the "Package: " and "Version: " checks would not match.
        field.start(u"dpkg-deb"_qs, {u"--field"_qs, package, u"Package"_qs, u"Version"_qs, u"Depends"_qs});
        QVERIFY(field.waitForFinished(30000));
        const QString fields = QString::fromUtf8(field.readAllStandardOutput());
        QVERIFY2(fields.contains(u"Package: ombrix\n"_qs), qPrintable(fields));
        QVERIFY(fields.contains(u"Version: "_qs + QStringLiteral(OMBRIX_VERSION) + u'\n'));
        // Only the package name is looked for, so a version bound such as "(>= 6.4)" after it does
        // not matter.
        for (const QString &need : {u"libqt6widgets6"_qs, u"libqt6network6"_qs, u"libgmime-3.0-0"_qs, u"qt6-qpa-plugins"_qs,
                                   u"fonts-ipafont-mincho"_qs, u"fonts-noto-cjk"_qs, u"fonts-noto-color-emoji"_qs})
            QVERIFY2(fields.contains(need), qPrintable(need));
    }

    void menuEntriesStartTheLaunchers_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("launcher");
        QTest::newRow("mailbox program") << u"ombrix-pop3.desktop"_qs << u"ombrix-pop3"_qs;
        QTest::newRow("sending program") << u"ombrix-smtp.desktop"_qs << u"ombrix-smtp"_qs;
    }
    void menuEntriesStartTheLaunchers()
    {
        QFETCH(QString, entry);
        QFETCH(QString, launcher);
        QFile file(installed(u"share/applications/"_qs + entry));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(file.readAll());
        const QStringList lines = text.split(u'\n');
        // split() returns at least one element even for an empty file, so first() is valid and an
        // empty entry fails on this comparison.
        QCOMPARE(lines.first(), u"[Desktop Entry]"_qs);
        // Compares a whole line: the entry must name the bare launcher, without path or arguments.
        // The desktop then finds it through PATH, which is why the launcher in bin is checked at
        // the end.
        QVERIFY(lines.contains(u"Exec="_qs + launcher));
        QVERIFY(lines.contains(u"Icon=ombrix"_qs));
        QVERIFY(lines.contains(u"Categories=Network;Email;"_qs));
        for (const QString &key : {u"Name="_qs, u"Name[ja]="_qs, u"Comment="_qs, u"Comment[ja]="_qs}) {
            // The key includes its "=", so "Name=" is not satisfied by a "Name[ja]=" line. The
            // size comparison rejects a key with nothing after it.
            const auto line = std::find_if(lines.begin(), lines.end(), [&](const QString &l) { return l.startsWith(key); });
            QVERIFY2(line != lines.end() && line->size() > key.size(), qPrintable(key));
        }
        // The Japanese name is Japanese text, not a copy of the English one.
        QVERIFY(text.contains(u"Name[ja]=Ombrix メイル"_qs));
        QVERIFY(QFileInfo(installed(u"bin/"_qs + launcher)).isExecutable());
    }

    void helpAndVersionTouchNoFile_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("option");
        QTest::addColumn<QString>("expected");
        for (const QString &program : {u"bin/ombrix-pop3"_qs, u"bin/ombrix-smtp"_qs, u"lib/ombrix/POP3"_qs, u"lib/ombrix/SMTP"_qs}) {
            // The last path part: "bin/ombrix-pop3" gives "ombrix-pop3" and "lib/ombrix/POP3"
            // gives "POP3". Both contain "pop3" when case is ignored, so launcher and program
            // expect the same version text, and the row names stay distinct.
            const QString name = program.section(u'/', -1);
            const QString version = (name.contains(u"pop3"_qs, Qt::CaseInsensitive) ? u"POP3"_qs : u"SMTP"_qs)
                                    + u" (Ombrix) "_qs + QStringLiteral(OMBRIX_VERSION);
            // ~HOME~ is a placeholder, because the temporary home is made only when the row runs.
            // The line end in the expected text makes sure the path stops there.
            QTest::newRow(qPrintable(name + u" --help"_qs)) << program << u"--help"_qs << u"Data folder in use: ~HOME~/.config/ombrix\n"_qs;
            QTest::newRow(qPrintable(name + u" -h"_qs)) << program << u"-h"_qs << u"OMBRIX_HOME"_qs;
            QTest::newRow(qPrintable(name + u" --version"_qs)) << program << u"--version"_qs << version;
            QTest::newRow(qPrintable(name + u" -V"_qs)) << program << u"-V"_qs << version;
        }
    }
    void helpAndVersionTouchNoFile()
    {
        QFETCH(QString, program);
        QFETCH(QString, option);
        QFETCH(QString, expected);
        QTemporaryDir home;
        const QStringList before = snapshot(prefix_.path());
        QProcess run;
        QProcessEnvironment env = freshUser(home.path());
        // Neither a display nor Qt's platform is needed for an answer on the terminal.
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        // With xcb chosen and no display, creating a QApplication would abort the process, so a
        // normal exit shows that the answer came before that.
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        run.setProcessEnvironment(env);
        run.start(installed(program), {option});
        QVERIFY(run.waitForFinished(10000));
        const QString out = QString::fromLocal8Bit(run.readAllStandardOutput());
        QCOMPARE(run.exitStatus(), QProcess::NormalExit);
        QCOMPARE(run.exitCode(), 0);
        QVERIFY2(out.contains(QString(expected).replace(u"~HOME~"_qs, home.path())), qPrintable(out));
        QCOMPARE(snapshot(prefix_.path()), before);
        // An empty list means that not even .config was created, although --help prints a path
        // inside it.
        QCOMPARE(snapshot(home.path()), QStringList());
    }

    void configFolderFollowsXdgConfigHome_data()
    {
        QTest::addColumn<QString>("xdgConfigHome");
        QTest::addColumn<QString>("expected");
        // A null string stands for "leave the variable unset", which isNull() tells apart from a
        // variable set to some text.
        QTest::newRow("unset: ~/.config/ombrix") << QString() << u"~HOME~/.config/ombrix"_qs;
        QTest::newRow("absolute: its ombrix folder") << u"~HOME~/settings"_qs << u"~HOME~/settings/ombrix"_qs;
        QTest::newRow("relative: ignored as invalid") << u"settings"_qs << u"~HOME~/.config/ombrix"_qs;
    }
    void configFolderFollowsXdgConfigHome()
    {
        QFETCH(QString, xdgConfigHome);
        QFETCH(QString, expected);
        QTemporaryDir home;
        QProcess run;
        QProcessEnvironment env = freshUser(home.path());
        if (!xdgConfigHome.isNull())
            env.insert(QStringLiteral("XDG_CONFIG_HOME"), xdgConfigHome.replace(u"~HOME~"_qs, home.path()));
        run.setProcessEnvironment(env);
        run.start(installed(u"bin/ombrix-smtp"_qs), {QStringLiteral("--help")});
        QVERIFY(run.waitForFinished(10000));
        const QString out = QString::fromLocal8Bit(run.readAllStandardOutput());
        QVERIFY2(out.contains(u"Data folder in use: "_qs + expected.replace(u"~HOME~"_qs, home.path()) + u'\n'),
                 qPrintable(out));
    }

    void dataFolderOfACopyStartedFrom_data()
    {
        QTest::addColumn<bool>("installedCopy");
        QTest::addColumn<bool>("writable");
        QTest::addColumn<bool>("usesOwnFolder");
        // Only an uninstalled copy in a writable folder keeps its data beside itself; being
        // installed or being read-only is each enough to send it to the home folder.
        QTest::newRow("installed folder, read-only: ~/.config/ombrix") << true << false << false;
        QTest::newRow("installed folder, writable: still ~/.config/ombrix") << true << true << false;
        QTest::newRow("read-only folder: ~/.config/ombrix") << false << false << false;
        QTest::newRow("writable build folder: the folder itself") << false << true << true;
    }
    void dataFolderOfACopyStartedFrom()
    {
        QFETCH(bool, installedCopy);
        QFETCH(bool, writable);
        QFETCH(bool, usesOwnFolder);
        DovecotServer dovecot;
        QVERIFY2(dovecot.StartError().isEmpty(), qPrintable(dovecot.StartError()));
        // Its Cc: is written to Cc.Txt in the data folder while it is read (a Reply-To: would remove it).
        dovecot.AddMail(u"1.a"_qs, QByteArray(MailA).replace("Reply-To: list@example.jp\n", ""));
        QTemporaryDir home, buildLike;
        const QString folder = installedCopy ? installed(u"lib/ombrix"_qs) : buildLike.path();
        const QString copy = folder + u"/mailbox-under-test"_qs;
        // QFile::copy() does not overwrite. The installed rows share one folder, so a copy left by
        // a row that failed early would make this one fail as well.
        QFile::remove(copy);
        QVERIFY(QFile::copy(QCoreApplication::applicationFilePath(), copy));
        setWritable(folder, writable);
        // Taken after the copy is in place and the permissions are set, so that only what the
        // started program does can make a difference.
        const QStringList before = snapshot(folder);

        QProcess run;
        QProcessEnvironment env = freshUser(home.path());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        run.setProcessEnvironment(env);
        run.start(copy, {QString::fromLatin1(ReadAMail), dovecot.HostText()});
        const bool finished = run.waitForFinished(60000);
        // Comes before any check that can leave the function. A folder left read-only would block
        // the next row's copy and the removal of the temporary folder.
        setWritable(folder, true);
        const QString out = QString::fromLocal8Bit(run.readAllStandardOutput() + run.readAllStandardError());
        QVERIFY2(finished, qPrintable(out));
        const QString expected = usesOwnFolder ? folder : home.path() + u"/.config/ombrix"_qs;
        QVERIFY2(out.contains(u"data folder: "_qs + expected + u'\n'), qPrintable(out));
        QVERIFY2(run.exitCode() == 0, qPrintable(out));  // read, and no box (no file error)
        // The printed path is only what the program says; this file shows that it really wrote
        // there.
        QVERIFY(QFile::exists(expected + u"/Cc.Txt"_qs));
        // A copy that uses its own folder is expected to write into it, so the comparison holds
        // for the other rows only.
        if (!usesOwnFolder)
            QCOMPARE(snapshot(folder), before);
        QFile::remove(copy);
    }
};

int main(int argc, char **argv)
{
    // Has to come first: readAMail() creates its own QApplication, of which a process may have
    // only one, and qExec() would reject the unknown option.
    if (argc == 3 && std::strcmp(argv[1], ReadAMail) == 0)
        return readAMail(argc, argv);
    QApplication app(argc, argv);
    TestInstall test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_install.moc"
