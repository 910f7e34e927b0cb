// What a screen reader reads of the text boxes, read through the desktop's
// own accessibility stack (AT-SPI on an Xvfb display, tests/with_desktop.sh):
// the box's text with a plain line feed for every line end.
#include "MultiLineBox.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>

class TestAccessibility : public QObject {
    Q_OBJECT
private slots:
    void screenReaderReadsPlainLineEnds_data()
    {
        QTest::addColumn<bool>("readOnly");
        QTest::newRow("the body box of a fetched mail") << true;
        QTest::newRow("a box the user types in") << false;
    }
    void screenReaderReadsPlainLineEnds()
    {
        QFETCH(bool, readOnly);
        MultiLineBox box;
        box.setAccessibleName(u"本文"_qs);
        box.setReadOnly(readOnly);
        QString text;
        for (int i = 1; i <= 150; ++i)
            text += u"%1行目 𠮷野家\u00A0😀\r\n"_qs.arg(i);
        box.SetText(text);
        box.resize(400, 300);
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));

        // The event loop runs while the reader asks: the answers come from it.
        QProcess reader;
        QSignalSpy finished(&reader, &QProcess::finished);
        reader.start(u"/usr/bin/python3"_qs, {QStringLiteral(OMBRIX_TEST_SCRIPTS "/read_accessible.py"),
                                             QString::number(QCoreApplication::applicationPid()), u"本文"_qs});
        QVERIFY(finished.wait(60000));
        QVERIFY2(reader.exitCode() == 0, reader.readAllStandardError().constData());
        const QJsonObject read = QJsonDocument::fromJson(reader.readAllStandardOutput()).object();
        QString expected = text;
        expected.replace(u"\r\n"_qs, u"\n"_qs);
        QCOMPARE(read[u"role"_qs].toString(), u"text"_qs);
        QCOMPARE(read[u"text"_qs].toString(), expected);
        QCOMPARE(read[u"count"_qs].toInt(), int(expected.size()));
    }
};

QTEST_MAIN(TestAccessibility)
#include "tst_accessibility.moc"
