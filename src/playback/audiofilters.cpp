#include "playback/audiofilters.h"

#include "playback/mpvcore.h"

#include <QStringList>
#include <algorithm>
#include <cmath>
#include <mpv/client.h>

namespace lirana {

namespace {

// Labels let the key move inside a running chain without rebuilding it.
constexpr char kKeyLabel[] = "lirana-key";
constexpr char kLoudnessLabel[] = "lirana-loudness";
// EBU R128 in one pass, aimed at a level loud enough for a party room but
// with headroom for true peaks. loudnorm answers at 192 kHz whatever it was
// fed; bringing it back to a common device rate saves the device's resampler.
constexpr char kLoudnessFilter[] = "lavfi=[loudnorm=I=-16:TP=-1.5:LRA=11,aresample=48000]";
constexpr char kKeyFilter[] = "rubberband=pitch-scale=%1";
constexpr int kScaleDigits = 12;

QString scaleText(int semitones)
{
    return QString::number(pitchScale(semitones), 'g', kScaleDigits);
}

} // namespace

int clampKeyShift(int semitones)
{
    return std::clamp(semitones, kMinKeyShift, kMaxKeyShift);
}

double pitchScale(int semitones)
{
    return std::pow(2.0, semitones / 12.0);
}

QString audioFilterChain(int keyShift, bool evenLoudness)
{
    QStringList chain;
    if (evenLoudness)
        chain << QStringLiteral("@%1:%2").arg(QLatin1String(kLoudnessLabel),
                                             QLatin1String(kLoudnessFilter));
    // In its own key the song passes untouched, at no cost.
    if (keyShift != 0)
        chain << QStringLiteral("@%1:").arg(QLatin1String(kKeyLabel))
                     + QString::fromLatin1(kKeyFilter).arg(scaleText(keyShift));
    return chain.join(QLatin1Char(','));
}

void AudioFilters::setKeyShift(int semitones)
{
    const int key = clampKeyShift(semitones);
    if (key == key_)
        return;
    // Between two shifted keys the running filter takes the new pitch
    // smoothly; if it cannot, the chain is built again.
    if (key != 0 && key_ != 0) {
        const QByteArray scale = scaleText(key).toLatin1();
        const char *args[] = {"af-command", kKeyLabel, "set-pitch", scale.constData(), nullptr};
        if (mpv_command(core_.handle(), args) >= 0) {
            key_ = key;
            return;
        }
    }
    apply(key, even_);
}

void AudioFilters::setLoudnessNormalisation(bool on)
{
    if (on != even_)
        apply(key_, on);
}

void AudioFilters::apply(int key, bool even)
{
    const QByteArray chain = audioFilterChain(key, even).toUtf8();
    if (int rc = mpv_set_property_string(core_.handle(), "af", chain.constData()); rc < 0)
        MpvCore::fail("af", rc);
    key_ = key;
    even_ = even;
}

} // namespace lirana
