#pragma once
// libmpv rendered into a QOpenGLWidget, so the window's own panels can lie
// above the video.

#include "playback/videoplayer.h"

#include <QOpenGLWidget>
#include <memory>

struct mpv_render_context;

namespace lirana {

class AudioFilters;
class MpvCore;

class MpvVideoPlayer : public QOpenGLWidget, public VideoPlayer {
    Q_OBJECT
public:
    explicit MpvVideoPlayer(QWidget *parent = nullptr);
    ~MpvVideoPlayer() override;

    QWidget *widget() override { return this; }
    void setUrl(const QString &url) override;
    QString url() const override { return url_; }
    void play() override;
    void pause() override;
    void stop() override;
    void setKeyShift(int semitones) override;
    int keyShift() const override;
    void setLoudnessNormalisation(bool on) override;

    // Playback position in seconds, or a negative value when nothing plays.
    double position() const;
    const MpvCore &core() const { return *core_; }

protected:
    void initializeGL() override;
    void paintGL() override;

private:
    Q_INVOKABLE void frameReady();
    void freeRenderContext();
    void startInOwnKey();

    std::unique_ptr<MpvCore> core_;
    std::unique_ptr<AudioFilters> audio_;
    mpv_render_context *render_ = nullptr;
    QString url_;
};

} // namespace lirana
