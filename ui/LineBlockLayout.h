// The document layout of the multi-line boxes: lines grouped into blocks.
//
// Qt's plain text document costs a few microseconds and a few hundred bytes
// for every block, and a block is what a line feed makes. The boxes therefore
// put up to LinesPerBlock lines into one block, the lines separated by
// U+2028 (a line separator, which the document lays out as a line break and
// reads back as a line feed). Scrolling counts the lines of every block, also
// of blocks not laid out yet, so this layout keeps each block's count of
// separators (in the block's user state) and gives every block not laid out
// its true number of lines; after a change of width that forgets them all it
// puts them back.
#pragma once

#include <QPlainTextDocumentLayout>

class LineBlockLayout : public QPlainTextDocumentLayout {
    Q_OBJECT
public:
    // Small enough that laying out the block under the caret at each key
    // stays quick, large enough that a long mail makes few blocks.
    static constexpr int LinesPerBlock = 64;

    explicit LineBlockLayout(QTextDocument *document);

    // Line separators in the block, kept up to date with every change.
    static int Separators(const QTextBlock &block);
    // Line separators in the whole document.
    qsizetype AllSeparators() const;

protected:
    void documentChanged(int from, int charsRemoved, int charsAdded) override;

private:
    // Gives each block not laid out the line count its separators make;
    // true when a count changed.
    bool restoreLineCounts(QTextBlock from, const QTextBlock &last);
};
