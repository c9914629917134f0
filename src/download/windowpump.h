#pragma once
// Waiting on the network from the UI thread without looking hung.
//
// A fetch blocks its caller, but while it waits the window keeps painting and
// answering the window system. Operator input stays queued, in order, for
// after the fetch (ExcludeUserInputEvents), and no timer fires meanwhile
// (X11ExcludeTimers, honoured by the glib and the plain Unix dispatchers).
// Timers being off, deadlines cannot come from QTimer: waits block on the
// socket itself for short slices and hand the window a turn between them.

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <functional>

namespace lirana {

inline constexpr QEventLoop::ProcessEventsFlags kFetchEventFlags =
    QEventLoop::ExcludeUserInputEvents | QEventLoop::X11ExcludeTimers;

class WindowPump {
public:
    // Handles the window's pending events now.
    static void pumpNow();
    // Pumps when a slice has passed since the last turn.
    void maybePump();
    // Loops until ready() or the deadline: a turn for the window, then
    // block(ms) for at most one slice. False when the deadline passed.
    bool waitUntil(const std::function<bool()> &ready, const std::function<void(int)> &block,
                   QDeadlineTimer deadline);

private:
    QElapsedTimer lastTurn_;
};

} // namespace lirana
