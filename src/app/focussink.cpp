#include "app/focussink.h"

#include "app/errorreport.h"

#include <QKeyEvent>

namespace lirana {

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
    const bool enter = e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
    // Enter clicks at once, on the key going down, and again on each repeat.
    if (enter && !(e->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier))) {
        guarded([this] { clickNow(); });
        return;
    }
    if (e->key() == Qt::Key_Space || e->key() == Qt::Key_Escape) {
        e->accept(); // Space acts on release; Escape does nothing
        return;
    }
    QPushButton::keyPressEvent(e);
}

void FocusSink::keyReleaseEvent(QKeyEvent *e)
{
    if (e->key() == Qt::Key_Space && !e->isAutoRepeat()) {
        guarded([this] { clickNow(); });
        return;
    }
    QPushButton::keyReleaseEvent(e);
}

} // namespace lirana
