#include "app/keymap.h"

#include "core/errorreport.h"
#include "widgets/speedbutton.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace lirana {

QString typedCommandText(const QKeyEvent &e)
{
    // Ctrl changes the character; Meta combinations belong to the desktop.
    if (e.modifiers() & (Qt::ControlModifier | Qt::MetaModifier))
        return {};
    QString text = e.text();
    // Some keyboards report Alt combinations without their text.
    if (text.isEmpty() && (e.modifiers() & Qt::AltModifier)) {
        const int key = e.key();
        if ((key >= Qt::Key_0 && key <= Qt::Key_9) || (key >= Qt::Key_A && key <= Qt::Key_Z)
            || key == Qt::Key_Plus || key == Qt::Key_Minus || key == Qt::Key_Comma
            || key == Qt::Key_Period || key == Qt::Key_Less || key == Qt::Key_Greater)
            text = QChar(key);
    }
    if (text.size() != 1 || !text.at(0).isPrint())
        return {};
    return text;
}

bool sameCommandChar(const QString &typed, QChar command)
{
    if (typed.isEmpty() || command.isNull())
        return false;
    const QLocale locale;
    return locale.toLower(typed) == locale.toLower(QString(command));
}

bool takesTypedCharacters(const QWidget *w)
{
    if (!w)
        return false;
    return qobject_cast<const QLineEdit *>(w) || qobject_cast<const QTextEdit *>(w)
           || qobject_cast<const QPlainTextEdit *>(w) || qobject_cast<const QAbstractItemView *>(w)
           || qobject_cast<const QAbstractSpinBox *>(w) || qobject_cast<const QComboBox *>(w)
           || w->testAttribute(Qt::WA_InputMethodEnabled);
}

// Key presses go to the focused control first; only an application filter
// sees them before any control of the window can take them.
KeyMap::KeyMap(QWidget *window, QWidget *titleBar) : WindowWatcher(window), titleBar_(titleBar) {}

SpeedButton *KeyMap::buttonFor(const QKeyEvent &e, const QWidget *focus) const
{
    if (!titleBar_->isVisible())
        return nullptr;
    if (!(e.modifiers() & Qt::AltModifier) && takesTypedCharacters(focus))
        return nullptr;
    const QString typed = typedCommandText(e);
    if (typed.isEmpty())
        return nullptr;
    const auto buttons = titleBar_->findChildren<SpeedButton *>(QString(), Qt::FindDirectChildrenOnly);
    for (SpeedButton *b : buttons)
        if (b->isEnabled() && sameCommandChar(typed, b->commandChar()))
            return b;
    return nullptr;
}

bool KeyMap::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
        return false;
    auto *target = static_cast<QWidget *>(watched);
    QWidget *window = watchedWindow();
    if (target->window() != window || QApplication::activeModalWidget())
        return false;
    // A press that a control ignores travels on to its parents; it is judged
    // once, where it is first delivered: the focused control, else the window.
    QWidget *focus = QApplication::focusWidget();
    if (target != (focus ? focus : window))
        return false;
    SpeedButton *button = buttonFor(*static_cast<QKeyEvent *>(event), focus);
    if (!button)
        return false;
    guarded([button] { button->click(); });
    return true;
}

} // namespace lirana
