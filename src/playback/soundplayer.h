#pragma once
// The hidden sound player for cues. Failing operations throw.

#include <QString>

namespace lirana {

class SoundPlayer {
public:
    virtual ~SoundPlayer() = default;
    // Stops any cue still playing, then starts this file in the background.
    virtual void playFile(const QString &path) = 0;
};

} // namespace lirana
