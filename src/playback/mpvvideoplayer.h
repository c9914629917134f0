#pragma once
// libmpv as the window's video player. The video is drawn by a child view
// (OpenGL or software, see mpvvideopath.h) so the window's own panels can
// lie above it. What the window shows of the player's state (paused, idle,
// position) comes from mpv's own observed properties.

#include "playback/mpvvideopath.h"
#include "playback/videoplayer.h"

#include <QByteArrayList>
#include <QImage>
#include <QList>
#include <QPointer>
#include <QWidget>
#include <memory>

struct mpv_event;

namespace lirana {

class AudioFilters;
class MpvCore;
class MpvView;

class MpvVideoPlayer : public QWidget, public VideoPlayer {
    Q_OBJECT
public:
    // Throws lirana::Error when mpv cannot start or no video path works.
    explicit MpvVideoPlayer(VideoPath path, QWidget *parent = nullptr);
    ~MpvVideoPlayer() override;

    QWidget *widget() override { return this; }
    void setUrl(const QString &url) override;
    QString url() const override { return url_; }
    void play() override;
    void pause() override;
    void stop() override;
    bool paused() const override { return paused_; }
    bool hasSong() const override { return !idle_; }
    void setKeyShift(int semitones) override;
    int keyShift() const override;
    void setLoudnessNormalisation(bool on) override;
    void setTempo(int percent) override;
    int tempo() const override;
    void setVoice(int voice) override;
    int voice() const override;
    int soundTracks() const override;
    void setAudioDelay(int ms) override;
    void setSilenceTrim(bool on) override;
    // mpv's own volume and mute: they belong to the core, not to an item,
    // so they hold across loads, stops and the CD+G options.
    void setVolume(int percent) override;
    int volume() const override { return volume_; }
    void setMuted(bool muted) override;
    bool muted() const override { return muted_; }
    QWidget *makeMirror(QWidget *parent) override;

    double position() const override { return position_; }
    double duration() const override { return duration_; }
    // The path in use: OpenGL falls back to software when mpv refuses it.
    VideoPath path() const { return path_; }
    // What the video area shows now.
    QImage frame() const;
    // The core, for units that add to the player (audio filters); it lives
    // as long as the player.
    MpvCore &core() const { return *core_; }

signals:
    // No way to show video is left; the sound still plays.
    void videoUnavailable(const QString &reason);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void onEvent(const mpv_event &e);
    void makeView(VideoPath path);
    void load(const QString &path);
    void startInOwnKey();
    // A CD+G song's picture options (crisp scaling), or a video's.
    void setCdgOptions(bool cdg);
    void benchDrops();
    // The sound has fallen silent for good: the song ends here.
    void endAtSilence();

    std::unique_ptr<MpvCore> core_;
    std::unique_ptr<AudioFilters> audio_;  // works on core_, so goes before it
    MpvView *view_ = nullptr;  // a child widget; deleted before the core
    // The mirrors made of the view's picture, wherever they went; each
    // goes with its window or with the player, whichever goes first.
    QList<QPointer<QWidget>> mirrors_;
    VideoPath path_;
    QString url_;
    bool paused_ = true;
    bool idle_ = true;
    bool videoShown_ = false;
    bool fileLoaded_ = false;
    bool endedBySilence_ = false;  // the file now stopping ended in silence
    int volume_ = 100;
    bool muted_ = false;
    double position_ = -1;
    double duration_ = -1;
    bool awaitingFrame_ = false;  // a file has loaded and shows no frame yet
    bool cdgOptions_ = false;
    QByteArrayList videoOptions_;  // as mpv starts, in the order of kCdgOptions
};

} // namespace lirana
