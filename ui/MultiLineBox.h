// A multi-line text box that holds CR LF text, with undo for what the user types.
//
// The procedures of both programs read and write multi-line boxes as text whose
// lines end in CR LF; the widget underneath keeps plain line feeds. This class
// converts at the widget's edge, so appending costs time in proportion to what
// is appended, not to what the box already holds.
#pragma once

#include <QPlainTextEdit>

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

    // Both scroll bars, or only the vertical one; long lines are never wrapped
    // when there is a horizontal scroll bar.
    void SetScrollBars(bool horizontal, bool vertical);

private:
    static QString toWidget(const QString &crlfText, bool &pendingCr);
    bool pendingCr_ = false;  // the last append ended in CR: a following LF belongs to it
};
