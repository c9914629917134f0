#include "screens/singerswindow.h"

#include <QApplication>
#include <QKeyEvent>
#include <QScreen>

namespace lirana {

SingersWindow::SingersWindow(QWidget *console)
    : QWidget(console, Qt::Window | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus),
      console_(console)
{
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    setWindowTitle(console->windowTitle());
    QPalette black = palette();
    black.setColor(QPalette::Window, Qt::black);
    setPalette(black);
    setAutoFillBackground(true);
    setCursor(Qt::BlankCursor);
}

void SingersWindow::showOn(QScreen *screen)
{
    setScreen(screen);
    setGeometry(screen->geometry());
    // Over any panel of the desktop where a window manager runs; without
    // one the geometry alone places it. (showFullScreen would also take
    // the keyboard.)
    setWindowState(windowState() | Qt::WindowFullScreen);
    show();
}

bool SingersWindow::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
        // The host's window becomes the active one at once, and the key goes
        // where it would have gone there.
        if (!console_->isActiveWindow()) {
            console_->activateWindow();
            QApplication::setActiveWindow(console_);
        }
        const auto *key = static_cast<const QKeyEvent *>(event);
        QKeyEvent copy(key->type(), key->key(), key->modifiers(), key->nativeScanCode(),
                       key->nativeVirtualKey(), key->nativeModifiers(), key->text(), key->isAutoRepeat(),
                       quint16(key->count()));
        QWidget *focus = QApplication::focusWidget();
        QApplication::sendEvent(focus && focus->window() == console_ ? focus : console_, &copy);
        event->setAccepted(copy.isAccepted());
        return true;
    }
    default:
        return QWidget::event(event);
    }
}

} // namespace lirana
