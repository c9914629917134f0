#pragma once
// The hidden sound player for cues. Failing operations throw.

#include <QString>

#include <functional>
#include <memory>

namespace lirana {

class SoundPlayer {
public:
    virtual ~SoundPlayer() = default;
    // Stops any cue still playing, then starts this file in the background.
    virtual void playFile(const QString &path) = 0;
};

// The cue player, made the first time a cue is wanted: a player of its own
// costs the start some 10 ms, and many nights play no cue. A player that
// cannot be made (no sound device) is not tried again: the cues are silent.
class LazySoundPlayer {
public:
    using Make = std::function<std::unique_ptr<SoundPlayer>()>;
    LazySoundPlayer() = default;
    explicit LazySoundPlayer(Make make) : make_(std::move(make)) {}

    // The player, made now if it is the first call; null when there is none.
    SoundPlayer *get();

private:
    Make make_;
    std::unique_ptr<SoundPlayer> player_;
};

} // namespace lirana
