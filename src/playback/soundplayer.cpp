#include "playback/soundplayer.h"

#include "core/errors.h"

#include <utility>

namespace lirana {

SoundPlayer *LazySoundPlayer::get()
{
    if (!player_ && make_) {
        const Make make = std::exchange(make_, nullptr);
        try {
            player_ = make();
        } catch (const Error &) {
            // No sound device: the cues stay silent, as a cue that cannot play does.
        }
    }
    return player_.get();
}

} // namespace lirana
