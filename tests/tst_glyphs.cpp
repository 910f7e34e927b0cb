// Every character of a mail is drawn: the text boxes fall back to fonts that
// cover CJK beyond the BMP, Hangul and emoji, so nothing shows as a box.
#include "FixedWindow.h"
#include "MultiLineBox.h"

#include <QApplication>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>

namespace {

// Lays out each block of the box with the box's own font, as its painting
// does, and names every character that came out as a missing glyph (index 0).
QStringList missingGlyphs(const MultiLineBox &box)
{
    QStringList missing;
    for (QTextBlock b = box.document()->firstBlock(); b.isValid(); b = b.next()) {
        QTextLayout layout(b.text(), box.document()->defaultFont());
        layout.beginLayout();
        layout.createLine().setLineWidth(1e6);
        layout.endLayout();
        for (const QGlyphRun &run : layout.glyphRuns()) {
            if (run.glyphIndexes().contains(0))
                missing << run.rawFont().familyName() + u" in "_qs + b.text();
        }
    }
    return missing;
}

} // namespace

class TestGlyphs : public QObject {
    Q_OBJECT
private slots:
    void everyCharacterHasAGlyph_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("kanji beyond the BMP") << u"𠮷野家の𩸽"_qs;
        QTest::newRow("emoji") << u"絵文字😀🎅🍣"_qs;
        QTest::newRow("Hangul") << u"안녕하세요"_qs;
        QTest::newRow("Cyrillic and Latin") << u"Привет Zażółć Café ¡"_qs;
        QTest::newRow("Chinese") << u"简体中文 繁體中文"_qs;
    }
    void everyCharacterHasAGlyph()
    {
        QFETCH(QString, text);
        // The Mincho boxes of the windows, and the boxes in the default font.
        for (const QFont &font : {MinchoFont(9), MinchoFont(10.2), QApplication::font()}) {
            MultiLineBox box;
            box.setFont(font);
            box.SetText(text);
            box.Flush();
            const QStringList missing = missingGlyphs(box);
            QVERIFY2(missing.isEmpty(), qPrintable(missing.join(u", "_qs)));
        }
    }

    // Emoji in the Mincho boxes are drawn in colour, not by a monochrome
    // font that happens to hold a few of them.
    void emojiComeFromTheColourFont()
    {
        MultiLineBox box;
        box.setFont(MinchoFont(9));
        box.SetText(u"😀"_qs);
        box.Flush();
        QTextLayout layout(box.Text(), box.document()->defaultFont());
        layout.beginLayout();
        layout.createLine().setLineWidth(1e6);
        layout.endLayout();
        const QList<QGlyphRun> runs = layout.glyphRuns();
        QCOMPARE(runs.size(), 1);
        QCOMPARE(runs.first().rawFont().familyName(), u"Noto Color Emoji"_qs);
    }
};

QTEST_MAIN(TestGlyphs)
#include "tst_glyphs.moc"
