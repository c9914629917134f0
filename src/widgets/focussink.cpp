#include "widgets/focussink.h"

#include "core/errorreport.h"

#include <QKeyEvent>

namespace lirana {

namespace {
constexpr Qt::KeyboardModifiers kChordModifiers =
    Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier;
}

FocusSink::FocusSink(const QString &caption, QWidget *parent) : QPushButton(caption, parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setAutoDefault(false);
}

void FocusSink::clickNow()
{
    if (OnClick)
        OnClick();
}

void FocusSink::keyPressEvent(QKeyEvent *e)
{
    switch (e->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (e->modifiers() & kChordModifiers)
            break;
        // At once, on the key going down, and again on each repeat.
        guarded([this] { clickNow(); });
        return;
    case Qt::Key_Space:
        // Acts on release, once per press.
        if (!e->isAutoRepeat() && !(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
            spaceDown_ = true;
        return;
    case Qt::Key_Escape:
        return;
    case Qt::Key_Left:
    case Qt::Key_Up:
        focusNextPrevChild(false);
        return;
    case Qt::Key_Right:
    case Qt::Key_Down:
        focusNextPrevChild(true);
        return;
    default:
        break;
    }
    QPushButton::keyPressEvent(e);
}

void FocusSink::keyReleaseEvent(QKeyEvent *e)
{
    if (e->key() != Qt::Key_Space) {
        QPushButton::keyReleaseEvent(e);
        return;
    }
    if (e->isAutoRepeat() || !spaceDown_)
        return;
    spaceDown_ = false;
    guarded([this] { clickNow(); });
}

void FocusSink::focusOutEvent(QFocusEvent *e)
{
    spaceDown_ = false;
    QPushButton::focusOutEvent(e);
}

bool FocusKeeper::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::Hide || event->spontaneous() || !watched->isWidgetType())
        return false;
    auto *w = static_cast<QWidget *>(watched);
    QWidget *window = watchedWindow();
    if (w->isWindow()) {
        if (w != window && w->isModal() && w->parentWidget() && w->parentWidget()->window() == window)
            window->activateWindow();
        return false;
    }
    // Qt would pass the focus on to the next control; here it stays with the
    // window until a handler gives it to a control again.
    QWidget *focus = QApplication::focusWidget();
    if (focus && w->window() == window && (focus == w || w->isAncestorOf(focus)))
        focus->clearFocus();
    return false;
}

} // namespace lirana
