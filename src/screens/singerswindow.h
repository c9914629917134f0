#pragma once
// The singers' window: borderless, black, on the screen that faces the
// room, with no pointer over it. It never takes the keyboard; a key that
// reaches it anyway goes to the host's window.

#include <QWidget>

class QScreen;

namespace lirana {

class SingersWindow : public QWidget {
    Q_OBJECT
public:
    // A window of its own that goes with console, the host's window.
    explicit SingersWindow(QWidget *console);
    // Covers the screen exactly, and shows.
    void showOn(QScreen *screen);

protected:
    bool event(QEvent *event) override;

private:
    QWidget *console_;
};

} // namespace lirana
