/*
 * Scales byte counts to whole KiB so that large files fit the bar's int range.
 */
#include "download/progress.h"

#include "download/downloadconstants.h"

#include <algorithm>
#include <climits>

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
    // Multiplied in 64 bits, as position may reach INT_MAX; 72 of 126 gives 57, rounded down.
    const qint64 percent = qint64(position) * 100 / maximum;
    return {position, QString::number(percent) + QLatin1String(download::kPercentSuffix)};
}

} // namespace lirana
