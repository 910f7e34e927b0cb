// The settings-file rules, text files, the encoding guess, Shift_JIS and the number text.
#include "Codes.h"
#include "ConnectionWait.h"
#include "IniFile.h"
#include "NumberText.h"
#include "SpeedFloor.h"
#include "TestSupport.h"
#include "TextFile.h"
#include "TickCount.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <limits>

// Runs Qt Test slots over settings files, text files, Shift_JIS conversion, time-outs, the speed
// floor and number text. A slot ending in _data fills a table, and the slot of the same name
// without that ending runs once for each row, taking its columns with QFETCH or QTEST. The class
// has no fields, so nothing passes from one test to the next: a test that touches the disk creates
// its own TestEnvironment and names its files through it. Tests of writing compare the raw bytes
// on disk as well as the values read back, since a wrong encoding or line end could still read
// correctly.
class TestPlatform : public QObject {
    Q_OBJECT
private slots:
    void iniRead_data()
    {
        QTest::addColumn<QByteArray>("file");  // empty: no file at all
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        // The size includes one byte that is not available to the value. For the Shift_JIS value
        // "a山田" (1 + 2 + 2 bytes), size 5 leaves room for 4; 田 would need bytes 4 and 5, so it is
        // dropped whole and "a山" remains.
        QTest::addColumn<int>("sizePassed");
        QTest::addColumn<QString>("expected");
        const QByteArray ini = "[POP3]\r\nFromAddress=taro@example.jp\r\nEmpty=\r\n; Key=comment\r\n"
                               "User01 = hanako \r\n[SMTP]\r\nServer=smtp.example.jp\r\n";
        // These three rows miss at different levels: file, section, key. DEF is the default that
        // iniRead passes. In the last of them Server does exist, but only under [SMTP], so a
        // search that ran on past the end of [POP3] would be caught.
        QTest::newRow("missing file") << QByteArray() << "POP3" << "FromAddress" << 255 << "DEF";
        QTest::newRow("missing section") << ini << "Other" << "FromAddress" << 255 << "DEF";
        QTest::newRow("missing key") << ini << "POP3" << "Server" << 255 << "DEF";
        QTest::newRow("found") << ini << "POP3" << "FromAddress" << 255 << "taro@example.jp";
        // A key with nothing after its equals sign counts as found, so the caller gets an empty
        // string and not the default.
        QTest::newRow("empty value is not the default") << ini << "POP3" << "Empty" << 255 << "";
        QTest::newRow("blanks around key and value") << ini << "POP3" << "User01" << 255 << "hanako";
        QTest::newRow("letter case of names") << ini << "pop3" << "fromaddress" << 255 << "taro@example.jp";
        // Split at the equals sign, the line "; Key=comment" would yield a key named "; Key".
        // Asking for exactly that name shows the line is skipped as a comment.
        QTest::newRow("comment is no key") << ini << "POP3" << "; Key" << 255 << "DEF";
        QTest::newRow("cut at buffer less one") << ini << "POP3" << "FromAddress" << 5 << "taro";
        QTest::newRow("other section") << ini << "SMTP" << "Server" << 127 << "smtp.example.jp";
        // The length 12 is given because the constructor would otherwise stop at the NUL inside
        // the literal. The value then ends at the NUL: "ab", without "cd".
        QTest::newRow("NUL cut") << QByteArray("[A]\nK=ab\0cd\n", 12) << "A" << "K" << 255 << "ab";
        QTest::newRow("lone LF lines") << QByteArray("[A]\nK=v\n") << "A" << "K" << 255 << "v";
        // Sjis supplies the bytes here because the literal itself would put UTF-8 into the file.
        QTest::newRow("Shift_JIS value")
            << (QByteArray("[A]\r\nName=") + Sjis(QStringLiteral("山田")) + "\r\n") << "A" << "Name" << 255 << "山田";
        QTest::newRow("UTF-8 file") << QByteArray("[A]\nName=山田\n") << "A" << "Name" << 255 << "山田";
        // A double-byte character is never cut in half: 3 bytes kept means "a" and 山.
        QTest::newRow("cut keeps whole characters")
            << (QByteArray("[A]\r\nName=a") + Sjis(QStringLiteral("山田")) + "\r\n") << "A" << "Name" << 5 << "a山";
        // Settings carried over from Windows often quote their values.
        const QByteArray quoted = "[POP3]\r\nFromAddress=\"me@example.jp\"\r\nFromName = 'Taro Yamada' \r\n"
                                  "Open=\"a\r\nMixed=\"b'\r\nTwo=\"\"c\"\"\r\nInside=a \"b\" c\r\nOne=\"\r\nNone=\"\"\r\n";
        QTest::newRow("double quotes dropped") << quoted << "POP3" << "FromAddress" << 255 << "me@example.jp";
        // The blanks around the value have to go before the quotes are looked at, or the blank
        // after the closing quote would hide the pair. Blanks inside the quotes stay.
        QTest::newRow("single quotes dropped") << quoted << "POP3" << "FromName" << 255 << "Taro Yamada";
        QTest::newRow("unclosed quote kept") << quoted << "POP3" << "Open" << 255 << "\"a";
        QTest::newRow("unmatched quotes kept") << quoted << "POP3" << "Mixed" << 255 << "\"b'";
        // The value ""c"" loses its outermost pair only, which leaves "c" with one quote on either
        // side.
        QTest::newRow("only one pair dropped") << quoted << "POP3" << "Two" << 255 << "\"c\"";
        QTest::newRow("inner quotes kept") << quoted << "POP3" << "Inside" << 255 << "a \"b\" c";
        // A single quote mark is both the first and the last character of its value, so a pair may
        // be dropped only when the value has at least two characters.
        QTest::newRow("lone quote kept") << quoted << "POP3" << "One" << 255 << "\"";
        QTest::newRow("empty quotes give empty") << quoted << "POP3" << "None" << 255 << "";
    }
    void iniRead()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(int, sizePassed);
        TestEnvironment env;
        // An empty column means no file is created, so that row reads a path where nothing exists.
        if (!file.isEmpty())
            env.WriteFile(QStringLiteral("T.Ini"), file);
        const QString value = IniFile(env.Path(QStringLiteral("T.Ini")))
                                  .ReadString(section, key, QStringLiteral("DEF"), sizePassed);
        QTEST(value, "expected");
    }

    void iniWriteAndDeleteSection()
    {
        TestEnvironment env;
        const IniFile ini(env.Path(QStringLiteral("SMTP.Ini")));
        ini.WriteString(QStringLiteral("SMTP2"), QStringLiteral("MiSousin"), QStringLiteral("1"));
        // Writing to a path with no file creates the file, the section and the key, with CR LF
        // line ends.
        QCOMPARE(env.ReadFile(QStringLiteral("SMTP.Ini")), QByteArray("[SMTP2]\r\nMiSousin=1\r\n"));

        // The file is replaced behind the back of the existing ini object. The writes below must
        // start from this new content, so an IniFile on which Load was not called may not hold on
        // to an earlier copy.
        env.WriteFile(QStringLiteral("SMTP.Ini"), "[SMTP]\r\nServer=a\r\n\r\n[SMTP2]\r\nmisousin=1\r\n[X]\r\nK=v\r\n");
        // Section and key are matched without regard to letter case. The header keeps the spelling
        // it has in the file, while the rewritten key line takes the caller's spelling: misousin=1
        // becomes MiSousin=0.
        ini.WriteString(QStringLiteral("smtp2"), QStringLiteral("MiSousin"), QStringLiteral("0"));
        // A new key goes after the last filled line of its section, ahead of the blank line that
        // separates it from the next header.
        ini.WriteString(QStringLiteral("SMTP"), QStringLiteral("Hello"), QStringLiteral("me"));
        QCOMPARE(env.ReadFile(QStringLiteral("SMTP.Ini")),
                 QByteArray("[SMTP]\r\nServer=a\r\nHello=me\r\n\r\n[SMTP2]\r\nMiSousin=0\r\n[X]\r\nK=v\r\n"));

        // The section runs from its header to the line before the next header. The blank line
        // above [SMTP2] belongs to [SMTP], so it stays.
        ini.DeleteSection(QStringLiteral("SMTP2"));
        QCOMPARE(env.ReadFile(QStringLiteral("SMTP.Ini")),
                 QByteArray("[SMTP]\r\nServer=a\r\nHello=me\r\n\r\n[X]\r\nK=v\r\n"));
        ini.DeleteSection(QStringLiteral("Missing"));  // nothing to do, no failure
        QCOMPARE(ini.ReadString(QStringLiteral("X"), QStringLiteral("K"), {}, 127), QStringLiteral("v"));
    }

    void iniWriteKeepsFileEncodingAndReplacesAtomically()
    {
        TestEnvironment env;
        env.WriteFile(QStringLiteral("SMTP.Ini"), "[SMTP]\nServer=山田\n");
        const IniFile ini(env.Path(QStringLiteral("SMTP.Ini")));
        // The new section takes over the lone LF that the file already uses, unlike the CR LF of a
        // newly created file.
        ini.WriteString(QStringLiteral("SMTP2"), QStringLiteral("MiSousin"), QStringLiteral("0"));
        QCOMPARE(QString::fromUtf8(env.ReadFile(QStringLiteral("SMTP.Ini"))),
                 QStringLiteral("[SMTP]\nServer=山田\n[SMTP2]\nMiSousin=0\n"));
        // The write went through a temporary file: nothing is left beside the settings file.
        QCOMPARE(QDir(env.Path(QString())).entryList(QDir::Files), QStringList{QStringLiteral("SMTP.Ini")});
    }

    // A rewrite changes the bytes of the line it writes and nothing else: no
    // other line is converted, re-encoded or given another line end.
    void iniRewriteKeepsOtherBytes_data()
    {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QByteArray>("after");
        // UTF-8 with one broken character (a lone 0xE5): that line is taken for Shift_JIS,
        // and a rewrite must still leave its UTF-8 bytes alone.
        const QByteArray broken = "[SMTP]\nServer=smtp.example.jp\nAddress01=\xe5\xb1\xb1\xe7\x94\xb0 <yamada@example.jp>\n"
                                  "Note=\xe5 broken\n";
        // The new section is appended after the unreadable line, and every earlier byte must come
        // out as it went in.
        QTest::newRow("UTF-8 with a broken character, new section")
            << broken << broken + "[SMTP2]\nMiSousin=1\n";
        QTest::newRow("UTF-8 with a broken character, key replaced")
            << broken + "[SMTP2]\nMiSousin=0\n" << broken + "[SMTP2]\nMiSousin=1\n";
        // Three kinds of line end stand in one file, including a doubled CR. The replaced line
        // keeps its own CR LF, and its neighbours keep theirs.
        QTest::newRow("mixed line ends kept")
            << QByteArray("[SMTP]\r\nServer=a\nHello=b\r\r\n[SMTP2]\r\nMiSousin=0\r\n; note\n")
            << QByteArray("[SMTP]\r\nServer=a\nHello=b\r\r\n[SMTP2]\r\nMiSousin=1\r\n; note\n");
        // The last line must be closed before a header can follow, otherwise the result would read
        // "Server=a[SMTP2]". This is the one case where bytes are added outside the new section.
        QTest::newRow("no line end after the last line")
            << QByteArray("[SMTP]\r\nServer=a") << QByteArray("[SMTP]\r\nServer=a\r\n[SMTP2]\r\nMiSousin=1\r\n");
        // The mark sits directly before the header, so it has to be skipped when the header is
        // compared. If it were not, [SMTP2] would go unrecognised and a second one would be
        // appended.
        QTest::newRow("byte-order mark kept")
            << QByteArray("\xef\xbb\xbf[SMTP2]\nMiSousin=0\n") << QByteArray("\xef\xbb\xbf[SMTP2]\nMiSousin=1\n");
        QTest::newRow("Shift_JIS kept")
            << (QByteArray("[SMTP]\r\nAddress01=") + Sjis(QStringLiteral("山田 ｱ")) + "\r\n")
            << (QByteArray("[SMTP]\r\nAddress01=") + Sjis(QStringLiteral("山田 ｱ")) + "\r\n[SMTP2]\r\nMiSousin=1\r\n");
    }
    void iniRewriteKeepsOtherBytes()
    {
        QFETCH(QByteArray, before);
        TestEnvironment env;
        env.WriteFile(QStringLiteral("SMTP.Ini"), before);
        const IniFile ini(env.Path(QStringLiteral("SMTP.Ini")));
        // Read before any write, as the value to compare with later. In rows without Address01 it
        // is empty, and it must stay so.
        const QString address = ini.ReadString(QStringLiteral("SMTP"), QStringLiteral("Address01"), {}, 127);
        ini.WriteString(QStringLiteral("SMTP2"), QStringLiteral("MiSousin"), QStringLiteral("1"));
        QTEST(env.ReadFile(QStringLiteral("SMTP.Ini")), "after");
        QCOMPARE(ini.ReadString(QStringLiteral("SMTP"), QStringLiteral("Address01"), {}, 127), address);
        // Deleting the section leaves the lines around it byte for byte.
        ini.DeleteSection(QStringLiteral("SMTP2"));
        QFETCH(QByteArray, after);
        // In each row [SMTP2] is the last section, so what should remain is the part of the
        // expected bytes in front of its header. A line end added to close the previous line is in
        // that part and stays after the delete.
        QCOMPARE(env.ReadFile(QStringLiteral("SMTP.Ini")), after.left(after.indexOf("[SMTP2]")));
        QCOMPARE(ini.ReadString(QStringLiteral("SMTP"), QStringLiteral("Address01"), {}, 127), address);
    }

    // Each line reads by its own bytes: deleting or rewriting [SMTP2] never
    // changes how a line of another section reads.
    void iniLinesReadTheSameWhenAnotherSectionGoes_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("expected");  // the value of [SMTP] Address01
        const QByteArray yamada = "\xe5\xb1\xb1\xe7\x94\xb0";  // 山田 in UTF-8
        // One guess for the whole file would change here: the lone 0xE5 makes the file invalid as
        // UTF-8, and once [SMTP2] is gone the rest is valid. The address would then read
        // differently before and after the delete.
        QTest::newRow("UTF-8 file, invalid UTF-8 only in [SMTP2]")
            << "[SMTP]\nAddress01=" + yamada + " <yamada@example.jp>\n\n[SMTP2]\nMiSousin=1\nNote=\xe5 broken\n"
                   + "[POP3]\nServer=pop.example.jp\n"
            << u"山田 <yamada@example.jp>"_qs;
        QTest::newRow("UTF-8 line in a Shift_JIS file")
            << "[SMTP]\r\nAddress01=" + yamada + "\r\n[SMTP2]\r\nNote=" + Sjis(u"山田"_qs) + "\r\n" << u"山田"_qs;
        QTest::newRow("Shift_JIS line in a UTF-8 file")
            << "[SMTP]\nAddress01=" + Sjis(u"山田"_qs) + "\n[SMTP2]\nNote=" + yamada + "\n" << u"山田"_qs;
        // ﾐｷ in Shift_JIS are the bytes of "з" in UTF-8: they read as the katakana.
        QTest::newRow("half-width katakana that also form UTF-8")
            << "[SMTP]\r\nAddress01=" + Sjis(u"ﾐｷ"_qs) + "\r\n[SMTP2]\r\nNote=" + Sjis(u"山田"_qs) + "\r\n" << u"ﾐｷ"_qs;
        // A mark that is not at the very start does not make the file UTF-8, yet the header behind
        // it must still be found. Deleting [SMTP2] takes away everything ahead of the mark, and
        // the Shift_JIS address must still read as 山田.
        QTest::newRow("byte-order mark inside the file, after [SMTP2]")
            << "[SMTP2]\r\nNote=1\r\n\xef\xbb\xbf[SMTP]\r\nAddress01=" + Sjis(u"山田"_qs) + "\r\n" << u"山田"_qs;
        // The bytes of ﾐｷ, 0xD0 0xB7, are read as UTF-8 here because the file opens with the mark,
        // so the result is the single letter з. Without the mark the same bytes read as katakana,
        // as in the row further up.
        QTest::newRow("byte-order mark: UTF-8 throughout")
            << "\xef\xbb\xbf[SMTP]\nAddress01=" + Sjis(u"ﾐｷ"_qs) + "\n[SMTP2]\nNote=\xe5 broken\n" << u"з"_qs;
    }
    void iniLinesReadTheSameWhenAnotherSectionGoes()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, expected);
        TestEnvironment env;
        env.WriteFile(QStringLiteral("SMTP.Ini"), file);
        const IniFile ini(env.Path(QStringLiteral("SMTP.Ini")));
        // Asks the IniFile again on each call, so every comparison below sees the effect of the
        // latest write.
        const auto address = [&] { return ini.ReadString(QStringLiteral("SMTP"), QStringLiteral("Address01"), {}, 255); };
        QCOMPARE(address(), expected);
        // The values are plain ASCII, kanji, and the katakana whose Shift_JIS bytes also form
        // valid UTF-8. Each must read back as written, whatever encoding the rest of the file has,
        // and must leave the address alone.
        for (const QString &value : {u"0"_qs, u"山田"_qs, u"ﾐｷ"_qs}) {
            ini.WriteString(QStringLiteral("SMTP2"), QStringLiteral("Note"), value);
            QCOMPARE(ini.ReadString(QStringLiteral("SMTP2"), QStringLiteral("Note"), {}, 255), value);
            QCOMPARE(address(), expected);
        }
        ini.DeleteSection(QStringLiteral("SMTP2"));
        QCOMPARE(address(), expected);
        QVERIFY(!env.ReadFile(QStringLiteral("SMTP.Ini")).contains("SMTP2"));
    }

    // A full disk fails the write, whatever its size, and keeps the file that was there.
    void fullDiskFailsTheWriteAndKeepsTheOldFile_data()
    {
        QTest::addColumn<QByteArray>("old");  // empty: no file before
        QTest::addColumn<int>("size");
        // A small write can fit into a buffer and fail only when that is flushed, whereas 200000
        // bytes can fail during the write itself. Both must end in a FileError.
        QTest::newRow("small write, no file before") << QByteArray() << 100;
        QTest::newRow("small write over a file") << QByteArray("old@example.jp\r\n") << 100;
        QTest::newRow("write larger than a buffer") << QByteArray("old@example.jp\r\n") << 200000;
    }
    void fullDiskFailsTheWriteAndKeepsTheOldFile()
    {
        QFETCH(QByteArray, old);
        QFETCH(int, size);
        TestEnvironment env;
        if (!old.isEmpty())
            env.WriteFile(QStringLiteral("Cc.Txt"), old);
        {
            // The inner braces end the life of this object before the files are checked.
            FileSizeLimit full(16);
            QVERIFY_THROWS_EXCEPTION(FileError, TextFile::WriteBytes(env.Path(QStringLiteral("Cc.Txt")),
                                                                      QByteArray(size, 'a')));
        }
        QCOMPARE(env.FileExists(QStringLiteral("Cc.Txt")), !old.isEmpty());
        QCOMPARE(env.ReadFile(QStringLiteral("Cc.Txt")), old);
        // Hidden files are counted too, so a temporary file left behind under a dotted name would
        // show up.
        QCOMPARE(QDir(env.Path(QString())).entryList(QDir::Files | QDir::Hidden).size(), old.isEmpty() ? 0 : 1);
    }

    void fullDiskKeepsEverySetting()
    {
        TestEnvironment env;
        const QByteArray ini = "[SMTP]\r\nServer=smtp.example.jp\r\nHello=mypc\r\nAddress01=hanako@example.jp\r\n"
                               "[SMTP2]\r\nMiSousin=1\r\n";
        env.WriteFile(QStringLiteral("SMTP.Ini"), ini);
        const IniFile settings(env.Path(QStringLiteral("SMTP.Ini")));
        {
            FileSizeLimit full(16);
            // The settings are already longer than 16 bytes, and so is what either call would
            // write: even without [SMTP2] the first two lines alone exceed that. A rewrite in
            // place would have damaged the file before failing.
            QVERIFY_THROWS_EXCEPTION(FileError, settings.WriteString(QStringLiteral("SMTP2"), QStringLiteral("MiSousin"),
                                                                     QStringLiteral("0")));
            QVERIFY_THROWS_EXCEPTION(FileError, settings.DeleteSection(QStringLiteral("SMTP2")));
        }
        QCOMPARE(env.ReadFile(QStringLiteral("SMTP.Ini")), ini);
    }

    // A file that cannot be read is an error, never an empty file: its settings
    // give their defaults, and a write leaves it alone instead of replacing it.
    void unreadableFileIsNeverTakenForEmpty()
    {
        TestEnvironment env;
        env.WriteUnreadable(QStringLiteral("SMTP.Ini"));
        const QString path = env.Path(QStringLiteral("SMTP.Ini"));
        QVERIFY_THROWS_EXCEPTION(FileError, TextFile::ReadBytes(path));
        QVERIFY_THROWS_EXCEPTION(FileError, IniFile(path).ReadString(QStringLiteral("SMTP"), QStringLiteral("Server"), {}, 127));

        // Without Load, a read throws, as just checked. Load instead returns the failure as text,
        // and reads on the same object then give their defaults.
        IniFile settings(path);
        const QString failure = settings.Load();
        QVERIFY(failure.startsWith(path + QStringLiteral(" を読めません: ")));
        QCOMPARE(settings.ReadString(QStringLiteral("SMTP"), QStringLiteral("Server"), QStringLiteral("DEF"), 127),
                 QStringLiteral("DEF"));
        // The object now answers with defaults, but a write must still fail. Building the new file
        // from that empty picture would wipe out the settings that could not be read.
        QVERIFY_THROWS_EXCEPTION(FileError, settings.WriteString(QStringLiteral("SMTP2"), QStringLiteral("MiSousin"),
                                                                 QStringLiteral("1")));
        QVERIFY_THROWS_EXCEPTION(FileError, settings.DeleteSection(QStringLiteral("SMTP2")));
        // The path is still the link it was at the start, so neither failed call put a file in its
        // place.
        QVERIFY(QFileInfo(path).isSymLink());
    }

    // A symlinked data file is replaced by a file of its own; what it pointed to stays as it was.
    void writeReplacesASymlinkNotItsTarget()
    {
        TestEnvironment env;
        // The target lies in a directory of its own, outside the one the writes work in.
        QTemporaryDir elsewhere;
        const QString target = QDir(elsewhere.path()).filePath(QStringLiteral("precious"));
        const QByteArray precious = "[SMTP]\r\nServer=keep.example.jp\r\n";
        QFile f(target);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(precious);
        f.close();
        // Both names link to the same target, so the plain text write and the settings write are
        // checked against one set of bytes.
        for (const QString &name : {u"Mail.Tmp"_qs, u"SMTP.Ini"_qs})
            QVERIFY(QFile::link(target, env.Path(name)));

        TextFile::WriteText(env.Path(QStringLiteral("Mail.Tmp")), QStringLiteral("reply\r\n"));
        IniFile(env.Path(QStringLiteral("SMTP.Ini"))).WriteString(QStringLiteral("SMTP2"), QStringLiteral("MiSousin"),
                                                                 QStringLiteral("1"));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), precious);
        QVERIFY(!QFileInfo(env.Path(QStringLiteral("Mail.Tmp"))).isSymLink());
        QVERIFY(!QFileInfo(env.Path(QStringLiteral("SMTP.Ini"))).isSymLink());
        QCOMPARE(env.ReadFile(QStringLiteral("Mail.Tmp")), QByteArray("reply\r\n"));
        // The settings read through the link are kept in the file that replaced it.
        QCOMPARE(env.ReadFile(QStringLiteral("SMTP.Ini")), precious + "[SMTP2]\r\nMiSousin=1\r\n");
    }

    void textFileLines_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("empty") << QString() << QStringList();
        // A line end closes a line and does not open another, so "a\r\nb\r\n" gives two lines and
        // not a third, empty one. Text after the last line end still counts as a line, as the next
        // row shows.
        QTest::newRow("CR LF") << QStringLiteral("a\r\nb\r\n") << QStringList{u"a"_qs, u"b"_qs};
        QTest::newRow("lone LF") << QStringLiteral("a\nb") << QStringList{u"a"_qs, u"b"_qs};
        QTest::newRow("lone CR") << QStringLiteral("a\rb\r") << QStringList{u"a"_qs, u"b"_qs};
        // Only the end of the text is special: the second line end in a row yields an empty line,
        // even when it is the last thing in the text.
        QTest::newRow("empty lines kept") << QStringLiteral("a\r\n\r\nb\n\n") << QStringList{u"a"_qs, u""_qs, u"b"_qs, u""_qs};
        // CR LF has to be taken as one line end; counted separately, the two characters would give
        // two empty lines.
        QTest::newRow("only a line end") << QStringLiteral("\r\n") << QStringList{u""_qs};
    }
    void textFileLines()
    {
        QFETCH(QString, text);
        QTEST(TextFile::SplitLines(text), "lines");
    }

    void encodingGuess_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("encoding");
        QTest::addColumn<QString>("text");
        // Pure ASCII reads the same in both encodings, so the bytes decide nothing and the answer
        // is Shift_JIS.
        QTest::newRow("ASCII") << QByteArray("abc") << int(TextFile::Encoding::ShiftJis) << "abc";
        QTest::newRow("Shift_JIS") << QByteArray("\x8e\x52\x93\x63") << int(TextFile::Encoding::ShiftJis) << "山田";
        QTest::newRow("UTF-8") << QByteArray("\xe5\xb1\xb1\xe7\x94\xb0") << int(TextFile::Encoding::Utf8) << "山田";
        // The mark is reported in the encoding and removed from the text. The literal is split
        // because a, b and c are hex digits and would be taken into the escape before them.
        QTest::newRow("UTF-8 BOM") << QByteArray("\xef\xbb\xbf" "abc") << int(TextFile::Encoding::Utf8WithBom) << "abc";
        // 0x8e 0x52 is not valid UTF-8, so half-width kana in Shift_JIS are never taken for UTF-8.
        QTest::newRow("half-width kana") << QByteArray("\xb1\xb2") << int(TextFile::Encoding::ShiftJis) << "ｱｲ";
    }
    void encodingGuess()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, encoding);
        TextFile::Encoding found;
        // Decode fills in found, which has no value before this, so the text check has to come
        // first.
        QTEST(TextFile::Decode(bytes, &found), "text");
        QCOMPARE(int(found), encoding);
    }

    void shiftJisRoundTripAndMarks()
    {
        // CP932's own characters: NEC circled digit, IBM extension, wave dash.
        const QString text = QStringLiteral("山田①髙～ｱ");
        QCOMPARE(Codes::fromSjis(Codes::toSjis(text)), text);
        QCOMPARE(Codes::toSjis(QStringLiteral("①")), QByteArray("\x87\x40"));
        // An emoji has no Shift_JIS form; it becomes the mark 〓 (0x81 0xAC).
        QCOMPARE(Codes::toSjis(QStringLiteral("a\U0001F600b")), QByteArray("a\x81\xac" "b"));
        // A lone lead byte is marked and does not swallow what follows.
        QCOMPARE(Codes::fromSjis(QByteArray("a\x8e\r\nb")), QStringLiteral("a〓\r\nb"));
    }

    void longTextConvertsTheSameAtEveryOffset()
    {
        // The converter takes long input in slices: a character that straddles
        // a slice's end, at whatever offset, converts whole, and a bad byte
        // beyond the first slice is still one mark.
        for (int pad = 4090; pad <= 4100; ++pad) {
            // In UTF-8 the four characters take 3 + 3 + 4 + 3 = 13 bytes, so with a pad of 4090
            // they cover offsets 4090 to 4102. Each round shifts them by one byte, which puts
            // different bytes of different characters at the same offset.
            const QString text = QString(pad, u'a') + QStringLiteral("山①\U00020BB7ｱ") + QString(5000, u'b');
            const QByteArray utf8 = text.toUtf8();
            QCOMPARE(Codes::decode("UTF-8", utf8), text);
            const QByteArray sjis = Codes::toSjis(text);
            QCOMPARE(sjis.count("\x81\xac"), 1);  // only 𠮷 lacks a Shift_JIS form
            // replace changes the string it is called on, so it works on a copy and text stays
            // intact.
            QCOMPARE(Codes::fromSjis(sjis), QString(text).replace(QStringLiteral("\U00020BB7"), QStringLiteral("〓")));
            QCOMPARE(Codes::fromSjis(QByteArray(pad, 'a') + "\x8e\r\nb"), QString(pad, u'a') + QStringLiteral("〓\r\nb"));
        }
    }

    void fileWriteIsShiftJis()
    {
        TestEnvironment env;
        TextFile::WriteText(env.Path(QStringLiteral("Cc.Txt")), QStringLiteral("山\r\n"));
        // A new file written from text is Shift_JIS, where 山 is 0x8E 0x52; in UTF-8 it would be
        // three bytes.
        QCOMPARE(env.ReadFile(QStringLiteral("Cc.Txt")), QByteArray("\x8e\x52\r\n"));
        TextFile::Remove(env.Path(QStringLiteral("Cc.Txt")));
        QVERIFY(!env.FileExists(QStringLiteral("Cc.Txt")));
        TextFile::Remove(env.Path(QStringLiteral("Cc.Txt")));  // already gone: no failure
        // Reading a file that does not exist is an error, while removing one is not.
        QVERIFY_THROWS_EXCEPTION(FileError, TextFile::ReadLines(env.Path(QStringLiteral("None.Txt"))));
    }

    void timeoutSetting_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("seconds");
        QTest::newRow("plain") << u"30"_qs << 30;
        QTest::newRow("blanks around") << u" 5 "_qs << 5;
        QTest::newRow("one second") << u"1"_qs << 1;
        QTest::newRow("one day") << u"86400"_qs << 86400;
        // Anything over a day is held at 86400 seconds, which is 86400000 milliseconds and fits in
        // 32 bits.
        QTest::newRow("past a day") << u"86401"_qs << 86400;
        QTest::newRow("past 32-bit milliseconds") << u"2147484"_qs << 86400;
        QTest::newRow("past 32-bit unsigned milliseconds") << u"4294968"_qs << 86400;
        // This number does not fit any built-in integer, yet it must count as too large and not as
        // unreadable, which would give 60.
        QTest::newRow("past 64 bits") << u"99999999999999999999999"_qs << 86400;
        // Zero, negative, unreadable and empty text all give 60 seconds. Zero therefore means
        // neither "no wait" nor "wait for ever".
        QTest::newRow("zero") << u"0"_qs << 60;
        QTest::newRow("negative") << u"-5"_qs << 60;
        QTest::newRow("not a number") << u"abc"_qs << 60;
        QTest::newRow("empty") << QString() << 60;
    }
    void timeoutSetting()
    {
        QFETCH(QString, text);
        QFETCH(int, seconds);
        QCOMPARE(TimeoutSetting(text), seconds);
        // Connecting has its own ceiling of 30 seconds: a setting of 5 gives 5000 ms, and 86400
        // gives 30000 ms.
        QCOMPARE(ConnectTimeoutMs(seconds), std::min(seconds * 1000, 30000));
    }

    // A time-out whose milliseconds pass 32 bits neither ends the wait early nor never.
    void longTimeoutWaitsItsTime_data()
    {
        QTest::addColumn<int>("seconds");
        // 4294968 s is 4294968000 ms; less 4294967296 (2 to the 32nd) that leaves 704 ms. The
        // timer in the test fires at 1200 ms, so a wait cut down to 32 bits would have timed out
        // before it.
        QTest::newRow("4294968 s, 0.7 s in 32 bits") << 4294968;
        QTest::newRow("one day") << 86400;
    }
    void longTimeoutWaitsItsTime()
    {
        QFETCH(int, seconds);
        ConnectionWatch watch;
        bool done = false;
        QTimer::singleShot(1200, [&] { done = true; });
        // An empty result means the condition came true; a time-out returns a text. The flag is
        // set by a timer, so the wait has to keep handling events or it would never see the
        // change.
        QCOMPARE(WaitOnConnection(watch, [&] { return done; }, seconds, u"受信待ち"_qs), QString());
        // A short one still ends in its time.
        QElapsedTimer t;
        t.start();
        QVERIFY(!WaitOnConnection(watch, [] { return false; }, 1, u"受信待ち"_qs).isEmpty());
        // The lower bound leaves room for a timer that fires slightly early, the upper one for a
        // busy machine.
        QVERIFY(t.elapsed() >= 900 && t.elapsed() < 3000);
    }

    // The speed floor on a made-up clock: `pieces` moves of `bytes`, one every `everyMs`
    // from the start, after a first move of `burst` bytes at the start (none when 0).
    void speedFloorGivesUpOnTrickles_data()
    {
        QTest::addColumn<int>("timeout");
        QTest::addColumn<quint64>("burst");
        QTest::addColumn<quint64>("bytes");
        QTest::addColumn<int>("everyMs");
        QTest::addColumn<int>("pieces");
        QTest::addColumn<int>("verdict");  // SpeedFloor::Verdict
        QTest::addColumn<qint64>("givenUpAt");  // -1: not while the moves go on
        const int going = int(SpeedFloor::Verdict::Going);
        const int silent = int(SpeedFloor::Verdict::Silent);
        const int slow = int(SpeedFloor::Verdict::TooSlow);
        QTest::newRow("16 KiB/s for ten minutes") << 3 << quint64(0) << quint64(4096) << 250 << 2400 << going
                                                  << qint64(-1);
        // A 3 s window holds 24 of these moves: 24 x 128 = 3072 bytes, exactly 3 x 1024. Meeting
        // the floor exactly is enough.
        QTest::newRow("exactly 1 KiB/s") << 3 << quint64(0) << quint64(128) << 125 << 2000 << going << qint64(-1);
        // One byte less per move gives 24 x 127 = 3048 bytes, under the 3072 needed, so it ends as
        // soon as the first full window has passed.
        QTest::newRow("just under 1 KiB/s") << 3 << quint64(0) << quint64(127) << 125 << 2000 << slow << qint64(3000);
        // Each byte restarts the count of silence, so only the floor can end this: 60 bytes have
        // come after 3 s.
        QTest::newRow("a byte every 50 ms") << 3 << quint64(0) << quint64(1) << 50 << 2000 << slow << qint64(3000);
        QTest::newRow("a second's worth every second") << 2 << quint64(0) << quint64(2048) << 1000 << 100 << going
                                                        << qint64(-1);
        // The burst counts only while it is in the window.
        QTest::newRow("a burst, then a trickle") << 3 << quint64(1 << 20) << quint64(1) << 50 << 2000 << slow
                                                 << qint64(3000);
        // With no pieces the loop in the test does not run, and the time comes from GiveUpMs after
        // it.
        QTest::newRow("nothing at all") << 3 << quint64(0) << quint64(0) << 50 << 0 << silent << qint64(3000);
        QTest::newRow("a burst, then nothing") << 2 << quint64(1 << 20) << quint64(0) << 50 << 0 << silent
                                               << qint64(2000);
        // Under the floor at 2 s, but stopped since 0.5 s: that is silence, told at 2.5 s.
        QTest::newRow("a little, then nothing") << 2 << quint64(0) << quint64(100) << 500 << 1 << silent
                                                << qint64(2500);
        QTest::newRow("one day, nothing") << 86400 << quint64(0) << quint64(0) << 50 << 0 << silent
                                          << qint64(86400000);
    }
    void speedFloorGivesUpOnTrickles()
    {
        QFETCH(int, timeout);
        QFETCH(quint64, burst);
        QFETCH(quint64, bytes);
        QFETCH(int, everyMs);
        QFETCH(int, pieces);
        QFETCH(int, verdict);
        QFETCH(qint64, givenUpAt);
        // A start other than zero exposes a mix-up between clock readings and time elapsed.
        const qint64 start = 1000000;  // any clock
        SpeedFloor floor(timeout, start);
        floor.Moved(start, burst);
        qint64 gaveUp = -1;
        for (int i = 1; i <= pieces && gaveUp < 0; ++i) {
            // A move that falls exactly on the announced time still counts, hence the strict
            // comparison with now below.
            const qint64 now = start + qint64(i) * everyMs;
            // Between two moves it gives up exactly when it said it would.
            if (floor.GiveUpMs() < now)
                gaveUp = floor.GiveUpMs() - start;
            // Samples about five moments before each move, 25 ms apart when moves come every 125
            // ms. The minimum step of 1 keeps the loop from standing still when everyMs is below
            // 5.
            for (qint64 t = now - everyMs; t < now && gaveUp < 0; t += std::max(1, everyMs / 5))
                QCOMPARE(floor.Check(t), SpeedFloor::Verdict::Going);
            if (gaveUp < 0)
                floor.Moved(now, bytes);
        }
        // The moves have ended without a verdict, so the floor is asked when it would give up if
        // nothing more came. Rows that expect -1 skip this, because silence after their last move
        // is not what they test.
        if (gaveUp < 0 && givenUpAt >= 0)
            gaveUp = floor.GiveUpMs() - start;
        QCOMPARE(gaveUp, givenUpAt);
        if (gaveUp >= 0) {
            // The verdict must be there at the announced millisecond and, as the next line checks,
            // not one millisecond sooner.
            QCOMPARE(int(floor.Check(start + gaveUp)), verdict);
            QCOMPARE(floor.Check(start + gaveUp - 1), SpeedFloor::Verdict::Going);
        }
    }

    // A slow link that slows down further is given up once its last time-out
    // brought less than the floor, however long it has gone on.
    void speedFloorLooksAtTheLastTimeoutOnly()
    {
        // With a time-out of 2 s, the window must hold at least 2048 bytes.
        SpeedFloor floor(2, 0);
        for (qint64 t = 100; t <= 600000; t += 100)
            floor.Moved(t, 200);  // 2 KiB/s for ten minutes
        QCOMPARE(floor.Check(600000), SpeedFloor::Verdict::Going);
        for (qint64 t = 600100; t <= 601000; t += 100)
            floor.Moved(t, 10);
        // The window (599000, 601000] holds 10 moves of 200 and 10 of 10 bytes.
        QCOMPARE(floor.BytesInWindow(601000), quint64(2100));
        QCOMPARE(floor.Check(601000), SpeedFloor::Verdict::Going);
        // The window moves on to (599100, 601100]: 9 moves of 200 and 11 of 10 bytes make 1910,
        // below 2048. Ten minutes of faster traffic earn no credit.
        floor.Moved(601100, 10);
        QCOMPARE(floor.BytesInWindow(601100), quint64(1910));
        QCOMPARE(floor.Check(601100), SpeedFloor::Verdict::TooSlow);
    }

    void numberText_data()
    {
        QTest::addColumn<qint64>("n");
        QTest::addColumn<QString>("text");
        // A number that is not negative gets a blank where the minus sign would stand, and so does
        // zero.
        QTest::newRow("positive") << qint64(12) << " 12";
        QTest::newRow("zero") << qint64(0) << " 0";
        QTest::newRow("negative") << qint64(-2146828218) << "-2146828218";
        // This value has no positive counterpart in 64 bits, so a conversion that first negates
        // the number would overflow.
        QTest::newRow("smallest 64-bit number") << std::numeric_limits<qint64>::min() << "-9223372036854775808";
    }
    void numberText()
    {
        QFETCH(qint64, n);
        QTEST(NumberText(n), "text");
    }

    void tickCountWraps()
    {
        // The counter wraps between the two readings: 0x100 ticks up to the wrap and 0x100 after
        // it make 0x200. Unsigned subtraction gives this directly, with the earlier reading as the
        // first argument.
        QCOMPARE(TicksSince(0xFFFFFF00u, 0x00000100u), 0x200u);
        const uint32_t a = TickCount();
        QTest::qSleep(20);
        QVERIFY(TicksSince(a, TickCount()) >= 20);
    }
};

// Creates a QCoreApplication, so the tests need no display but still have the event handling that
// timers depend on. The moc file is included after it because a class with Q_OBJECT is defined in
// this .cpp and not in a header.
QTEST_GUILESS_MAIN(TestPlatform)
#include "tst_platform.moc"
