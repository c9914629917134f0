#pragma once
// The focus sink: a push button under the video player that keeps the
// keyboard focus, so command characters, Enter and Space reach the window.

#include "widgets/windowwatcher.h"

#include <QPushButton>
#include <functional>

namespace lirana {

class FocusSink : public QPushButton {
    Q_OBJECT
public:
    explicit FocusSink(const QString &caption, QWidget *parent = nullptr);
    std::function<void()> OnClick;
    // Runs the click handler directly: what it throws reaches the caller.
    void clickNow();

protected:
    void keyPressEvent(QKeyEvent *e) override;
    void keyReleaseEvent(QKeyEvent *e) override;
    void focusOutEvent(QFocusEvent *e) override;

private:
    bool spaceDown_ = false;  // Space went down here and is not yet released
};

// The window's focus rules beyond Qt's own: a control hidden while it has
// the focus leaves the focus to the window itself (no control), and a modal
// box of the window hands the keyboard back to it when it closes, also where
// no window manager would. Owned by the window.
class FocusKeeper : public WindowWatcher {
public:
    using WindowWatcher::WindowWatcher;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};

} // namespace lirana
