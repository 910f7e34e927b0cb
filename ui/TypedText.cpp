#include "TypedText.h"

#include "MultiLineBox.h"
#include "Prompts.h"

#include <QComboBox>
#include <QEvent>
#include <QLineEdit>

TypedText::TypedText(QWidget *window) : QObject(window)
{
    // An editable combo box is watched through its line box, which holds its
    // text; choosing from its list is an edit too.
    for (QLineEdit *line : window->findChildren<QLineEdit *>()) {
        boxes_.append(line);
        connect(line, &QLineEdit::textEdited, this, [this, line] { edited_.insert(line); });
    }
    for (QComboBox *combo : window->findChildren<QComboBox *>()) {
        if (QLineEdit *line = combo->lineEdit())
            connect(combo, &QComboBox::activated, this, [this, line] { edited_.insert(line); });
    }
    for (MultiLineBox *box : window->findChildren<MultiLineBox *>()) {
        boxes_.append(box);
        connect(box, &MultiLineBox::Edited, this, [this, box] { edited_.insert(box); });
    }
    window->installEventFilter(this);
    Reset();
}

QString TypedText::textOf(const QWidget *box) const
{
    if (const auto *line = qobject_cast<const QLineEdit *>(box))
        return line->text();
    return static_cast<const MultiLineBox *>(box)->Text();
}

void TypedText::Reset()
{
    edited_.clear();
    start_.clear();
    for (const QWidget *box : boxes_)
        start_.insert(box, textOf(box));
}

bool TypedText::Typed() const
{
    const QSet<const QWidget *> edited = edited_;  // reading a box is no edit, but never iterate what may change
    for (const QWidget *box : edited)
        if (textOf(box) != start_.value(box))
            return true;
    return false;
}

bool TypedText::MayDiscard(QWidget *parent) const
{
    return !Typed() || Prompts::Ask(parent, Question, Prompts::Icon::Question, false);
}

bool TypedText::eventFilter(QObject *watched, QEvent *event)
{
    // What the program put in before the window first showed is the text it
    // opened with.
    if (event->type() == QEvent::Show && !shown_) {
        shown_ = true;
        Reset();
    }
    return QObject::eventFilter(watched, event);
}
