#include "widgets/windowdrag.h"

#include <QApplication>
#include <QCursor>
#include <QMouseEvent>
#include <QWidget>
#include <QWindow>

namespace lirana {

void dragWindow(QWidget *window)
{
    QWindow *handle = window->windowHandle();
    if (handle && handle->startSystemMove())
        return;
    new PointerDrag(window);
}

// The pressed button keeps the pointer's events with the window, but they go
// to whichever control took the press: all of them are watched.
PointerDrag::PointerDrag(QWidget *window)
    : WindowWatcher(window), grip_(QCursor::pos() - window->frameGeometry().topLeft())
{
}

bool PointerDrag::eventFilter(QObject *, QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseMove: {
        const auto *e = static_cast<QMouseEvent *>(event);
        if (e->buttons() == Qt::NoButton)
            break;  // the release went elsewhere
        watchedWindow()->move(e->globalPosition().toPoint() - grip_);
        return true;
    }
    case QEvent::MouseButtonRelease:
        break;
    default:
        return false;
    }
    qApp->removeEventFilter(this);
    deleteLater();
    return event->type() == QEvent::MouseButtonRelease;
}

} // namespace lirana
