#include "download/progress.h"

#include "download/downloadconstants.h"

#include <QGuiApplication>
#include <QScreen>
#include <algorithm>
#include <climits>
#include <cmath>

namespace lirana {

int progressMaximum(qint64 size)
{
    return int(std::clamp<qint64>(size / download::kKiB, 0, INT_MAX));
}

ProgressView progressView(qint64 count, int maximum)
{
    if (maximum < 1)
        return {std::nullopt, QString::number(count) + QLatin1String(download::kBytesSuffix)};
    const int position = int(std::clamp<qint64>(count / download::kKiB, 0, maximum));
    const qint64 percent = qint64(position) * 100 / maximum;
    return {position, QString::number(percent) + QLatin1String(download::kPercentSuffix)};
}

RepaintThrottle::RepaintThrottle(int intervalMs) : intervalMs_(intervalMs) {}

bool RepaintThrottle::due()
{
    if (since_.isValid() && since_.elapsed() < intervalMs_)
        return false;
    since_.start();
    return true;
}

int RepaintThrottle::screenIntervalMs()
{
    constexpr double kFallbackHz = 60.0;
    const QScreen *screen = qobject_cast<QGuiApplication *>(QCoreApplication::instance())
                                ? QGuiApplication::primaryScreen()
                                : nullptr;
    const double hz = screen && screen->refreshRate() > 1.0 ? screen->refreshRate() : kFallbackHz;
    return std::max(1, int(std::floor(1000.0 / hz)));
}

} // namespace lirana
