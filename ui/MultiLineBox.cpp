#include "MultiLineBox.h"

#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>

#include <utility>

MultiLineBox::MultiLineBox(QWidget *parent) : QPlainTextEdit(parent), flushTimer_(new QTimer(this))
{
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    flushTimer_->setSingleShot(true);
    flushTimer_->setInterval(FlushDelayMs);
    connect(flushTimer_, &QTimer::timeout, this, [this] { flushAppends(); });
}

void MultiLineBox::toWidget(const QString &crlfText, bool &pendingCr, QString &out)
{
    // Written through a pointer into room made once: a long mail arrives in
    // megabytes, and appending character by character checks for room at each one.
    const qsizetype start = out.size();
    out.resize(start + crlfText.size());
    QChar *o = out.data() + start;
    for (QChar c : crlfText) {
        if (c == u'\n') {
            if (!pendingCr)
                *o++ = u'\n';
            pendingCr = false;
        } else if (c == u'\r') {
            *o++ = u'\n';
            pendingCr = true;
        } else {
            *o++ = c;
            pendingCr = false;
        }
    }
    out.truncate(o - out.constData());
}

QString MultiLineBox::Text() const
{
    flushAppends();
    QString plain = toPlainText();
    plain.replace(u'\n', QStringLiteral("\r\n"));
    return plain;
}

void MultiLineBox::SetText(const QString &crlfText)
{
    flushTimer_->stop();
    gathered_.clear();
    pendingCr_ = false;
    QString plain;
    toWidget(crlfText, pendingCr_, plain);
    // The document's own setPlainText, without the widget's second pass that
    // sets the same character format over the whole new text again. A new text
    // is no edit: the undo steps before it go, as the widget's would.
    QTextDocument *doc = document();
    const bool undo = doc->isUndoRedoEnabled();
    doc->setUndoRedoEnabled(false);
    doc->setPlainText(plain);
    doc->setUndoRedoEnabled(undo);
    doc->setModified(false);
    setTextCursor(QTextCursor(doc));  // the caret at the start, in view
}

void MultiLineBox::AppendText(const QString &crlfText)
{
    toWidget(crlfText, pendingCr_, gathered_);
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
    cursor.insertText(plain);
    doc->setUndoRedoEnabled(undo);
}

qsizetype MultiLineBox::Length() const
{
    flushAppends();
    // Every block but the last ends in one line end, two characters as CR LF.
    const QTextDocument *doc = document();
    return doc->characterCount() - 1 + (doc->blockCount() - 1);
}

void MultiLineBox::CaretToEnd()
{
    flushAppends();
    QTextCursor cursor = textCursor();
    cursor.movePosition(QTextCursor::End);
    setTextCursor(cursor);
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
    QPlainTextEdit::keyPressEvent(event);
}

void MultiLineBox::inputMethodEvent(QInputMethodEvent *event)
{
    flushAppends();
    QPlainTextEdit::inputMethodEvent(event);
}
