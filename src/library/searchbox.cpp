/*
 * Lets a line edit keep the keys that drive a list: event() claims them as ordinary key presses
 * before shortcuts get them, and keyPressEvent() then turns them into signals instead of editing.
 */
#include "library/searchbox.h"

#include <QKeyEvent>

namespace lirana {

namespace {

constexpr int kPageLines = 10;

bool isSearchKey(int key)
{
    switch (key) {
    case Qt::Key_Up: case Qt::Key_Down: case Qt::Key_PageUp: case Qt::Key_PageDown:
    case Qt::Key_Return: case Qt::Key_Enter: case Qt::Key_Escape:
        return true;
    default:
        return false;
    }
}

} // namespace

bool SearchBox::event(QEvent *e)
{
    // Escape would otherwise close the control panel through its shortcut.
    if (e->type() == QEvent::ShortcutOverride) {
        auto *key = static_cast<QKeyEvent *>(e);
        // Keypad keys carry KeypadModifier, so they count as plain; combinations with Ctrl, Shift
        // or Alt are left to QLineEdit.
        if (key->modifiers() == Qt::NoModifier || key->modifiers() == Qt::KeypadModifier) {
            if (isSearchKey(key->key())) {
                e->accept();
                return true;
            }
        }
    }
    return QLineEdit::event(e);
}

void SearchBox::keyPressEvent(QKeyEvent *e)
{
    // Modifiers are not checked here: a Shift+Up that arrives still emits -1.
    switch (e->key()) {
    case Qt::Key_Up: emit moveHighlight(-1); return;
    case Qt::Key_Down: emit moveHighlight(+1); return;
    case Qt::Key_PageUp: emit moveHighlight(-kPageLines); return;
    case Qt::Key_PageDown: emit moveHighlight(+kPageLines); return;
    case Qt::Key_Return: case Qt::Key_Enter: emit taken(); return;
    case Qt::Key_Escape: emit cancelled(); return;
    default: QLineEdit::keyPressEvent(e);
    }
}

} // namespace lirana
