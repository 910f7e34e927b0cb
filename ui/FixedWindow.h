// A window of fixed size laid out in twips.
//
// The windows of both programs are laid out in twips (15 twips to the pixel at
// 96 dpi, scaled by the screen's logical dpi). A fixed window keeps the size it
// had at load: the first resize after load (the first showing) is swallowed,
// every later change of size snaps back and the window returns to the centre of
// the screen, also after a restore from minimised. Esc runs the window's cancel
// action; the close box runs its unload action.
#pragma once

#include <QDialog>
#include <QFont>

class FixedWindow : public QDialog {
    Q_OBJECT
public:
    explicit FixedWindow(QWidget *parent = nullptr, bool minimiseButton = true);

    // Pixels for a length in twips on this screen.
    static int Twips(double twips);
    // Puts a control at a twips position and size.
    static void Place(QWidget *control, int left, int top, int width, int height);

    // Sets the window's size in twips and remembers it as the fixed size.
    void SetFixedTwips(int width, int height);
    void CentreOnScreen();

    int FixedWidth() const { return fixedWidth_; }    // twips
    int FixedHeight() const { return fixedHeight_; }  // twips

    // Selects the whole text of a line or text box whenever it gets the focus.
    static void SelectAllOnFocus(QWidget *box);

protected:
    // Esc and the cancel button; the default closes the window.
    virtual void CancelAction() { close(); }
    void reject() override { CancelAction(); }
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void snapBack();
    bool skipResize_ = true;
    int fixedWidth_ = 0;
    int fixedHeight_ = 0;
};

// The Mincho font the windows use: asked for by its Windows name first, then by
// the Japanese Mincho fonts that a Linux desktop has.
QFont MinchoFont(double pointSize);
