#pragma once
// Moving a borderless window by a press on its own surface.

#include "widgets/windowwatcher.h"

#include <QPoint>

namespace lirana {

// Starts the window system's own move, as a drag on a caption does. Where the
// window system cannot (an X server with no window manager), the window
// follows the pointer until the button is released.
void dragWindow(QWidget *window);

// The pointer-following move; it ends itself when the button is released.
class PointerDrag : public WindowWatcher {
public:
    explicit PointerDrag(QWidget *window);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPoint grip_;  // the pointer's place relative to the window's corner
};

} // namespace lirana
