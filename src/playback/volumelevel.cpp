#include "playback/volumelevel.h"

#include "playback/playbackconstants.h"

#include <algorithm>

namespace lirana {

int clampVolume(int percent)
{
    return std::clamp(percent, 0, playback::kFullVolume);
}

QString volumeCaption(int percent, bool muted)
{
    if (muted)
        return QString::fromUtf8(playback::kMutedIndicatorText);
    return QString::fromUtf8(playback::kVolumeIndicatorText).arg(percent);
}

int volumeOfSettingText(const QString &text, int fallback)
{
    const QString number = text.trimmed();
    // Digits only: no sign, no decimals, no other base.
    const bool digits = !number.isEmpty()
                        && std::all_of(number.begin(), number.end(),
                                       [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); });
    bool ok = false;
    const int percent = digits ? number.toInt(&ok) : -1;
    return ok && percent == clampVolume(percent) ? percent : fallback;
}

} // namespace lirana
