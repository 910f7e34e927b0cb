#include "MultiLineBox.h"

#include "LineBlockLayout.h"
#include "MultiLineBoxAccessible.h"

#include <QAccessible>
#include <QApplication>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QStyleHints>
#include <QTextBlock>
#include <QTextCursor>

#include <algorithm>
#include <utility>

MultiLineBox::MultiLineBox(QWidget *parent) : QPlainTextEdit(parent), flushTimer_(new QTimer(this))
{
    static const bool accessible = (QAccessible::installFactory(MultiLineBoxAccessibleFactory), true);
    Q_UNUSED(accessible);
    auto *doc = new QTextDocument(this);
    doc->setDocumentLayout(new LineBlockLayout(doc));
    setDocument(doc);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setTabChangesFocus(true);
    connect(doc, &QTextDocument::contentsChange, this, [this](int, int removed, int added) {
        if (!programWrite_ && (removed > 0 || added > 0))
            emit Edited();
    });
    flushTimer_->setSingleShot(true);
    flushTimer_->setInterval(FlushDelayMs);
    connect(flushTimer_, &QTimer::timeout, this, [this] { flushAppends(); });
}

void MultiLineBox::toWidget(const QString &crlfText, LineState &state, QString &out)
{
    // Written through a pointer into room made once: a long mail arrives in
    // megabytes, and appending character by character checks for room at each one.
    const qsizetype start = out.size();
    out.resize(start + crlfText.size());
    QChar *o = out.data() + start;
    const auto lineEnd = [&state] {
        if (state.linesInBlock >= LineBlockLayout::LinesPerBlock) {
            state.linesInBlock = 1;
            return QChar(u'\n');
        }
        ++state.linesInBlock;
        return QChar(QChar::LineSeparator);
    };
    for (QChar c : crlfText) {
        if (c == u'\n') {
            if (!state.pendingCr)
                *o++ = lineEnd();
            state.pendingCr = false;
        } else if (c == u'\r') {
            *o++ = lineEnd();
            state.pendingCr = true;
        } else {
            *o++ = c;
            state.pendingCr = false;
        }
    }
    out.truncate(o - out.constData());
}

int MultiLineBox::linesInLastBlock() const
{
    return LineBlockLayout::Separators(document()->lastBlock()) + 1;
}

