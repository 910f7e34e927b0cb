#include "MultiLineBoxAccessible.h"

#include "MultiLineBox.h"

#include <QAccessibleWidget>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>

namespace {

QString withLineFeeds(QString text)
{
    for (QChar &c : text)
        if (c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            c = u'\n';
    return text;
}

class MultiLineBoxAccessible : public QAccessibleWidget,
                               public QAccessibleTextInterface,
                               public QAccessibleEditableTextInterface {
public:
    explicit MultiLineBoxAccessible(MultiLineBox *box) : QAccessibleWidget(box, QAccessible::EditableText) {}

    void *interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface *>(this);
        if (type == QAccessible::EditableTextInterface && !box()->isReadOnly())
            return static_cast<QAccessibleEditableTextInterface *>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.multiLine = true;
        state.selectableText = true;
        state.readOnly = box()->isReadOnly();
        state.editable = !state.readOnly;
        return state;
    }

    QString text(QAccessible::Text kind) const override
    {
        if (kind == QAccessible::Value)
            return text(0, characterCount());
        return QAccessibleWidget::text(kind);
    }

    // QAccessibleTextInterface
    QString text(int startOffset, int endOffset) const override
    {
        box()->Flush();
        QTextCursor cursor(box()->document());
        cursor.setPosition(clamp(startOffset));
        cursor.setPosition(clamp(endOffset), QTextCursor::KeepAnchor);
        return withLineFeeds(cursor.selectedText());
    }

    int characterCount() const override
    {
        box()->Flush();
        return box()->document()->characterCount() - 1;
    }

    int cursorPosition() const override { return box()->textCursor().position(); }

    void setCursorPosition(int position) override
    {
        QTextCursor cursor = box()->textCursor();
        cursor.setPosition(clamp(position));
        box()->setTextCursor(cursor);
    }

    int selectionCount() const override { return box()->textCursor().hasSelection() ? 1 : 0; }

    void selection(int index, int *startOffset, int *endOffset) const override
    {
        *startOffset = *endOffset = 0;
        const QTextCursor cursor = box()->textCursor();
        if (index == 0 && cursor.hasSelection()) {
            *startOffset = cursor.selectionStart();
            *endOffset = cursor.selectionEnd();
        }
    }

    void addSelection(int startOffset, int endOffset) override { setSelection(0, startOffset, endOffset); }
    void removeSelection(int index) override
    {
        if (index != 0)
            return;
        QTextCursor cursor = box()->textCursor();
        cursor.clearSelection();
        box()->setTextCursor(cursor);
    }
    void setSelection(int index, int startOffset, int endOffset) override
    {
        if (index != 0)
            return;
        QTextCursor cursor = box()->textCursor();
        cursor.setPosition(clamp(startOffset));
        cursor.setPosition(clamp(endOffset), QTextCursor::KeepAnchor);
        box()->setTextCursor(cursor);
    }

    QRect characterRect(int offset) const override
    {
        QTextCursor cursor(box()->document());
        cursor.setPosition(clamp(offset));
        QRect rect = box()->cursorRect(cursor);
        const QString character = text(offset, offset + 1);
        if (!character.isEmpty() && character != u"\n")
            rect.setWidth(box()->fontMetrics().horizontalAdvance(character));
        return QRect(box()->viewport()->mapToGlobal(rect.topLeft()), rect.size());
    }

    int offsetAtPoint(const QPoint &point) const override
    {
        const QPoint local = box()->viewport()->mapFromGlobal(point);
        if (!box()->viewport()->rect().contains(local))
            return -1;
        return box()->cursorForPosition(local).position();
    }

    void scrollToSubstring(int startIndex, int endIndex) override
    {
        QTextCursor cursor(box()->document());
        cursor.setPosition(clamp(endIndex));
        box()->setTextCursor(cursor);
        box()->ensureCursorVisible();
        cursor.setPosition(clamp(startIndex));
        box()->setTextCursor(cursor);
        box()->ensureCursorVisible();
    }

    QString attributes(int offset, int *startOffset, int *endOffset) const override
    {
        // One run of the box's font: no attributes of its own.
        *startOffset = 0;
        *endOffset = characterCount();
        Q_UNUSED(offset);
        return QString();
    }

    // QAccessibleEditableTextInterface: line feeds from outside become the
    // box's own line ends, as a paste does.
    void deleteText(int startOffset, int endOffset) override { replaceText(startOffset, endOffset, QString()); }
    void insertText(int offset, const QString &text) override { replaceText(offset, offset, text); }
    void replaceText(int startOffset, int endOffset, const QString &text) override
    {
        setSelection(0, startOffset, endOffset);
        box()->InsertTyped(text);
    }

private:
    MultiLineBox *box() const { return static_cast<MultiLineBox *>(widget()); }
    int clamp(int offset) const { return qBound(0, offset, characterCount()); }
};

} // namespace

QAccessibleInterface *MultiLineBoxAccessibleFactory(const QString &className, QObject *object)
{
    if (className == QLatin1String(MultiLineBox::staticMetaObject.className()))
        if (auto *box = qobject_cast<MultiLineBox *>(object))
            return new MultiLineBoxAccessible(box);
    return nullptr;
}
