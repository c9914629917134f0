/*
 * Walks the queue once, front to back, carrying a running total of songs and seconds, and puts
 * such totals into words.
 */
#include "requests/waitestimate.h"

#include "requests/requestsconstants.h"

#include <QtMath>

namespace lirana::requests {

QVector<Wait> estimateWaits(const QVector<QueueEntry> &entries, double remaining, const LengthOf &length,
                            const HeldTest &held)
{
    QVector<Wait> waits;
    waits.reserve(entries.size());
    // With 30 s left and songs of 200 and 180 s, the first three waits are 30, 230 and 410 s.
    Wait before{0, qMax(0.0, remaining)};
    for (const QueueEntry &e : entries) {
        waits.append(before);
        if (held && held(e))
            continue;
        ++before.songs;
        before.seconds += qMax(0.0, length(e));
    }
    return waits;
}

int waitMinutes(double seconds)
{
    // Written as a negation so that NaN gives 0 too.
    if (!(seconds > 0))
        return 0;
    // 20 s rounds to 0 and is raised to 1; 100 s gives 2.
    return qMax(1, qRound(seconds / 60.0));
}

QString minutesText(int minutes)
{
    if (minutes <= 0)
        return QString();
    if (minutes == 1)
        return QString::fromUtf8(kOneMinuteText);
    return QString::fromUtf8(kMinutesText).arg(minutes);
}

std::optional<QueueEntry> nextToSing(const QVector<QueueEntry> &entries, const HeldTest &held)
{
    for (const QueueEntry &e : entries)
        if (!held || !held(e))
            return e;
    return std::nullopt;
}

} // namespace lirana::requests
