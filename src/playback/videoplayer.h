#pragma once
// The embedded video player as the window uses it. Failing operations throw.

#include <QString>

#include <functional>

class QWidget;

namespace lirana {

class VideoPlayer {
public:
    virtual ~VideoPlayer() = default;
    virtual QWidget *widget() = 0;
    // Makes the media the one current item; it does not start by itself.
    virtual void setUrl(const QString &url) = 0;
    // For an item assigned as "file://" + a local path, that plain path.
    virtual QString url() const = 0;
    virtual void play() = 0;  // starts the current item, or resumes it
    virtual void pause() = 0;
    virtual void stop() = 0;
    // Whether the player is paused now, as the player itself last reported
    // it (a stopped or idle player counts as paused).
    virtual bool paused() const = 0;
    // Whether a song is loaded: assigned, and neither ended nor stopped
    // since, as the player itself last reported it.
    virtual bool hasSong() const = 0;

    // The current song's key in semitones from its own; a new item starts
    // at 0, and so does an item played again after it ended or was stopped.
    // Players without sound filters keep every song as it is.
    virtual void setKeyShift(int semitones) { (void)semitones; }
    virtual int keyShift() const { return 0; }
    // Every song brought to the same loudness, until turned off.
    virtual void setLoudnessNormalisation(bool on) { (void)on; }
    // The current song's tempo in percent of its own, its key unchanged,
    // picture and sound together; a new item starts at 100.
    virtual void setTempo(int percent) { (void)percent; }
    virtual int tempo() const { return 100; }
    // The guide voice (see voiceChoice in audiofilters.h: 0 as recorded,
    // 1 the left channel, 2 the right, 3 the second sound track, ...); a
    // new item starts as recorded. soundTracks: the current item's count.
    virtual void setVoice(int voice) { (void)voice; }
    virtual int voice() const { return 0; }
    virtual int soundTracks() const { return 1; }
    // The sound this many milliseconds later than the picture (earlier
    // when negative), for every song until changed.
    virtual void setAudioDelay(int ms) { (void)ms; }
    // While on, a song whose sound falls silent for good near its end ends
    // there, as if it had played to its end (OnSongEnd).
    virtual void setSilenceTrim(bool on) { (void)on; }

    // The songs' volume in percent (0 to 100) and the mute; both hold
    // across songs. Players without sound keep nothing.
    virtual void setVolume(int percent) { (void)percent; }
    virtual int volume() const { return 100; }
    virtual void setMuted(bool muted) { (void)muted; }
    virtual bool muted() const { return false; }

    // Where the song playing is and how long it lasts, in seconds, as the
    // player last reported them; negative when it does not know.
    virtual double position() const { return -1; }
    virtual double duration() const { return -1; }

    // A second, smaller view of the player's picture for another window,
    // drawn from the frames this player already decodes (never a second
    // player). The view fills the widget made here, follows each frame as
    // it is shown and is black while the player is. The player deletes the
    // views it made before it goes; nullptr when it cannot make one.
    virtual QWidget *makeMirror(QWidget *parent) { (void)parent; return nullptr; }

    // Called when an item has started playing, and when one has played to
    // its end (not when stopped or replaced).
    std::function<void()> OnSongStart;
    std::function<void()> OnSongEnd;
};

// The local path of a "file://" URL as the player keeps it: everything after
// the scheme, nothing decoded. Other texts come back unchanged.
QString localPathOfUrl(const QString &url);

} // namespace lirana
