#include "LineBlockLayout.h"

#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

LineBlockLayout::LineBlockLayout(QTextDocument *document) : QPlainTextDocumentLayout(document)
{
    // A new text width (a resize, another wrap mode) sets every block back to
    // one line and then asks for a full update.
    connect(this, &QAbstractTextDocumentLayout::update, this, [this] {
        QTextDocument *doc = this->document();
        if (restoreLineCounts(doc->firstBlock(), doc->lastBlock()))
            emit documentSizeChanged(documentSize());
    });
}

int LineBlockLayout::Separators(const QTextBlock &block)
{
    return qMax(block.userState(), 0);
}

qsizetype LineBlockLayout::AllSeparators() const
{
    qsizetype count = 0;
    for (QTextBlock block = document()->firstBlock(); block.isValid(); block = block.next())
        count += Separators(block);
    return count;
}

void LineBlockLayout::documentChanged(int from, int charsRemoved, int charsAdded)
{
    QTextDocument *doc = document();
    const QTextBlock first = doc->findBlock(from);
    // Up to the block that begins right after the change: a line end typed
    // inside a block splits it, and the new second half holds lines of its own.
    QTextBlock last = doc->findBlock(from + charsAdded);
    if (!last.isValid())
        last = doc->lastBlock();
    // Count before the base class lays anything out: it asks for the
    // document's size, which should already hold these blocks' lines.
    for (QTextBlock block = first; block.isValid(); block = block.next()) {
        block.setUserState(int(block.text().count(QChar::LineSeparator)));
        if (block == last)
            break;
    }
    QPlainTextDocumentLayout::documentChanged(from, charsRemoved, charsAdded);
    if (restoreLineCounts(first, last))
        emit documentSizeChanged(documentSize());
}

bool LineBlockLayout::restoreLineCounts(QTextBlock block, const QTextBlock &last)
{
    bool changed = false;
    for (; block.isValid(); block = block.next()) {
        const int lines = Separators(block) + 1;
        if (block.isVisible() && block.layout()->lineCount() == 0 && block.lineCount() != lines) {
            block.setLineCount(lines);
            changed = true;
        }
        if (block == last)
            break;
    }
    return changed;
}
