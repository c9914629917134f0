/*
 * Gives plain widgets click, mouse-move and drag behaviour through event filters, without
 * subclassing them. Each filter object is a child of the widget it watches and is deleted with it.
 * Handlers run through guarded. For a drag, a press stores its position and calls the press
 * handler, begin() takes the grab from that position, and moves then shift the panel within its
 * parent until a button is released.
 */
#include "widgets/panelevents.h"

#include "core/errorreport.h"

#include <QMouseEvent>
#include <QWidget>

namespace lirana {
namespace {

class MouseAction : public QObject {
public:
    MouseAction(QWidget *widget, bool click, std::function<void()> action)
        : QObject(widget), widget_(widget), click_(click), action_(std::move(action))
    {
        widget->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != widget_)
            return false;
        const auto type = event->type();
        if (!click_) {
            if (type == QEvent::MouseMove)
                guarded(action_);
            // The move is passed on, so the widget still reacts to it as usual.
            return false;
        }
        if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease)
            return false;
        const auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() != Qt::LeftButton)
            return false;
        if (type == QEvent::MouseButtonPress) {
            pressed_ = true;
        } else if (pressed_) {
            // Cleared before the action runs, so a nested event loop inside it starts with no
            // press pending. A release outside the widget cancels the click, and a double click
            // acts once, as its second press arrives as another event type.
            pressed_ = false;
            if (widget_->rect().contains(mouse->position().toPoint()))
                guarded(action_);
        }
        return true;
    }

private:
    QWidget *widget_;
    bool click_;
    std::function<void()> action_;
    bool pressed_ = false;
};

} // namespace

void onClick(QWidget *widget, std::function<void()> action)
{
    new MouseAction(widget, true, std::move(action));
}

void onMouseMove(QWidget *widget, std::function<void()> action)
{
    // Without tracking, Qt sends moves only while a button is held.
    widget->setMouseTracking(true);
    new MouseAction(widget, false, std::move(action));
}

QPoint keptInside(const QRect &panel, const QSize &client)
{
    // In a client 800 wide, a panel 200 wide asked to x 700 stops at 600, and one asked to -30
    // stops at 0. A panel wider than the client goes to 0, because the outer max wins.
    return QPoint(std::max(0, std::min(panel.x(), client.width() - panel.width())),
                  std::max(0, std::min(panel.y(), client.height() - panel.height())));
}

PanelDrag::PanelDrag(QWidget *panel, std::function<void()> onPress)
    : QObject(panel), panel_(panel), onPress_(std::move(onPress))
{
    panel->installEventFilter(this);
}

void PanelDrag::begin()
{
    // Relies on pressGlobal_, which is stored before onPress_ runs, so that handler can call
    // begin(). The offset keeps the grabbed point under the pointer.
    grabOffset_ = pressGlobal_ - panel_->mapToGlobal(QPoint(0, 0));
    dragging_ = true;
    // The grab keeps moves and the release coming here when the pointer leaves the panel.
    panel_->grabMouse();
}

bool PanelDrag::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != panel_)
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        // Presses on the panel's labels arrive here too; they are not the
        // panel's own surface.
        if (!panel_->childAt(mouse->position().toPoint())) {
            pressGlobal_ = mouse->globalPosition().toPoint();
            guarded(onPress_);
        }
        return true; // never handed on to the window, which would move itself
    }
    case QEvent::MouseMove:
        if (dragging_) {
            QWidget *client = panel_->parentWidget();
            // Worked out in screen coordinates and then mapped to the parent's, because the panel
            // itself moves under the pointer and its local positions shift with it.
            const QPoint wanted = client->mapFromGlobal(
                static_cast<QMouseEvent *>(event)->globalPosition().toPoint() - grabOffset_);
            panel_->move(keptInside(QRect(wanted, panel_->size()), client->size()));
            return true;
        }
        return false;
    case QEvent::MouseButtonRelease:
        if (dragging_) {
            dragging_ = false;
            panel_->releaseMouse();
            return true;
        }
        return false;
    default:
        return false;
    }
}

} // namespace lirana
