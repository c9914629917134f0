#include "download/windowpump.h"

#include "download/downloadconstants.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QScreen>
#include <algorithm>
#include <cmath>

namespace lirana {

namespace {

constexpr double kFallbackHz = 60.0;
constexpr int kCostShare = 20; // a turn may take a twentieth of the time

// The UI thread's turn schedule, shared by every wait.
struct Schedule {
    QElapsedTimer lastTurn;
    qint64 costNs = 0; // smoothed cost of a turn
} schedule;

int screenIntervalMs()
{
    const QScreen *screen = qobject_cast<QGuiApplication *>(QCoreApplication::instance())
                                ? QGuiApplication::primaryScreen()
                                : nullptr;
    const double hz = screen && screen->refreshRate() > 1.0 ? screen->refreshRate() : kFallbackHz;
    return std::max(1, int(std::floor(1000.0 / hz)));
}

} // namespace

int WindowPump::intervalMs()
{
    static const int screen = screenIntervalMs();
    return std::max<qint64>(screen, schedule.costNs * (kCostShare - 1) / 1000000);
}

bool WindowPump::turnDue()
{
    return !schedule.lastTurn.isValid() || schedule.lastTurn.elapsed() >= intervalMs();
}

void WindowPump::pumpNow(const std::function<void()> &paint)
{
    QElapsedTimer cost;
    cost.start();
    if (paint)
        paint();
    if (QCoreApplication::instance())
        QCoreApplication::processEvents(kFetchEventFlags);
    schedule.costNs = (3 * schedule.costNs + cost.nsecsElapsed()) / 4;
    schedule.lastTurn.start();
}

bool WindowPump::waitUntil(const std::function<bool()> &ready,
                           const std::function<void(int)> &block, QDeadlineTimer deadline)
{
    while (!ready()) {
        if (deadline.hasExpired())
            return false;
        maybePump();
        if (ready())
            break;
        const qint64 left = deadline.remainingTime(); // -1 when forever
        const int slice = int(left < 0 ? download::kPumpIntervalMs
                                       : std::min<qint64>(left, download::kPumpIntervalMs));
        block(slice);
    }
    return true;
}

} // namespace lirana
