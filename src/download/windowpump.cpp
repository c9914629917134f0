#include "download/windowpump.h"

#include "download/downloadconstants.h"

#include <QCoreApplication>
#include <algorithm>

namespace lirana {

void WindowPump::pumpNow()
{
    if (QCoreApplication::instance())
        QCoreApplication::processEvents(kFetchEventFlags);
}

void WindowPump::maybePump()
{
    if (lastTurn_.isValid() && lastTurn_.elapsed() < download::kPumpIntervalMs)
        return;
    pumpNow();
    lastTurn_.start();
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
