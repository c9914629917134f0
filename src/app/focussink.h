#pragma once
// The focus sink: a push button under the video player that keeps the
// keyboard focus, so command characters, Enter and Space reach the window.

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
};

} // namespace lirana
