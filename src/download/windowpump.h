#pragma once
// Waiting on the network from the UI thread without looking hung.
//
// A fetch blocks its caller, but while it waits the window keeps painting and
// answering the window system. No timer fires meanwhile (X11ExcludeTimers,
// honoured by the glib and the plain Unix dispatchers); timers being off,
// deadlines cannot come from QTimer: waits block on the socket itself for
// short slices and give the window a turn between them. Operator input is
// taken by an InputHold: keys wait, in order, for after the fetch, Escape
// and a close request cancel it.
//
// Turns come no faster than the screen refreshes. While the link keeps the
// thread waiting most of the time, they come at that pace, so a song
// playing behind the panel keeps its frame rate. A transfer that keeps the
// thread busy gets slower turns when a turn is dear (software OpenGL
// composing the window): painting then takes at most a twentieth of the
// time, so it is not held back. Turns never come further apart than
// kLongestTurnGapMs, whatever the link.

#include "core/errors.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>
#include <vector>

class QKeyEvent;
class QWidget;

namespace lirana {

inline constexpr QEventLoop::ProcessEventsFlags kFetchEventFlags = QEventLoop::X11ExcludeTimers;

class WindowPump {
public:
    // A turn now: paint() if given, else the OnTurn work, then the window's
    // pending events. Throws Cancelled once the operator has cancelled.
    static void pumpNow(const std::function<void()> &paint = {});
    // True when the time for the next turn has come.
    static bool turnDue();
    static void maybePump()
    {
        if (turnDue())
            pumpNow();
    }
    // Loops until ready() or the deadline: a turn for the window when due,
    // then block(ms) for at most one slice. False when the deadline passed.
    static bool waitUntil(const std::function<bool()> &ready,
                          const std::function<void(int)> &block, QDeadlineTimer deadline);
    // The time between turns, in ms: the screen's, or longer when the
    // thread has been busy rather than waiting since the last turn.
    static int intervalMs();
    // The screen's refresh interval, in ms.
    static int screenMs();

    // While one lives, every turn begins with its work.
    class OnTurn {
    public:
        explicit OnTurn(std::function<void()> work);
        ~OnTurn();
        OnTurn(const OnTurn &) = delete;
        OnTurn &operator=(const OnTurn &) = delete;

    private:
        std::function<void()> previous_;
    };
};

// The operator called the download off (Escape, or closing the window).
class Cancelled : public Error {
public:
    Cancelled() : Error(QStringLiteral("Descarga cancelada")) {}
};

// While one lives, the program's windows take no input from the window
// system: key presses and releases are kept and delivered, in order, when it
// goes; pointer input is dropped; Escape and a close request cancel. A close
// request is carried out when it goes. Holds nest: an inner one shares the
// outermost, so a whole download run is one hold.
class InputHold : public QObject {
public:
    InputHold();
    ~InputHold() override;

    static bool cancelled();
    static void throwIfCancelled();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct HeldKey {
        QPointer<QObject> receiver;
        std::unique_ptr<QKeyEvent> event;
    };
    bool outer_ = false;
    bool cancelled_ = false;
    QPointer<QWidget> closing_;
    std::vector<HeldKey> held_;
};

} // namespace lirana
