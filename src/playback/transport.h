#pragma once
// The transport: the one place a song starts, whatever asked for it (Next,
// Previous, a jump, the selected entry, the search, a singer's request), a
// zipped song once it is unpacked and an MP3+G pair alike. It alone knows
// what plays now, and tells any number of listeners through its signals.
//
// A song is named by its file's path (escaped bytes kept, see fsname.h): the
// library's entry, the zip for a zipped song. The "file://" URL is made only
// where the player is handed the song.

#include "library/songscratch.h"

#include <QMetaType>
#include <QObject>
#include <QString>

#include <utility>

namespace lirana {

class SongUnpacker;
class VideoPlayer;

struct Song {
    // Who asked for it; this decides what a failure does (see Transport::start).
    enum class Origin {
        Next,      // Next, and the jumps, which select and go Next
        Previous,  // Previous: the title banner comes up as it starts
        Selected,  // "r", a double click on the list, the search
        Queue,     // a singer's request from the phones
    };
    Song() = default;
    Song(QString file, Origin from, QString who = {}, quint64 requestId = 0, int semitones = 0)
        : path(std::move(file)), origin(from), singer(std::move(who)), request(requestId), key(semitones)
    {
    }

    QString path;    // the file listed: a video, a ".cdg", a zip; empty: none
    Origin origin = Origin::Next;
    QString singer;  // who asked for it from a phone; empty otherwise
    quint64 request = 0;  // the phone's request it answers; 0 otherwise
    int key = 0;     // semitones it starts in (the sound part sets them)
};

class Transport : public QObject {
    Q_OBJECT
public:
    // The player may be null (no video could be set up): every start then
    // throws, as the player's own operations would.
    Transport(VideoPlayer *player, const SongScratch &scratch, QObject *parent = nullptr);
    ~Transport() override;

    enum class Outcome {
        Started,  // handed to the player, or to the unpacker first
        Gone,     // the file is no longer there: nothing starts, no error
    };

    // Starts the song. What the origin changes:
    // - Next and Previous: the player is given the song before the file is
    //   looked for, so a file gone since the folder was read stops the song
    //   before it; errors at the start of a zipped song are not reported.
    // - Selected: the song is played as it is; errors are reported.
    // - Queue: a file gone is passed over before the player hears of it;
    //   errors are reported.
    // Failing player operations throw to the caller.
    Outcome start(const Song &song);

    // Stops the song; the player's own failure is thrown.
    void stop();

    // What the player has now, as it reports it: empty while it has no song
    // (nothing started, or the song ended or was stopped).
    Song current() const;

    // The player; throws Error when there is none.
    VideoPlayer &player() const;
    bool hasPlayer() const { return player_ != nullptr; }

signals:
    // A song was handed to the player and is about to play: the moment the
    // title banner reads the player's name for it.
    void songLoaded(const lirana::Song &song);
    // The player reports that the song plays.
    void songStarted(const lirana::Song &song);
    // The song played to its end (not when stopped or replaced).
    void songEnded(const lirana::Song &song);
    // Stopped by the operator, or a zipped song could not be unpacked.
    void stopped();
    // A zipped song that cannot be played, and why ("contiene más de una
    // canción"); stopped() follows.
    void songRefused(const lirana::Song &song, const QString &reason);

private:
    void load(const QString &media);
    void startZipped();
    void zippedReady(const QString &media);
    void zippedFailed(const QString &reason);
    // A song that is not zipped starts: the last one unpacked goes.
    void leaveZipped();

    VideoPlayer *player_;
    SongUnpacker *unpacker_;
    Song song_;             // the last song started, zipped or not
    bool zipInUse_ = false; // the unpacker holds (or makes) song_'s copy
};

} // namespace lirana

Q_DECLARE_METATYPE(lirana::Song)
