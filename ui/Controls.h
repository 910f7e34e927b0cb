// The controls of the windows, made in one place: each named (the names the
// procedures and the tests use), placed in twips, and given the font it asks
// for. Text boxes select their whole text when they get the focus unless told
// otherwise.
#pragma once

#include "MultiLineBox.h"

#include <QComboBox>
#include <QFont>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <functional>
#include <optional>

namespace Controls {

struct Twips {
    int left, top, width, height;
};

QLabel *Label(QWidget *parent, const QString &name, const QString &caption, Twips at,
              std::optional<QFont> font = std::nullopt);
QLineEdit *LineBox(QWidget *parent, const QString &name, Twips at, std::optional<QFont> font = std::nullopt);
MultiLineBox *TextBox(QWidget *parent, const QString &name, Twips at, bool horizontalBar, bool verticalBar,
                      std::optional<QFont> font = std::nullopt, bool selectAllOnFocus = true);
// An editable combo box that never adds what is typed to its list.
QComboBox *ComboBox(QWidget *parent, const QString &name, Twips at, std::optional<QFont> font = std::nullopt);
// A button that is the default only where it is made so (no auto-default);
// Enter presses it while it has the focus.
QPushButton *Button(QWidget *parent, const QString &name, const QString &caption, Twips at,
                    std::optional<QFont> font = std::nullopt);
// Enter (or the keypad's Enter) without modifiers in `control` runs `action` and
// goes no further: the window's default button does not get it.
void OnEnter(QWidget *control, std::function<void()> action);

} // namespace Controls
