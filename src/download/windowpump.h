#pragma once
// Waiting on the network from the UI thread without looking hung.
//
// A fetch blocks its caller, but while it waits the window keeps painting and
// answering the window system. Operator input stays queued, in order, for
// after the fetch (ExcludeUserInputEvents), and no timer fires meanwhile
// (X11ExcludeTimers, honoured by the glib and the plain Unix dispatchers).
// Timers being off, deadlines cannot come from QTimer: waits block on the
// socket itself for short slices and give the window a turn between them.
//
// Turns come no faster than the screen refreshes, and slower when a turn is
// dear (software OpenGL composing the window): painting then takes at most
// a twentieth of the time, so a fast transfer is not held back by it.

#include <QDeadlineTimer>
#include <QEventLoop>
#include <functional>

namespace lirana {

inline constexpr QEventLoop::ProcessEventsFlags kFetchEventFlags =
    QEventLoop::ExcludeUserInputEvents | QEventLoop::X11ExcludeTimers;

class WindowPump {
public:
    // A turn now: paint() if given, then the window's pending events.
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
    // The time between turns, in ms.
    static int intervalMs();
};

} // namespace lirana
