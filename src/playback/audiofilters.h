#pragma once
// The karaoke sound settings of one libmpv core: the song's key, moved in
// semitones without touching its tempo, and even loudness from song to song.
// Both live in mpv's audio filter chain, which mpv keeps across loadfile.

#include <QString>

namespace lirana {

class MpvCore;

inline constexpr int kMinKeyShift = -6;
inline constexpr int kMaxKeyShift = 6;

// The shift kept within the range a singer is offered.
int clampKeyShift(int semitones);

// The frequency factor of a shift in equal temperament: 2^(n/12).
double pitchScale(int semitones);

// The "af" text for a shift and the loudness choice; empty for neither.
QString audioFilterChain(int keyShift, bool evenLoudness);

// Applies the settings to a core at once, also while a song plays. Failing
// calls throw lirana::Error and leave the settings as they were.
class AudioFilters {
public:
    explicit AudioFilters(MpvCore &core) : core_(core) {}

    int keyShift() const { return key_; }
    void setKeyShift(int semitones);  // clamped to the range above
    bool loudnessNormalisation() const { return even_; }
    void setLoudnessNormalisation(bool on);
    // A new song starts in its own key; even loudness stays as chosen.
    void newItem() { setKeyShift(0); }

private:
    void apply(int key, bool even);

    MpvCore &core_;
    int key_ = 0;
    bool even_ = false;
};

} // namespace lirana
