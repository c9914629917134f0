#pragma once
// The key map: a typed character clicks the title-bar button whose command
// character it is, when the focused control does not take the character
// itself or Alt is held.

#include "widgets/windowwatcher.h"

#include <QString>

class QKeyEvent;

namespace lirana {

class SpeedButton;

// What a key press types, for comparing with command characters; empty when
// the press can never be a command (Ctrl or Meta held, or not one character).
QString typedCommandText(const QKeyEvent &e);

// True when typed is the command character, without regard to case, by the
// user's locale.
bool sameCommandChar(const QString &typed, QChar command);

// Controls that take typed characters themselves: text inputs and item views.
bool takesTypedCharacters(const QWidget *w);

// Watches the key presses aimed at one window and clicks the command buttons
// of its title bar. Owned by the window.
class KeyMap : public WindowWatcher {
public:
    KeyMap(QWidget *window, QWidget *titleBar);

    // The button the press would click with `focus` focused, or nullptr.
    SpeedButton *buttonFor(const QKeyEvent &e, const QWidget *focus) const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *titleBar_;
};

} // namespace lirana
