// The CR LF text box: appends are gathered into large runs, and the text read
// back, its length and what the user types stay exactly as if every piece had
// gone in at once.
#include "LineBlockLayout.h"
#include "MultiLineBox.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>

namespace {

// Every line gets the end, the last one too, so numberedLines(2) is "行1\r\n行2\r\n": a box holding
// it has count line ends and one more, empty line after them.
QString numberedLines(int count, const QString &end = u"\r\n"_qs)
{
    QString text;
    for (int i = 1; i <= count; ++i)
        text += u"行%1"_qs.arg(i) + end;
    return text;
}

// The length and the text read back agree, and no block holds many more
// lines than the boxes put into one.
void checkBox(const MultiLineBox &box, const QString &text)
{
    // A failed QCOMPARE leaves only checkBox: the failure is recorded, but the test that called it
    // runs on, so nothing after a checkBox call may rely on it having passed.
    QCOMPARE(box.Text(), text);
    QCOMPARE(box.Length(), text.size());
    for (QTextBlock b = box.document()->firstBlock(); b.isValid(); b = b.next()) {
        // The bound is twice LinesPerBlock, not LinesPerBlock itself, because user edits may join
        // blocks or add lines to one that is already full.
        QVERIFY2(LineBlockLayout::Separators(b) < 2 * LineBlockLayout::LinesPerBlock, qPrintable(b.text().left(20)));
        // The separators are counted afresh from the block's own text, so a count left stale by an
        // edit would show here.
        QCOMPARE(LineBlockLayout::Separators(b), int(b.text().count(QChar::LineSeparator)));
    }
}

} // namespace

// Qt Test runs each private slot as a test, and a slot with the suffix _data first supplies the
// rows its namesake runs with. Each test builds its own box, so no text carries over; the
// application's clipboard is shared, and tests that paste set it first.
class TestMultiLineBox : public QObject {
    Q_OBJECT
private slots:
    void gatheredAppendsReadBackExactly_data()
    {
        QTest::addColumn<QStringList>("pieces");
        QTest::addColumn<QString>("text");
        QTest::newRow("CR LF lines in small pieces")
            << QStringList{u"一行目\r\n二"_qs, u"行目\r\n"_qs, u"三行目"_qs} << u"一行目\r\n二行目\r\n三行目"_qs;
        // The LF that opens a piece completes the CR that closed the one before: "a\r", "\nb\r",
        // "\n" hold two line ends, not four. The box therefore has to remember a trailing CR from
        // one append to the next.
        QTest::newRow("a CR LF cut between two pieces is one line end")
            << QStringList{u"a\r"_qs, u"\nb\r"_qs, u"\n"_qs} << u"a\r\nb\r\n"_qs;
        // Only CR followed by LF is a pair. In "c\n\r" the order is the other way round, so it
        // counts as two line ends and leaves an empty line.
        QTest::newRow("lone CR and lone LF are line ends")
            << QStringList{u"a\rb"_qs, u"\nc\n\r"_qs} << u"a\r\nb\r\nc\r\n\r\n"_qs;
        QTest::newRow("empty pieces change nothing")
            << QStringList{QString(), u"x"_qs, QString()} << u"x"_qs;
        // The first piece alone reaches FlushChars while the two after it are small, so text
        // written directly and text still gathered must keep their order.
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
        // The length is asked for before the text, while the appends may still be waiting, so it
        // has to include them without help from Text(). The 8 is "status" plus CR and LF.
        QCOMPARE(box.Length(), qsizetype(8 + text.size()));
        QCOMPARE(box.Text(), u"status\r\n"_qs + text);
        QVERIFY(!box.IsEmpty());
    }

