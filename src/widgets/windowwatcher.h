#pragma once
// Rules of one window that must see events before the control they are aimed
// at: an application-wide event filter, owned by the window.

#include <QApplication>
#include <QWidget>

namespace lirana {

class WindowWatcher : public QObject {
public:
    explicit WindowWatcher(QWidget *window) : QObject(window), window_(window)
    {
        qApp->installEventFilter(this);
    }

protected:
    QWidget *watchedWindow() const { return window_; }

private:
    QWidget *window_;
};

} // namespace lirana
