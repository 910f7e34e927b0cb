// The CR LF text box: appends are gathered into large runs, and the text read
// back, its length and what the user types stay exactly as if every piece had
// gone in at once.
#include "MultiLineBox.h"

#include <QTest>

class TestMultiLineBox : public QObject {
    Q_OBJECT
private slots:
    void gatheredAppendsReadBackExactly_data()
    {
        QTest::addColumn<QStringList>("pieces");
        QTest::addColumn<QString>("text");
        QTest::newRow("CR LF lines in small pieces")
            << QStringList{u"一行目\r\n二"_qs, u"行目\r\n"_qs, u"三行目"_qs} << u"一行目\r\n二行目\r\n三行目"_qs;
        QTest::newRow("a CR LF cut between two pieces is one line end")
            << QStringList{u"a\r"_qs, u"\nb\r"_qs, u"\n"_qs} << u"a\r\nb\r\n"_qs;
        QTest::newRow("lone CR and lone LF are line ends")
            << QStringList{u"a\rb"_qs, u"\nc\n\r"_qs} << u"a\r\nb\r\nc\r\n\r\n"_qs;
        QTest::newRow("empty pieces change nothing")
            << QStringList{QString(), u"x"_qs, QString()} << u"x"_qs;
        QTest::newRow("pieces beyond the run size go in at once")
            << QStringList{QString(MultiLineBox::FlushChars, u'あ'), u"\r\n"_qs, QString(5, u'い')}
            << QString(MultiLineBox::FlushChars, u'あ') + u"\r\n"_qs + QString(5, u'い');
    }
    void gatheredAppendsReadBackExactly()
    {
        QFETCH(QStringList, pieces);
        QFETCH(QString, text);
        MultiLineBox box;
        box.SetText(u"status\r\n"_qs);
        for (const QString &piece : pieces)
            box.AppendText(piece);
        QCOMPARE(box.Length(), qsizetype(8 + text.size()));
        QCOMPARE(box.Text(), u"status\r\n"_qs + text);
        QVERIFY(!box.IsEmpty());
    }

    void gatheredAppendsReachTheScreenWithoutBeingRead()
    {
        MultiLineBox box;
        box.show();
        box.AppendText(u"届いた\r\n"_qs);
        // Nothing reads the box: the event loop alone puts the text on screen.
        QTRY_COMPARE(box.document()->toPlainText(), u"届いた\n"_qs);
    }

    void typingAfterAppendsLandsAfterThem()
    {
        MultiLineBox box;
        box.show();
        box.setFocus();
        box.AppendText(u"mail\r\n"_qs);
        box.CaretToEnd();
        box.AppendText(u"more\r\n"_qs);
        QTest::keyClicks(&box, u"x"_qs);
        QCOMPARE(box.Text(), u"mail\r\nmore\r\nx"_qs);
    }

    void setTextDropsWhatWasGathered()
    {
        MultiLineBox box;
        box.AppendText(u"old\r"_qs);
        box.SetText(u"new"_qs);
        box.AppendText(u"\nline"_qs);
        QCOMPARE(box.Text(), u"new\r\nline"_qs);
        QTest::qWait(3 * MultiLineBox::FlushDelayMs);
        QCOMPARE(box.Text(), u"new\r\nline"_qs);
    }
};

QTEST_MAIN(TestMultiLineBox)
#include "tst_multilinebox.moc"