QString MultiLineBox::Text() const
{
    flushAppends();
    // Not toPlainText(): it also turns a no-break space into a plain one, and
    // the user's text must go out as typed.
    QString plain = document()->toRawText();
    for (QChar &c : plain)
        if (c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            c = u'\n';
    plain.replace(u'\n', QStringLiteral("\r\n"));
    return plain;
}

void MultiLineBox::SetText(const QString &crlfText)
{
    flushTimer_->stop();
    gathered_.clear();
    caretToEnd_ = false;
    state_ = LineState();
    QString plain;
    toWidget(crlfText, state_, plain);
    // The document's own setPlainText, without the widget's second pass that
    // sets the same character format over the whole new text again. A new text
    // is no edit: the undo steps before it go, as the widget's would.
    QTextDocument *doc = document();
    const bool undo = doc->isUndoRedoEnabled();
    doc->setUndoRedoEnabled(false);
    programWrite_ = true;
    doc->setPlainText(plain);
    programWrite_ = false;
    doc->setUndoRedoEnabled(undo);
    doc->setModified(false);
    setTextCursor(QTextCursor(doc));  // the caret at the start, in view
}

void MultiLineBox::AppendText(const QString &crlfText)
{
    if (gathered_.isEmpty())
        state_.linesInBlock = linesInLastBlock();  // the document as it is now: nothing waits to go in
    toWidget(crlfText, state_, gathered_);
    if (gathered_.size() >= FlushChars)
        flushAppends();
    else if (!gathered_.isEmpty() && !flushTimer_->isActive())
        flushTimer_->start();
}

void MultiLineBox::flushAppends() const
{
    flushTimer_->stop();
    if (gathered_.isEmpty())
        return;
    const QString plain = std::exchange(gathered_, QString());
    // What the program appends (a whole mail, a log) is not the user's edit:
    // keeping it for undo would double the memory of every answer received.
    // Switching undo off and on forgets the earlier steps too, as setting the
    // text does.
    QTextDocument *doc = const_cast<MultiLineBox *>(this)->document();
    const bool undo = doc->isUndoRedoEnabled();
    doc->setUndoRedoEnabled(false);
    QTextCursor cursor(doc);
    cursor.movePosition(QTextCursor::End);
    programWrite_ = true;
    cursor.insertText(plain);
    programWrite_ = false;
    doc->setUndoRedoEnabled(undo);
    if (std::exchange(caretToEnd_, false))
        const_cast<MultiLineBox *>(this)->setTextCursor(cursor);
}

qsizetype MultiLineBox::Length() const
{
    flushAppends();
    // Every block but the last ends in one line end, and every line separator
    // is one: two characters each as CR LF.
    const QTextDocument *doc = document();
    const auto *layout = static_cast<const LineBlockLayout *>(doc->documentLayout());
    return doc->characterCount() - 1 + (doc->blockCount() - 1) + layout->AllSeparators();
}

void MultiLineBox::CaretToEnd()
{
    flushAppends();
    QTextCursor cursor = textCursor();
    cursor.movePosition(QTextCursor::End);
    setTextCursor(cursor);
}

void MultiLineBox::SetCaret(qsizetype position)
{
    const QString text = Text();
    position = std::clamp<qsizetype>(position, 0, text.size());
    // Each CR LF of the text is one character of the document.
    qsizetype at = position;
    for (qsizetype i = 0; i + 1 < position; ++i)
        if (text[i] == u'\r' && text[i + 1] == u'\n')
            --at;
    QTextCursor cursor(document());
    cursor.setPosition(int(at));
    setTextCursor(cursor);
}

void MultiLineBox::CaretToEndWithAppends()
{
    if (gathered_.isEmpty()) {
        CaretToEnd();
        return;
    }
    caretToEnd_ = true;
    if (!flushTimer_->isActive())
        flushTimer_->start();
}

void MultiLineBox::SetScrollBars(bool horizontal, bool vertical)
{
    setLineWrapMode(horizontal ? QPlainTextEdit::NoWrap : QPlainTextEdit::WidgetWidth);
    setHorizontalScrollBarPolicy(horizontal ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(vertical ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
}

void MultiLineBox::keyPressEvent(QKeyEvent *event)
{
    flushAppends();  // what the user types lands after what was appended before it
    if (event->key() == Qt::Key_Tab && (event->modifiers() & ~Qt::KeypadModifier) == Qt::ControlModifier) {
        // Handed on as a plain Tab, which the box inserts like any character:
        // over the selection, and undone with the typing around it. A plain
        // Tab has moved the focus on before it gets here.
        QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier, QStringLiteral("\t"), event->isAutoRepeat(),
                      ushort(event->count()));
        QPlainTextEdit::keyPressEvent(&tab);
        event->setAccepted(tab.isAccepted());
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

void MultiLineBox::inputMethodEvent(QInputMethodEvent *event)
{
    flushAppends();
    QPlainTextEdit::inputMethodEvent(event);
}

void MultiLineBox::insertFromMimeData(const QMimeData *source)
{
    flushAppends();
    if (isReadOnly() || !source->hasText()) {
        QPlainTextEdit::insertFromMimeData(source);
        return;
    }
    InsertTyped(source->text());
}

QMimeData *MultiLineBox::createMimeDataFromSelection() const
{
    // The widget's own also offers HTML and Markdown, all made from the whole
    // selection at the first request: seconds with the window held for a line
    // of a mebibyte. The text as shown, no-break spaces and all.
    flushAppends();
    QString text = textCursor().selectedText();
    for (QChar &c : text)
        if (c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            c = u'\n';
    auto *data = new QMimeData;
    data->setText(text);
    return data;
}

void MultiLineBox::InsertTyped(const QString &text)
{
    flushAppends();
    QTextCursor cursor = textCursor();
    LineState state{false, LineBlockLayout::Separators(cursor.block()) + 1};
    QString plain;
    toWidget(text, state, plain);
    cursor.insertText(plain);
    setTextCursor(cursor);
    ensureCursorVisible();
}

void MultiLineBox::mouseDoubleClickEvent(QMouseEvent *event)
{
    lastDoubleClick_.start();
    lastDoubleClickAt_ = event->position().toPoint();
    QPlainTextEdit::mouseDoubleClickEvent(event);
}

void MultiLineBox::mousePressEvent(QMouseEvent *event)
{
    const bool third = lastDoubleClick_.isValid() && event->button() == Qt::LeftButton
                       && !lastDoubleClick_.hasExpired(QGuiApplication::styleHints()->mouseDoubleClickInterval())
                       && (event->position().toPoint() - lastDoubleClickAt_).manhattanLength()
                              < QApplication::startDragDistance();
    lastDoubleClick_.invalidate();
    if (!third) {
        QPlainTextEdit::mousePressEvent(event);
        return;
    }
    selectLineAt(event->position().toPoint());
    event->accept();
}

void MultiLineBox::selectLineAt(const QPoint &at)
{
    flushAppends();
    const QTextCursor clicked = cursorForPosition(at);
    const QTextBlock block = clicked.block();
    const QString text = block.text();
    const int inBlock = clicked.positionInBlock();
    const qsizetype before = inBlock > 0 ? text.lastIndexOf(QChar::LineSeparator, inBlock - 1) : -1;
    qsizetype after = text.indexOf(QChar::LineSeparator, inBlock);
    // Like a line of its own block, with its line end.
    const int start = block.position() + int(before + 1);
    const int end = after >= 0 ? block.position() + int(after) + 1
                               : qMin(block.position() + block.length(), document()->characterCount() - 1);
    QTextCursor line(document());
    line.setPosition(start);
    line.setPosition(end, QTextCursor::KeepAnchor);
    setTextCursor(line);
}
