/*
 * Words the indicator's captions for the sound settings and reads stored settings back from text.
 * Both readers take their number from plainNumber and compare it with its clamped value, so a
 * number out of range is refused, not pulled to the nearest limit. No state is kept between calls.
 */
#include "playback/volumelevel.h"

#include "playback/audiofilters.h"
#include "playback/playbackconstants.h"

#include <algorithm>
#include <optional>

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

namespace {

// A whole number in plain digits, a minus sign before them if allowed: no
// plus sign, decimals or other base. nullopt for anything else.
std::optional<int> plainNumber(const QString &text, bool negative)
{
    const QString number = text.trimmed();
    // Skips one leading minus where allowed; a lone "-" then has no digits left and is refused.
    const qsizetype from = negative && number.startsWith(QLatin1Char('-')) ? 1 : 0;
    const bool digits = number.size() > from
                        && std::all_of(number.begin() + from, number.end(),
                                       [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); });
    // toInt still fails on digits too large for an int; ok stays false and the result is nullopt.
    bool ok = false;
    const int value = digits ? number.toInt(&ok) : 0;
    return ok ? std::optional<int>(value) : std::nullopt;
}

} // namespace

int volumeOfSettingText(const QString &text, int fallback)
{
    const auto percent = plainNumber(text, false);
    // "150" clamps to 100, differs from itself and gives the fallback; "100" is unchanged and
    // passes.
    return percent && *percent == clampVolume(*percent) ? *percent : fallback;
}

QString tempoCaption(int percent)
{
    return QString::fromUtf8(playback::kTempoIndicatorText).arg(percent);
}

QString voiceCaption(int voice)
{
    const VoiceChoice choice = voiceChoice(voice);
    // A separate sound track goes first: the channels are named only when no track is chosen.
    if (choice.track > 0)
        return QString::fromUtf8(playback::kVoiceTrackText).arg(choice.track);
    switch (choice.channels) {
    case Channels::Left: return QString::fromUtf8(playback::kVoiceLeftText);
    case Channels::Right: return QString::fromUtf8(playback::kVoiceRightText);
    case Channels::Both: break;
    }
    return QString::fromUtf8(playback::kVoiceOriginalText);
}

int audioDelayOfSettingText(const QString &text)
{
    const auto ms = plainNumber(text, true);
    return ms && *ms == clampAudioDelay(*ms) ? *ms : 0;
}

} // namespace lirana
