#include "FixedWindow.h"

#include <QGuiApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QComboBox>
#include <QResizeEvent>
#include <QScreen>
#include <QTimer>

namespace {

double dpiScale()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? screen->logicalDotsPerInch() / 96.0 : 1.0;
}

class SelectAllFilter : public QObject {
public:
    using QObject::QObject;
protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The box is the timer's context object, so a box destroyed before the timer fires drops
        // the call.
        if (event->type() == QEvent::FocusIn) {
            // Queued: a mouse click that gives the focus would otherwise place the caret afterwards.
            QTimer::singleShot(0, watched, [watched] {
                if (auto *line = qobject_cast<QLineEdit *>(watched))
                    line->selectAll();
                else if (auto *text = qobject_cast<QPlainTextEdit *>(watched))
                    text->selectAll();
                else if (auto *combo = qobject_cast<QComboBox *>(watched); combo && combo->lineEdit())
                    combo->lineEdit()->selectAll();
            });
        }
        return false;
    }
};

} // namespace

FixedWindow::FixedWindow(QWidget *parent, bool minimiseButton) : QDialog(parent)
{
    // A window with a minimise button is a main window; one without is a dialog,
    // which stays off the task bar.
    Qt::WindowFlags flags = (minimiseButton ? Qt::Window : Qt::Dialog) | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                            | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint;
    if (minimiseButton)
        flags |= Qt::WindowMinimizeButtonHint;
    setWindowFlags(flags);
    setSizeGripEnabled(false);
}

int FixedWindow::Twips(double twips)
{
    // The cast cuts off the fraction, so the added 0.5 rounds a positive length to the nearest
    // pixel: 1000 twips at 120 dpi are 66.67 * 1.25 = 83.33, giving 83.
    return int(twips / 15.0 * dpiScale() + 0.5);
}

void FixedWindow::Place(QWidget *control, int left, int top, int width, int height)
{
    control->setGeometry(Twips(left), Twips(top), Twips(width), Twips(height));
}

void FixedWindow::SetFixedTwips(int width, int height)
{
    // Stored before resize, which can run resizeEvent at once on a visible window and compare
    // against these values.
    fixedWidth_ = width;
    fixedHeight_ = height;
    resize(Twips(width), Twips(height));
}

void FixedWindow::CentreOnScreen()
{
    const QScreen *screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->geometry();
    // The screen's own origin counts: an 800 pixel window on a 1920 pixel screen starting at x =
    // 1920 goes to 1920 + 560 = 2480.
    move(area.x() + (area.width() - width()) / 2, area.y() + (area.height() - height()) / 2);
}

void FixedWindow::SelectAllOnFocus(QWidget *box)
{
    box->installEventFilter(new SelectAllFilter(box));
}

void FixedWindow::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    if (skipResize_) {
        skipResize_ = false;
        return;
    }
    if (isMinimized())
        return;
    // Queued so that the window is not resized inside its own resize event. The resize in snapBack
    // then reports the fixed size, which ends the cycle.
    if (event->size() != QSize(Twips(fixedWidth_), Twips(fixedHeight_)))
        QTimer::singleShot(0, this, &FixedWindow::snapBack);
}

void FixedWindow::changeEvent(QEvent *event)
{
    QDialog::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange && !isMinimized())
        QTimer::singleShot(0, this, &FixedWindow::snapBack);
}

void FixedWindow::snapBack()
{
    // Checked again because the window may have been minimised while the call was queued.
    if (isMinimized())
        return;
    if (isMaximized())
        setWindowState(windowState() & ~Qt::WindowMaximized);
    resize(Twips(fixedWidth_), Twips(fixedHeight_));
    CentreOnScreen();
}

QFont MinchoFont(double pointSize)
{
    // The Mincho fonts draw Japanese; what they lack (kanji beyond the BMP
    // such as 𠮷, Hangul, Chinese) comes from Noto CJK, and emoji from the
    // colour emoji font rather than whatever monochrome font has a few.
    QFont font;
    font.setFamilies({QStringLiteral("ＭＳ 明朝"), QStringLiteral("MS Mincho"), QStringLiteral("IPAMincho"),
                      QStringLiteral("IPAexMincho"), QStringLiteral("Noto Serif CJK JP"),
                      QStringLiteral("Noto Color Emoji")});
    font.setPointSizeF(pointSize);
    return font;
}
