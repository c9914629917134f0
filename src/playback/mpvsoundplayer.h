#pragma once
// The cue player: a second libmpv core, sound only, with no window. Cues
// play over the video's own sound, one at a time.

#include "playback/soundplayer.h"

#include <QObject>
#include <QString>
#include <memory>

namespace lirana {

class MpvCore;

class MpvSoundPlayer : public QObject, public SoundPlayer {
    Q_OBJECT
public:
    // audioOutput: an mpv "ao" value; empty lets mpv choose the device.
    explicit MpvSoundPlayer(const QString &audioOutput = QString());
    ~MpvSoundPlayer() override;
    MpvSoundPlayer(const MpvSoundPlayer &) = delete;
    MpvSoundPlayer &operator=(const MpvSoundPlayer &) = delete;

    // Throws lirana::Error when the file is missing or mpv refuses to load
    // it; a file mpv cannot decode fails later, silently.
    void playFile(const QString &path) override;

    // What the core is doing now, for checks from outside.
    QString currentPath() const;  // empty when idle
    bool idle() const;
    double position() const;      // seconds; negative when nothing plays

signals:
    // A cue left the player: played to its end, or stopped or failed.
    void ended(bool playedToEnd);

private:
    std::unique_ptr<MpvCore> core_;
};

} // namespace lirana
