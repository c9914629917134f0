#include "playback/audiofilters.h"

#include "playback/mpvcore.h"

#include <QStringList>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <mpv/client.h>

namespace lirana {

namespace {

// Labels let the key move inside a running chain without rebuilding it, and
// name the filter whose findings mpv reports.
constexpr char kKeyLabel[] = "lirana-key";
constexpr char kLoudnessLabel[] = "lirana-loudness";
constexpr char kVoiceLabel[] = "lirana-voice";
constexpr char kSilenceLabel[] = "lirana-silence";
constexpr char kSilenceMetadata[] = "af-metadata/lirana-silence";
constexpr char kSilenceStartKey[] = "lavfi.silence_start";
// EBU R128 in one pass, aimed at a level loud enough for a party room but
// with headroom for true peaks. loudnorm answers at 192 kHz whatever it was
// fed; bringing it back to a common device rate saves the device's resampler.
constexpr char kLoudnessFilter[] = "lavfi=[loudnorm=I=-16:TP=-1.5:LRA=11,aresample=48000]";
constexpr char kKeyFilter[] = "rubberband=pitch-scale=%1";
// Any layout is made stereo first (a mono song's one channel on both
// sides), then one side goes to both speakers.
constexpr char kVoiceFilter[] = "lavfi=[aformat=channel_layouts=stereo,pan=stereo|c0=%1|c1=%1]";
// Silence as the song's own sound has it, before any other filter; FFmpeg
// reports it in the frames' metadata once it has lasted its time.
constexpr char kSilenceFilter[] = "lavfi=[silencedetect=n=%1dB:d=%2]";
constexpr int kScaleDigits = 12;

QString scaleText(int semitones)
{
    return QString::number(pitchScale(semitones), 'g', kScaleDigits);
}

QString labelled(const char *label, const QString &filter)
{
    return QStringLiteral("@%1:").arg(QLatin1String(label)) + filter;
}

// A string value of a map node, or nullptr.
const char *mapText(const mpv_node &node, const char *key)
{
    if (node.format != MPV_FORMAT_NODE_MAP || !node.u.list)
        return nullptr;
    for (int i = 0; i < node.u.list->num; ++i)
        if (std::strcmp(node.u.list->keys[i], key) == 0 && node.u.list->values[i].format == MPV_FORMAT_STRING)
            return node.u.list->values[i].u.string;
    return nullptr;
}

int audioTracksOf(const mpv_node &list)
{
    if (list.format != MPV_FORMAT_NODE_ARRAY || !list.u.list)
        return 0;
    int tracks = 0;
    for (int i = 0; i < list.u.list->num; ++i) {
        const char *type = mapText(list.u.list->values[i], "type");
        if (type && std::strcmp(type, "audio") == 0)
            ++tracks;
    }
    return tracks;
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

int clampTempo(int percent)
{
    return std::clamp(percent, kMinTempo, kMaxTempo);
}

int clampAudioDelay(int ms)
{
    return std::clamp(ms, kMinAudioDelayMs, kMaxAudioDelayMs);
}

VoiceChoice voiceChoice(int voice)
{
    switch (voice) {
    case 0: return {};
    case 1: return {Channels::Left, 0};
    case 2: return {Channels::Right, 0};
    default: return {Channels::Both, voice - 1};
    }
}

int nextVoice(int voice, int tracks)
{
    const int voices = 3 + std::max(0, tracks - 1);
    return voice + 1 < voices ? voice + 1 : 0;
}

bool silenceEndsSong(double silenceStart, double duration)
{
    return duration > 0 && silenceStart >= kSilenceEarliestStart
           && silenceStart >= duration - kSilenceWindowSeconds;
}

QString audioFilterChain(int keyShift, bool evenLoudness, Channels channels, bool watchSilence)
{
    QStringList chain;
    if (watchSilence)
        chain << labelled(kSilenceLabel, QString::fromLatin1(kSilenceFilter).arg(kSilenceLevelDb).arg(kSilenceSeconds));
    if (channels != Channels::Both)
        chain << labelled(kVoiceLabel, QString::fromLatin1(kVoiceFilter)
                                           .arg(QLatin1String(channels == Channels::Left ? "c0" : "c1")));
    if (evenLoudness)
        chain << labelled(kLoudnessLabel, QString::fromLatin1(kLoudnessFilter));
    // In its own key the song passes untouched, at no cost.
    if (keyShift != 0)
        chain << labelled(kKeyLabel, QString::fromLatin1(kKeyFilter).arg(scaleText(keyShift)));
    return chain.join(QLatin1Char(','));
}

AudioFilters::AudioFilters(MpvCore &core) : core_(core)
{
    core_.observe(kSilenceMetadata, MPV_FORMAT_NODE);
    core_.observe("duration", MPV_FORMAT_DOUBLE);
    core_.observe("track-list", MPV_FORMAT_NODE);
    core_.addListener([this](const mpv_event &e) { onEvent(e); });
}

void AudioFilters::onEvent(const mpv_event &e)
{
    if (e.event_id == MPV_EVENT_START_FILE) {
        silentEndSaid_ = false;
        return;
    }
    if (e.event_id != MPV_EVENT_PROPERTY_CHANGE)
        return;
    const auto *p = static_cast<const mpv_event_property *>(e.data);
    const bool known = p->format != MPV_FORMAT_NONE;
    if (std::strcmp(p->name, "duration") == 0) {
        duration_ = known ? *static_cast<double *>(p->data) : 0;
    } else if (std::strcmp(p->name, "track-list") == 0) {
        tracks_ = known ? std::max(1, audioTracksOf(*static_cast<mpv_node *>(p->data))) : 1;
    } else if (std::strcmp(p->name, kSilenceMetadata) == 0 && known && silence_ && !silentEndSaid_) {
        const char *start = mapText(*static_cast<mpv_node *>(p->data), kSilenceStartKey);
        bool number = false;
        const double at = start ? QByteArray(start).toDouble(&number) : 0;
        if (number && silenceEndsSong(at, duration_) && onSilentEnd) {
            silentEndSaid_ = true;
            onSilentEnd();
        }
    }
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
    apply(key, even_, channels_, silence_);
}

void AudioFilters::setLoudnessNormalisation(bool on)
{
    if (on != even_)
        apply(key_, on, channels_, silence_);
}

void AudioFilters::setSilenceWatch(bool on)
{
    if (on != silence_)
        apply(key_, even_, channels_, on);
}

void AudioFilters::setTempo(int percent)
{
    const int tempo = clampTempo(percent);
    if (tempo == tempo_)
        return;
    // mpv's speed moves picture and sound together; its pitch correction
    // (or the key filter, when in the chain) keeps the key.
    core_.setText("speed", QByteArray::number(tempo / 100.0).constData());
    tempo_ = tempo;
}

void AudioFilters::setVoice(int voice)
{
    const VoiceChoice now = voiceChoice(voice_);
    const VoiceChoice wanted = voiceChoice(std::max(0, voice));
    if (wanted.track != now.track)
        core_.setText("aid", wanted.track ? QByteArray::number(wanted.track).constData() : "auto");
    if (wanted.channels != channels_)
        apply(key_, even_, wanted.channels, silence_);
    voice_ = std::max(0, voice);
}

void AudioFilters::setAudioDelay(int ms)
{
    core_.setText("audio-delay", QByteArray::number(clampAudioDelay(ms) / 1000.0).constData());
}

void AudioFilters::newItem()
{
    silentEndSaid_ = false;
    if (key_ != 0 || channels_ != Channels::Both)
        apply(0, even_, Channels::Both, silence_);
    if (voiceChoice(voice_).track != 0)
        core_.setText("aid", "auto");
    voice_ = 0;
    if (tempo_ != kOwnTempo) {
        core_.setText("speed", "1");
        tempo_ = kOwnTempo;
    }
}

void AudioFilters::apply(int key, bool even, Channels channels, bool silence)
{
    const QByteArray chain = audioFilterChain(key, even, channels, silence).toUtf8();
    if (int rc = mpv_set_property_string(core_.handle(), "af", chain.constData()); rc < 0)
        MpvCore::fail("af", rc);
    key_ = key;
    even_ = even;
    channels_ = channels;
    silence_ = silence;
}

} // namespace lirana
