#include "MultiLineBox.h"

#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>

MultiLineBox::MultiLineBox(QWidget *parent) : QPlainTextEdit(parent)
{
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
}

QString MultiLineBox::toWidget(const QString &crlfText, bool &pendingCr)
{
    QString out;
    out.reserve(crlfText.size());
    for (QChar c : crlfText) {
        if (c == u'\n') {
            if (!pendingCr)
                out.append(u'\n');
            pendingCr = false;
        } else if (c == u'\r') {
            out.append(u'\n');
            pendingCr = true;
        } else {
            out.append(c);
            pendingCr = false;
        }
    }
    return out;
}

QString MultiLineBox::Text() const
{
    QString plain = toPlainText();
    plain.replace(u'\n', QStringLiteral("\r\n"));
    return plain;
}

void MultiLineBox::SetText(const QString &crlfText)
{
    pendingCr_ = false;
    setPlainText(toWidget(crlfText, pendingCr_));
}

void MultiLineBox::AppendText(const QString &crlfText)
{
    const QString plain = toWidget(crlfText, pendingCr_);
    if (plain.isEmpty())
        return;
    // What the program appends (a whole mail, a log) is not the user's edit:
    // keeping it for undo would double the memory of every answer received.
    // Switching undo off and on forgets the earlier steps too, as setting the
    // text does.
    QTextDocument *doc = document();
    const bool undo = doc->isUndoRedoEnabled();
    doc->setUndoRedoEnabled(false);
    QTextCursor cursor(doc);
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(plain);
    doc->setUndoRedoEnabled(undo);
}

qsizetype MultiLineBox::Length() const
{
    // Every block but the last ends in one line end, two characters as CR LF.
    const QTextDocument *doc = document();
    return doc->characterCount() - 1 + (doc->blockCount() - 1);
}

void MultiLineBox::CaretToEnd()
{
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
