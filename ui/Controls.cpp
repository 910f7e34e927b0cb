/*
 * Builds child controls with a common set-up and gives Enter its meaning in them through event
 * filters. The makers pass a new control through prepare, then add what its kind needs. Both
 * filters ask isPlainEnter, act on a match and swallow the key, and let every other event through.
 * Each filter is a child of the control it watches, so it lives exactly as long as needed without
 * being kept anywhere.
 */
#include "Controls.h"

#include "FixedWindow.h"

#include <QKeyEvent>

namespace Controls {

namespace {

bool isPlainEnter(const QEvent *event)
{
    // The type is checked first, as only a key event may be cast below.
    if (event->type() != QEvent::KeyPress)
        return false;
    const auto *key = static_cast<const QKeyEvent *>(event);
    // The keypad's Enter carries KeypadModifier, which must not count as a modifier; Ctrl+Enter
    // still fails the test.
    const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
    return (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && mods == Qt::NoModifier;
}

// Enter on a focused button presses that button. Without auto-default Qt would
// hand the key on to the window, which presses its default button instead.
class EnterPressesFocusedButton : public QObject {
public:
    using QObject::QObject;
protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (!isPlainEnter(event))
            return false;
        // The cast is unchecked, so this filter may only be installed on a QPushButton.
        static_cast<QPushButton *>(watched)->click();  // a disabled button does nothing
        return true;
    }
};

// Holds the action for one control, and takes the key whatever the action does. The action must
// not be empty, since calling an empty std::function throws.
class EnterRunsAction : public QObject {
public:
    EnterRunsAction(QObject *parent, std::function<void()> action) : QObject(parent), action_(std::move(action)) {}
protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (!isPlainEnter(event))
            return false;
        action_();
        return true;
    }
private:
    std::function<void()> action_;
};

// Returns the control as its own type, so that callers can go on with its special settings.
// Without a font the control keeps the one it inherits.
template <typename Control>
Control *prepare(Control *control, const QString &name, Twips at, const std::optional<QFont> &font)
{
    control->setObjectName(name);
    if (font)
        control->setFont(*font);
    // Place turns twips into pixels, 15 to a pixel at 96 dpi: a width of 1500 becomes 100.
    FixedWindow::Place(control, at.left, at.top, at.width, at.height);
    return control;
}

} // namespace

QLabel *Label(QWidget *parent, const QString &name, const QString &caption, Twips at, std::optional<QFont> font)
{
    return prepare(new QLabel(caption, parent), name, at, font);
}

QLineEdit *LineBox(QWidget *parent, const QString &name, Twips at, std::optional<QFont> font)
{
    auto *box = prepare(new QLineEdit(parent), name, at, font);
    FixedWindow::SelectAllOnFocus(box);
    return box;
}

MultiLineBox *TextBox(QWidget *parent, const QString &name, Twips at, bool horizontalBar, bool verticalBar,
                      std::optional<QFont> font, bool selectAllOnFocus)
{
    auto *box = prepare(new MultiLineBox(parent), name, at, font);
    box->SetScrollBars(horizontalBar, verticalBar);
    if (selectAllOnFocus)
        FixedWindow::SelectAllOnFocus(box);
    return box;
}

QComboBox *ComboBox(QWidget *parent, const QString &name, Twips at, std::optional<QFont> font)
{
    auto *combo = prepare(new QComboBox(parent), name, at, font);
    combo->setEditable(true);
    combo->setInsertPolicy(QComboBox::NoInsert);
    // The selection goes through the combo's line edit, which exists only while the combo is
    // editable.
    FixedWindow::SelectAllOnFocus(combo);
    return combo;
}

QPushButton *Button(QWidget *parent, const QString &name, const QString &caption, Twips at, std::optional<QFont> font)
{
    auto *button = prepare(new QPushButton(caption, parent), name, at, font);
    // No auto-default: a window without a default button never gets one from
    // the focus, so Enter in a text box of such a window presses nothing.
    button->setAutoDefault(false);
    button->installEventFilter(new EnterPressesFocusedButton(button));
    return button;
}

void OnEnter(QWidget *control, std::function<void()> action)
{
    // Qt asks the filter installed last first, so a second call for the same control hides the
    // earlier action.
    control->installEventFilter(new EnterRunsAction(control, std::move(action)));
}

} // namespace Controls
