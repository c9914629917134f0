#pragma once
// The karaoke sound settings of one libmpv core: the song's key, moved in
// semitones without touching its tempo; its tempo, moved without touching
// its key; the guide voice (one channel on both speakers, or another sound
// track); even loudness from song to song; the sound's delay against the
// picture; and the watch for a song that ends in long silence. The filters
// live in mpv's audio filter chain, which mpv keeps across loadfile.

#include <QString>

#include <functional>

struct mpv_event;

namespace lirana {

class MpvCore;

inline constexpr int kMinKeyShift = -6;
inline constexpr int kMaxKeyShift = 6;

// Tempo in percent of the song's own.
inline constexpr int kOwnTempo = 100;
inline constexpr int kMinTempo = 80;
inline constexpr int kMaxTempo = 120;
inline constexpr int kTempoStep = 5;

// The sound's delay against the picture, in milliseconds.
inline constexpr int kMinAudioDelayMs = -500;
inline constexpr int kMaxAudioDelayMs = 500;

// A song ends where its sound stays below this level for this long within
// its last stretch; a silence that begins in its first second is an intro.
inline constexpr int kSilenceLevelDb = -50;
inline constexpr int kSilenceSeconds = 4;
inline constexpr double kSilenceWindowSeconds = 60;
inline constexpr double kSilenceEarliestStart = 1;

// The shift kept within the range a singer is offered.
int clampKeyShift(int semitones);

// The frequency factor of a shift in equal temperament: 2^(n/12).
double pitchScale(int semitones);

// The tempo kept within its range.
int clampTempo(int percent);

int clampAudioDelay(int ms);

// Which channels of the song play, on both speakers.
enum class Channels { Both, Left, Right };

// The guide voice as "v" steps through it: 0 the song as recorded, 1 its
// left channel, 2 its right, then 3 for its second sound track, 4 for its
// third, and so on.
struct VoiceChoice {
    Channels channels = Channels::Both;
    int track = 0;  // mpv's audio track number; 0: the one mpv chose
};
VoiceChoice voiceChoice(int voice);
// The voice after this one for a song with this many sound tracks.
int nextVoice(int voice, int tracks);

// Whether a silence that began at silenceStart (seconds into the song) ends
// a song of this duration.
bool silenceEndsSong(double silenceStart, double duration);

// The "af" text for these settings; empty for none.
QString audioFilterChain(int keyShift, bool evenLoudness, Channels channels = Channels::Both,
                         bool watchSilence = false);

// Applies the settings to a core at once, also while a song plays. Failing
// calls throw lirana::Error and leave the settings as they were.
class AudioFilters {
public:
    explicit AudioFilters(MpvCore &core);

    int keyShift() const { return key_; }
    void setKeyShift(int semitones);  // clamped to the range above
    bool loudnessNormalisation() const { return even_; }
    void setLoudnessNormalisation(bool on);
    int tempo() const { return tempo_; }
    void setTempo(int percent);  // clamped
    int voice() const { return voice_; }
    void setVoice(int voice);
    // The sound tracks of the current item, as mpv last listed them.
    int soundTracks() const { return tracks_; }
    void setAudioDelay(int ms);  // clamped; holds across items
    bool watchesSilence() const { return silence_; }
    void setSilenceWatch(bool on);
    // A new song starts in its own key and tempo, as recorded; even
    // loudness, the delay and the silence watch stay as chosen.
    void newItem();

    // Called once per item when its sound has fallen silent for good
    // (while the watch is on).
    std::function<void()> onSilentEnd;

private:
    void apply(int key, bool even, Channels channels, bool silence);
    void onEvent(const mpv_event &e);

    MpvCore &core_;
    int key_ = 0;
    bool even_ = false;
    Channels channels_ = Channels::Both;
    bool silence_ = false;
    int tempo_ = kOwnTempo;
    int voice_ = 0;
    int tracks_ = 1;
    double duration_ = 0;
    bool silentEndSaid_ = false;
};

} // namespace lirana
