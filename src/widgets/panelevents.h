#pragma once
// Mouse behaviour of the control panel that Qt widgets do not have: a label
// that reacts to a click, a field that reacts to the pointer moving over it,
// and a panel dragged by its own surface.

#include <QObject>
#include <QPoint>
#include <QRect>
#include <functional>

class QWidget;

namespace lirana {

// Runs action after a left-button press and release on the widget.
void onClick(QWidget *widget, std::function<void()> action);
// Runs action on every move of the pointer over the widget, button or not.
void onMouseMove(QWidget *widget, std::function<void()> action);

// Where a panel may lie inside a client area of the given size: its top-left
// corner pulled in so the whole panel stays inside (the top-left edge wins
// when the panel is larger).
QPoint keptInside(const QRect &panel, const QSize &client);

// Drags a panel after a press on its own surface (not on one of its
// controls) until the button is released, keeping it inside its parent.
class PanelDrag : public QObject {
    Q_OBJECT
public:
    // onPress runs for each press on the panel's surface; calling begin()
    // from it starts the drag.
    PanelDrag(QWidget *panel, std::function<void()> onPress);
    void begin();
    bool dragging() const { return dragging_; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *panel_;
    std::function<void()> onPress_;
    QPoint pressGlobal_;
    QPoint grabOffset_;
    bool dragging_ = false;
};

} // namespace lirana
