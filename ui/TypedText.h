// What the user has typed into a window's text boxes, so that closing the
// window does not throw it away unasked.
//
// Every line box, editable combo box and multi-line box of the window is
// watched. Text counts as typed when the user changed a box (typing, the input
// method, pasting, choosing from a combo box's list) and the box no longer holds
// the text it held at the starting point: the window's first showing, or a
// Reset (after a mail went out, or once the program has filled the window).
// What the program itself puts into a box is never typed text.
#pragma once

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>

class QWidget;

class TypedText : public QObject {
    Q_OBJECT
public:
    // Watches the boxes the window holds now; it lives as long as the window,
    // and they do.
    explicit TypedText(QWidget *window);

    static inline const QString Question = QStringLiteral("送信せずに閉じますか？");

    // The boxes as they are now are the starting point.
    void Reset();
    bool Typed() const;
    // True when the window may close: nothing is typed, or the user answers Yes
    // to the question (No is the default).
    bool MayDiscard(QWidget *parent) const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QString textOf(const QWidget *box) const;
    QList<QWidget *> boxes_;
    QHash<const QWidget *, QString> start_;  // each box's text at the starting point
    QSet<const QWidget *> edited_;           // boxes the user changed since then
    bool shown_ = false;
};