    // The document is asked directly because box.Text() covers waiting appends as well and could
    // not tell whether they had been written. toPlainText() gives each line end as one LF, hence
    // no CR in the expected text.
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
        // This append may still be waiting when the key arrives. It has to be in the document
        // before the x, and the caret at the end has to move along behind it.
        box.AppendText(u"more\r\n"_qs);
        QTest::keyClicks(&box, u"x"_qs);
        QCOMPARE(box.Text(), u"mail\r\nmore\r\nx"_qs);
    }

    void linesAreGroupedIntoFewBlocks_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("pieceSize");  // 0: set at once
        const QString lines = numberedLines(1000);
        QTest::newRow("set") << lines << 0;
        QTest::newRow("appended whole") << lines << int(lines.size());
        QTest::newRow("appended in pieces of 7") << lines << 7;
        QTest::newRow("CR LF cut at every second character") << lines << 2;
        QTest::newRow("bare LF and lone CR") << numberedLines(300, u"\n"_qs) + numberedLines(300, u"\r"_qs) << 5;
        // 700 is not a multiple of 3, so the last piece is a single LF.
        QTest::newRow("empty lines") << QString(700, u'\n') << 3;
    }
    void linesAreGroupedIntoFewBlocks()
    {
        QFETCH(QString, text);
        QFETCH(int, pieceSize);
        MultiLineBox box;
        // A piece size of 0 would never advance the loop below, so it stands for SetText. mid()
        // returns what is left when the last piece is shorter than pieceSize.
        if (pieceSize == 0)
            box.SetText(text);
        else
            for (qsizetype at = 0; at < text.size(); at += pieceSize)
                box.AppendText(text.mid(at, pieceSize));
        QString crlf = text;
        // The order matters. Pairs shrink to one LF first, or each would end up as two line ends;
        // then lone CRs become LF, and last every LF grows to CR LF. "a\r\nb\rc" passes through
        // "a\nb\rc" and "a\nb\nc" to "a\r\nb\r\nc".
        crlf.replace(u"\r\n"_qs, u"\n"_qs).replace(u'\r', u'\n').replace(u"\n"_qs, u"\r\n"_qs);
        checkBox(box, crlf);
        const int lines = int(crlf.count(u'\n'));
        // The 2 allows for the part-filled block that the division drops and for the text after
        // the last line end. If a block took 100 lines, 1000 lines could use at most 12 blocks.
        QVERIFY(box.document()->blockCount() <= lines / LineBlockLayout::LinesPerBlock + 2);
    }

    void scrollingReachesEveryLine()
    {
        // Blocks not laid out yet count all their lines: the scroll bar spans
        // the whole text, also after a resize has made every block forget its layout.
        MultiLineBox box;
        box.SetScrollBars(true, true);
        box.resize(300, 200);
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        box.AppendText(numberedLines(5000));
        box.CaretToEnd();
        QCoreApplication::processEvents();
        const int visible = box.viewport()->height() / box.fontMetrics().lineSpacing();
        // The scroll bar counts lines. The 5000 line ends make 5001 lines, so the bound leaves one
        // line of slack.
        QVERIFY2(box.verticalScrollBar()->maximum() >= 5000 - visible, qPrintable(QString::number(box.verticalScrollBar()->maximum())));
        box.resize(320, 180);
        QCoreApplication::processEvents();
        // The box is now lower and shows no more lines than before, so the bound worked out with
        // the old height still holds.
        QVERIFY(box.verticalScrollBar()->maximum() >= 5000 - visible);
        box.verticalScrollBar()->setValue(2500);
        QCoreApplication::processEvents();
        QCOMPARE(box.cursorForPosition(QPoint(2, 2)).block().text().section(QChar::LineSeparator, 0, 0).isEmpty(), false);
        // Half a line height down lies well inside the top line. With 2500 lines scrolled off
        // above it, that line has to be number 2501.
        const QTextCursor top = box.cursorForPosition(QPoint(2, box.fontMetrics().lineSpacing() / 2));
        QTextCursor line = top;
        // StartOfLine and EndOfLine stop at the line's own ends, whereas the block around it holds
        // many lines. The selection leaves out the line end.
        line.movePosition(QTextCursor::StartOfLine);
        line.movePosition(QTextCursor::EndOfLine, QTextCursor::KeepAnchor);
        QCOMPARE(line.selectedText(), u"行2501"_qs);
    }

    void userEditsKeepTextAndLengthExact()
    {
        MultiLineBox box;
        box.show();
        box.setFocus();
        box.SetText(numberedLines(200));
        QTextCursor c = box.textCursor();
        c.setPosition(box.document()->findBlockByNumber(1).position() + 10);  // inside a block of many lines
        box.setTextCursor(c);
        QTest::keyClick(&box, Qt::Key_Return);
        QTest::keyClicks(&box, u"typed"_qs);
        // Back at the start of the typed line, Backspace removes the very break that Return put
        // in.
        c = box.textCursor();
        c.movePosition(QTextCursor::StartOfLine);
        box.setTextCursor(c);
        QTest::keyClick(&box, Qt::Key_Backspace);  // joins two blocks again
        c.setPosition(0);
        c.movePosition(QTextCursor::Down);
        c.movePosition(QTextCursor::Down);
        box.setTextCursor(c);
        QTest::keyClick(&box, Qt::Key_Backspace);  // joins two lines of one block
        // The expected text comes from the document, not from box.Text(), so the two readings
        // check each other. toPlainText() gives LF for breaks between blocks and inside them
        // alike.
        QString expected = box.document()->toPlainText();
        expected.replace(u'\n', u"\r\n"_qs);
        checkBox(box, expected);
        // 200 line ends at the start, one more from Return, and one less for each of the two
        // Backspaces.
        QCOMPARE(expected.count(u"\r\n"_qs), 199);
        // The caret is still near the top here, yet the append has to land at the end of the text.
        box.AppendText(u"末尾\r\n"_qs);
        checkBox(box, expected + u"末尾\r\n"_qs);
    }

    void enterInsideABlockCountsBothHalves_data()
    {
        QTest::addColumn<int>("line");
        QTest::newRow("first line of a block") << 0;
        QTest::newRow("middle of a block") << 30;
        // The last line is where an off-by-one in dividing the lines between the halves would
        // show.
        QTest::newRow("last line of a block") << LineBlockLayout::LinesPerBlock - 1;
    }
    void enterInsideABlockCountsBothHalves()
    {
        QFETCH(int, line);
        MultiLineBox box;
        box.resize(300, 200);
        box.show();
        box.setFocus();
        box.SetText(numberedLines(200));
        QTextCursor c(box.document()->findBlockByNumber(1));
        for (int i = 0; i < line; ++i)
            c.movePosition(QTextCursor::Down);
        // One step right puts the caret between 行 and the number, so the first key cuts a line in
        // two and the second leaves an empty line between the parts.
        c.movePosition(QTextCursor::Right);
        box.setTextCursor(c);
        QTest::keyClick(&box, Qt::Key_Return);
        QTest::keyClick(&box, Qt::Key_Enter);
        QString expected = box.document()->toPlainText();
        expected.replace(u'\n', u"\r\n"_qs);
        QCOMPARE(expected.count(u"\r\n"_qs), 202);
        checkBox(box, expected);
        // The scroll range counts every line, the new halves' too.
        box.CaretToEnd();
        QCoreApplication::processEvents();
        const int visible = box.viewport()->height() / box.fontMetrics().lineSpacing();
        // 202 line ends make 203 lines; the further 1 is slack for a line that is only partly
        // visible.
        QVERIFY(box.verticalScrollBar()->maximum() >= 203 - visible - 1);
    }

    // QTextDocument::toPlainText() turns a no-break space into an ordinary one, so a Text() that
    // relied on it alone would fail here, for typed and for pasted text.
    void noBreakSpaceReadsBackAsTyped()
    {
        MultiLineBox box;
        box.show();
        box.setFocus();
        QTest::keyClicks(&box, u"10\u00A0km"_qs);
        QApplication::clipboard()->setText(u"\r\n5\u00A0m"_qs);
        box.paste();
        QCOMPARE(box.Text(), u"10\u00A0km\r\n5\u00A0m"_qs);
        QCOMPARE(box.Length(), box.Text().size());
    }

    // A copy is the selection as plain text, lines inside a block and between
    // blocks alike ending in line feeds, no-break spaces as they stand.
    void copyIsThePlainSelection()
    {
        MultiLineBox box;
        box.SetText(numberedLines(100) + u"10\u00A0km"_qs);
        box.selectAll();
        box.copy();
        // The clipboard owns this object, and the pointer holds only until the clipboard's content
        // changes.
        const QMimeData *copied = QApplication::clipboard()->mimeData();
        // The whole list is compared, so a rich text or HTML format offered beside the plain one
        // would fail.
        QCOMPARE(copied->formats(), QStringList{u"text/plain"_qs});
        QCOMPARE(copied->text(), numberedLines(100, u"\n"_qs) + u"10\u00A0km"_qs);
    }

    // What a screen reader gets is the box's text with plain line feeds, for
    // the lines inside a block as for those between blocks.
    void accessibleTextHasPlainLineEnds()
    {
        MultiLineBox box;
        box.show();
        box.SetText(numberedLines(200) + u"10\u00A0km"_qs);
        QString expected = box.Text();
        expected.replace(u"\r\n"_qs, u"\n"_qs);
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(&box);
        QVERIFY(accessible);
        QCOMPARE(accessible->role(), QAccessible::EditableText);
        QVERIFY(accessible->state().multiLine);
        QAccessibleTextInterface *text = accessible->textInterface();
        QVERIFY(text);
        // Accessible offsets count a line end as one character, so they match positions in
        // expected and not in box.Text(), which is 200 characters longer.
        QCOMPARE(text->characterCount(), int(expected.size()));
        QCOMPARE(text->text(0, text->characterCount()), expected);
        QCOMPARE(accessible->text(QAccessible::Value), expected);
        const int line100 = int(expected.indexOf(u"行100\n"_qs));
        QCOMPARE(text->text(line100, line100 + 5), u"行100\n"_qs);
        int start = 0, end = 0;
        // The offset lies inside the line, and the answer must be that line with its LF, not the
        // whole block around it.
        QCOMPARE(text->textAtOffset(line100 + 1, QAccessible::LineBoundary, &start, &end), u"行100\n"_qs);

        // An edit through the accessible interface is an edit of the box.
        accessible->editableTextInterface()->insertText(0, u"先頭\n"_qs);
        QCOMPARE(box.Text(), u"先頭\r\n"_qs + numberedLines(200) + u"10\u00A0km"_qs);
        checkBox(box, box.Text());
        box.setReadOnly(true);
        // The interface is asked for again after the change: a read-only box must offer no way to
        // edit it.
        QVERIFY(!accessible->editableTextInterface());
    }

    void pastedLinesAreGroupedAndExact()
    {
        MultiLineBox box;
        box.show();
        box.setFocus();
        box.SetText(u"前\r\n後"_qs);
        QTextCursor c = box.textCursor();
        // Document positions count a line end as one character: 前 is at 0, the break at 1, so 2 is
        // just before 後.
        c.setPosition(2);
        box.setTextCursor(c);
        QApplication::clipboard()->setText(numberedLines(500, u"\n"_qs));
        box.paste();
        checkBox(box, u"前\r\n"_qs + numberedLines(500) + u"後"_qs);
        // One undo has to take back the whole paste, however many blocks it made.
        box.undo();
        checkBox(box, u"前\r\n後"_qs);
    }

    void tripleClickSelectsOneLine()
    {
        MultiLineBox box;
        box.resize(300, 200);
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        box.SetText(numberedLines(10));
        // Two and a half line heights down is the middle of the third line.
        const int y = box.fontMetrics().lineSpacing() * 2 + box.fontMetrics().lineSpacing() / 2;  // the third line
        const QPoint at(box.cursorRect(box.textCursor()).left() + 5, y + int(box.document()->documentMargin()) - 2);
        // A press soon after a double click at the same point makes it a triple click, so all
        // three calls share one position.
        QTest::mouseDClick(box.viewport(), Qt::LeftButton, {}, at);
        QTest::mousePress(box.viewport(), Qt::LeftButton, {}, at);
        QTest::mouseRelease(box.viewport(), Qt::LeftButton, {}, at);
        QCOMPARE(box.textCursor().selectedText(), u"行3"_qs + QChar(QChar::LineSeparator));
    }

    void caretGoesToTheEndWithTheGatheredAppends()
    {
        MultiLineBox box;
        box.show();
        box.SetText(u"一\r\n"_qs);
        box.AppendText(u"二\r\n"_qs);
        box.CaretToEndWithAppends();
        QCOMPARE(box.textCursor().position(), 0);  // nothing written, nothing repainted yet
        // In the document 一, break, 二, break take positions 0 to 3, so the end is 4.
        QTRY_COMPARE(box.textCursor().position(), 4);  // the flush takes the caret along
        box.AppendText(u"三"_qs);
        box.CaretToEndWithAppends();
        box.Flush();
        QCOMPARE(box.textCursor().position(), 5);
        QCOMPARE(box.Text(), u"一\r\n二\r\n三"_qs);
        box.AppendText(u"四"_qs);
        box.CaretToEndWithAppends();
        box.SetText(u"新"_qs);  // a new text drops the move that waited for the appends
        // This append brings about another flush, which would carry the caret to the end if the
        // earlier request were still pending.
        box.AppendText(u"x"_qs);
        QTest::qWait(2 * MultiLineBox::FlushDelayMs);
        QCOMPARE(box.textCursor().position(), 0);
    }

    void caretGoesToAPlaceOfTheText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qsizetype>("position");  // in the CR LF text
        QTest::newRow("start") << u"一\r\n二"_qs << qsizetype(0);
        // CR and LF count separately here: 一 is 0, CR 1, LF 2, so the second line starts at 3,
        // though the document has it at 2.
        QTest::newRow("start of the second line") << u"一\r\n二"_qs << qsizetype(3);
        const QString many = numberedLines(200);
        // The index is 786 in the CR LF text, but the 149 line ends before it take one position
        // each in the document, so the caret belongs at 637 there.
        QTest::newRow("a line in the third block") << many << many.indexOf(u"行150\r\n"_qs);
        QTest::newRow("end") << many << many.size();
        QTest::newRow("past the end") << u"一"_qs << qsizetype(5);
    }
    void caretGoesToAPlaceOfTheText()
    {
        QFETCH(QString, text);
        QFETCH(qsizetype, position);
        MultiLineBox box;
        box.show();
        box.SetText(text);
        box.SetCaret(position);
        QTest::keyClicks(&box, u"X"_qs);
        // A position past the end means the end: 5 in a text of one character becomes 1, and
        // typing gives "一X".
        const qsizetype at = std::min(position, text.size());
        checkBox(box, text.left(at) + u"X"_qs + text.mid(at));
    }

    // Tab and Shift+Tab move the focus on as in a line box; Ctrl+Tab types a
    // tab character where the box is editable, over the selection, undoably.
    void tabMovesTheFocusAndCtrlTabTypesATab_data()
    {
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("readOnly");
        QTest::addColumn<bool>("selected");  // the whole text selected before the key
        QTest::addColumn<QString>("focus");  // the box that has the focus after the key
        QTest::addColumn<QString>("text");
        QTest::newRow("Tab") << int(Qt::NoModifier) << false << false << u"after"_qs << u"sig\r\nline"_qs;
        QTest::newRow("Tab over a selected text") << int(Qt::NoModifier) << false << true << u"after"_qs << u"sig\r\nline"_qs;
        QTest::newRow("Shift+Tab") << int(Qt::ShiftModifier) << false << false << u"before"_qs << u"sig\r\nline"_qs;
        QTest::newRow("Ctrl+Tab") << int(Qt::ControlModifier) << false << false << u"box"_qs << u"sig\r\nline\t"_qs;
        QTest::newRow("Ctrl+Tab over a selected text") << int(Qt::ControlModifier) << false << true << u"box"_qs << u"\t"_qs;
        QTest::newRow("Ctrl+Tab, read-only") << int(Qt::ControlModifier) << true << false << u"box"_qs << u"sig\r\nline"_qs;
    }
    void tabMovesTheFocusAndCtrlTabTypesATab()
    {
        QFETCH(int, modifiers);
        QFETCH(bool, readOnly);
        // The boxes are created in the order before, box, after, which is the tab order Qt gives
        // them by default.
        QWidget window;
        auto *before = new QLineEdit(&window);
        before->setObjectName(u"before"_qs);
        auto *box = new MultiLineBox(&window);
        box->setObjectName(u"box"_qs);
        auto *after = new QLineEdit(&window);
        after->setObjectName(u"after"_qs);
        before->setGeometry(0, 0, 200, 30);
        box->setGeometry(0, 40, 200, 100);
        after->setGeometry(0, 150, 200, 30);
        window.show();
        // Only an active window gives its widgets keyboard focus, so the focus checks have to wait
        // for it.
        QVERIFY(QTest::qWaitForWindowActive(&window));
        box->SetText(u"sig\r\nline"_qs);
        box->setReadOnly(readOnly);
        box->setFocus();
        QTRY_VERIFY(box->hasFocus());
        QFETCH(bool, selected);
        if (selected)
            box->selectAll();
        else
            box->CaretToEnd();
        QTest::keyClick(box, Qt::Key_Tab, Qt::KeyboardModifiers(modifiers));
        QTEST(QApplication::focusWidget()->objectName(), "focus");
        QTEST(box->Text(), "text");
        // Where no tab was typed, the undo must change nothing, so the text put in by SetText must
        // not be an undo step itself.
        box->undo();
        QCOMPARE(box->Text(), u"sig\r\nline"_qs);  // the tab typed is one step of undo
    }

    // Only the user's changes are edits: what the program sets or appends is not.
    void editedMeansChangedByTheUser_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("edited");
        QTest::newRow("set") << u"set"_qs << false;
        QTest::newRow("appended") << u"append"_qs << false;
        QTest::newRow("appended, then read") << u"append and read"_qs << false;
        QTest::newRow("caret moved") << u"caret"_qs << false;
        QTest::newRow("typed") << u"type"_qs << true;
        QTest::newRow("input method") << u"input method"_qs << true;
        QTest::newRow("pasted") << u"paste"_qs << true;
        QTest::newRow("deleted") << u"delete"_qs << true;
    }
    void editedMeansChangedByTheUser()
    {
        QFETCH(QString, change);
        MultiLineBox box;
        box.show();
        box.setFocus();
        box.SetText(u"一\r\n二"_qs);
        // The spy starts after the first SetText, so it records only signals raised by the change
        // under test.
        QSignalSpy edits(&box, &MultiLineBox::Edited);
        if (change == u"set") {
            box.SetText(u"三"_qs);
        } else if (change.startsWith(u"append"_qs)) {
            box.AppendText(u"\r\n三"_qs);
            if (change.endsWith(u"read"_qs))
                QCOMPARE(box.Text(), u"一\r\n二\r\n三"_qs);
            // A signal raised by the delayed flush would come only later, so the test waits past
            // it before looking.
            QTest::qWait(2 * MultiLineBox::FlushDelayMs);
        } else if (change == u"caret") {
            QTest::keyClick(&box, Qt::Key_End, Qt::ControlModifier);
            QTest::keyClick(&box, Qt::Key_Left, Qt::ShiftModifier);
        } else if (change == u"type") {
            QTest::keyClicks(&box, u"x"_qs);
        } else if (change == u"input method") {
            // The composed さ is only a preview and must leave no trace: the committed 差 alone goes
            // in at the caret, in front of 一.
            QInputMethodEvent compose(u"さ"_qs, {});
            QApplication::sendEvent(&box, &compose);
            QInputMethodEvent commit;
            commit.setCommitString(u"差"_qs);
            QApplication::sendEvent(&box, &commit);
            QCOMPARE(box.Text(), u"差一\r\n二"_qs);
        } else if (change == u"paste") {
            QApplication::clipboard()->setText(u"p"_qs);
            box.paste();
        } else if (change == u"delete") {
            QTest::keyClick(&box, Qt::Key_Delete);
        }
        // Only whether a signal came is compared, not how many, since one change may raise
        // several.
        QTEST(!edits.isEmpty(), "edited");
    }

    void setTextDropsWhatWasGathered()
    {
        MultiLineBox box;
        // The piece ends in CR on purpose. If SetText kept the memory of it, the LF opening the
        // next append would pass for its second half and the text would read "newline".
        box.AppendText(u"old\r"_qs);
        box.SetText(u"new"_qs);
        box.AppendText(u"\nline"_qs);
        QCOMPARE(box.Text(), u"new\r\nline"_qs);
        // The wait outlasts a flush the dropped append may have scheduled, which must not bring
        // "old" back.
        QTest::qWait(3 * MultiLineBox::FlushDelayMs);
        QCOMPARE(box.Text(), u"new\r\nline"_qs);
    }
};

// With widgets in use, the macro's main() creates a QApplication. The .moc include is needed
// because the Q_OBJECT class is defined in a source file.
QTEST_MAIN(TestMultiLineBox)
#include "tst_multilinebox.moc"
