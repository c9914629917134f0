#include "playback/transport.h"

#include "core/errorreport.h"
#include "core/errors.h"
#include "core/fsname.h"
#include "library/library.h"
#include "library/songunpacker.h"
#include "playback/playbackconstants.h"
#include "playback/videoplayer.h"

namespace lirana {

Transport::Transport(VideoPlayer *player, const SongScratch &scratch, QObject *parent)
    : QObject(parent), player_(player), unpacker_(new SongUnpacker(scratch, ZipLimits{}, this))
{
    connect(unpacker_, &SongUnpacker::ready, this, &Transport::zippedReady);
    connect(unpacker_, &SongUnpacker::failed, this,
            [this](const QString &, const QString &reason) { zippedFailed(reason); });
    if (!player_)
        return;
    // The player's callbacks are the transport's alone; everyone else listens
    // to the signals.
    player_->OnSongStart = [this] { emit songStarted(song_); };
    player_->OnSongEnd = [this] { emit songEnded(song_); };
}

Transport::~Transport()
{
    if (player_) {
        player_->OnSongStart = nullptr;
        player_->OnSongEnd = nullptr;
    }
}

VideoPlayer &Transport::player() const
{
    if (!player_)
        throw Error(QStringLiteral("No hay reproductor de video"));
    return *player_;
}

Song Transport::current() const
{
    if (!player_ || !player_->hasSong())
        return {};
    return song_;
}

Transport::Outcome Transport::start(const Song &song)
{
    using Origin = Song::Origin;
    // A request's song is passed over before the player hears of it.
    if (song.origin == Origin::Queue && !isRegularFile(song.path))
        return Outcome::Gone;
    if (songKindOf(song.path) == SongKind::Zip) {
        if (!isRegularFile(song.path))
            return Outcome::Gone;
        song_ = song;
        startZipped();
        return Outcome::Started;
    }
    leaveZipped();
    song_ = song;
    load(song.path);
    // Tested on the name's bytes, which may not be UTF-8.
    const bool stepped = song.origin == Origin::Next || song.origin == Origin::Previous;
    if (stepped && !isRegularFile(player().url()))
        return Outcome::Gone;
    emit songLoaded(song_);
    player().play();
    return Outcome::Started;
}

void Transport::stop()
{
    player().stop();
    emit stopped();
}

void Transport::load(const QString &media)
{
    player().setUrl(playback::kUrlScheme + media);
}

void Transport::startZipped()
{
    zipInUse_ = true;
    unpacker_->start(song_.path);
}

void Transport::zippedReady(const QString &media)
{
    auto start = [this, &media] {
        load(media);
        emit songLoaded(song_);
        player().play();
    };
    // Reported as the song's own origin reports: "r" and a request say
    // what failed, Next and Previous do not.
    if (song_.origin == Song::Origin::Selected || song_.origin == Song::Origin::Queue) {
        guarded(start);
        return;
    }
    try {
        start();
    } catch (...) {
        // As Next: not reported.
    }
}

void Transport::zippedFailed(const QString &reason)
{
    emit songRefused(song_, reason);
    // A zip that holds no song, or one that may not be unpacked, plays
    // nothing, like a broken file: the song before it stops, and the next
    // Next goes on with the playlist.
    try {
        player().stop();
    } catch (...) {
        // Nothing was playing worth a word.
    }
    emit stopped();
}

void Transport::leaveZipped()
{
    if (!zipInUse_)
        return;
    zipInUse_ = false;
    unpacker_->discard();
}

} // namespace lirana
