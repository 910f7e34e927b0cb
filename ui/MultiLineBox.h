// A multi-line text box that holds CR LF text, with undo for what the user types.
//
// The procedures of both programs read and write multi-line boxes as text whose
// lines end in CR LF; the widget underneath keeps plain line feeds. This class
// converts at the widget's edge, so appending costs time in proportion to what
// is appended, not to what the box already holds.
//
// Lines go into the document grouped into blocks (LineBlockLayout says why),
// whether set, appended or pasted; the text read back has one CR LF for each
// line end all the same.
//
// Appends are gathered and written into the document in large runs: inserting
// many small pieces costs far more than one large one. What is gathered goes
// in FlushDelayMs after the first of them came, when they reach FlushChars, and
// before anything reads or replaces the text or the user types or pastes, so
// the text read back is always exact.
//
// A copy (or a drag) takes the selection as plain text only, line ends as
// line feeds.
//
// Tab and Shift+Tab move the focus on, as in every other box of a window;
// Ctrl+Tab types a tab character.
#pragma once

#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QTimer>

class MultiLineBox : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit MultiLineBox(QWidget *parent = nullptr);

    // The whole text, lines ending in CR LF.
    QString Text() const;
    void SetText(const QString &crlfText);
    // Appends at the end of the text without moving the caret; the user's
    // edits before it can no longer be undone.
    void AppendText(const QString &crlfText);
    // Characters of the text counted as CR LF text.
    qsizetype Length() const;
    bool IsEmpty() const { return Length() == 0; }
    void CaretToEnd();
    // The caret before character `position` of the text as Text() gives it, in view.
    void SetCaret(qsizetype position);
    // The same once what is gathered goes in: a log written line by line
    // while a procedure waits repaints a few times a second, not at every line.
    void CaretToEndWithAppends();
    // Writes what is gathered into the box now (the end of a procedure).
    void Flush() { flushAppends(); }
    // Puts text in at the caret, over the selection, as the user's own edit
    // (undo takes it back); its line ends become the box's, as a paste's do.
    void InsertTyped(const QString &text);

    // Both scroll bars, or only the vertical one; long lines are never wrapped
    // when there is a horizontal scroll bar.
    void SetScrollBars(bool horizontal, bool vertical);

    // Gathered appends beyond this many characters go in at once.
    static constexpr qsizetype FlushChars = 1024 * 1024;
    // How long gathered appends may wait for more: a stream of text is
    // repainted ten times a second, which is what the eye follows anyway.
    static constexpr int FlushDelayMs = 100;

signals:
    // The user changed the text: typing, the input method, pasting, dropping,
    // cutting, undoing. The program's SetText and AppendText do not count.
    void Edited();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;
    void insertFromMimeData(const QMimeData *source) override;
    QMimeData *createMimeDataFromSelection() const override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    struct LineState {
        bool pendingCr = false;  // the text so far ended in CR: a following LF belongs to it
        int linesInBlock = 1;    // lines of the block the text goes on in
    };
    // CR LF, CR and LF each become one line end: a line separator, but a line
    // feed (a new block) after every LinesPerBlock lines.
    static void toWidget(const QString &crlfText, LineState &state, QString &out);
    int linesInLastBlock() const;
    // A third click in a row selects the line clicked, not its whole block.
    void selectLineAt(const QPoint &at);
    // Writes the gathered appends into the document.
    void flushAppends() const;
    mutable QString gathered_;
    QTimer *flushTimer_;
    LineState state_;  // of the text set and appended, where the next append goes on
    mutable bool caretToEnd_ = false;  // the caret goes to the end with the gathered appends
    mutable bool programWrite_ = false;  // the text changes by SetText or the appends, not by the user
    QElapsedTimer lastDoubleClick_;  // since the last double click; invalid after the next press
    QPoint lastDoubleClickAt_;
};
