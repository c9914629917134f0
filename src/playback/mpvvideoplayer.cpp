#include "playback/mpvvideoplayer.h"

#include "app/errors.h"
#include "playback/audiofilters.h"
#include "playback/hwdec.h"
#include "playback/mpvcore.h"

#include <QOpenGLContext>
#include <mpv/client.h>
#include <mpv/render_gl.h>

namespace lirana {

namespace {

void *procAddress(void *, const char *name)
{
    QOpenGLContext *gl = QOpenGLContext::currentContext();
    return gl ? reinterpret_cast<void *>(gl->getProcAddress(QByteArray(name))) : nullptr;
}

} // namespace

QString localPathOfUrl(const QString &url)
{
    static const QString scheme = QStringLiteral("file://");
    return url.startsWith(scheme, Qt::CaseInsensitive) ? url.mid(scheme.size()) : url;
}

MpvVideoPlayer::MpvVideoPlayer(QWidget *parent) : QOpenGLWidget(parent)
{
    // The player shows video only: no on-screen controls, keys or messages
    // of its own, and nothing starts until play is asked for.
    core_ = std::make_unique<MpvCore>(
        std::initializer_list<MpvCore::Option>{
            {"vo", "libmpv"},        {"hwdec", kHardwareDecoding}, {"idle", "yes"},
            {"keep-open", "no"},     {"loop-file", "no"},    {"pause", "yes"},
            {"volume", "100"},       {"mute", "no"},         {"speed", "1"},
            {"keepaspect", "yes"},   {"osc", "no"},          {"osd-level", "0"},
            {"input-default-bindings", "no"}, {"input-vo-keyboard", "no"},
            {"terminal", "no"},      {"config", "no"},       {"audio-display", "no"},
        },
        this);
    audio_ = std::make_unique<AudioFilters>(*core_);
}

MpvVideoPlayer::~MpvVideoPlayer()
{
    // The render context goes first, with its GL context current; the core after it.
    if (render_) {
        makeCurrent();
        freeRenderContext();
        doneCurrent();
    }
}

void MpvVideoPlayer::initializeGL()
{
    mpv_opengl_init_params gl{&procAddress, nullptr};
    int advanced = 0; // synchronous property reads from the UI thread would deadlock
    // Hardware-decoded frames reach OpenGL through an interop that needs the display.
    void *x11 = x11DisplayForInterop();
    mpv_render_param params[] = {
        {MPV_RENDER_PARAM_API_TYPE, const_cast<char *>(MPV_RENDER_API_TYPE_OPENGL)},
        {MPV_RENDER_PARAM_OPENGL_INIT_PARAMS, &gl},
        {MPV_RENDER_PARAM_ADVANCED_CONTROL, &advanced},
        {x11 ? MPV_RENDER_PARAM_X11_DISPLAY : MPV_RENDER_PARAM_INVALID, x11},
        {MPV_RENDER_PARAM_INVALID, nullptr},
    };
    if (int rc = mpv_render_context_create(&render_, core_->handle(), params); rc < 0)
        MpvCore::fail("mpv render", rc);
    mpv_render_context_set_update_callback(
        render_, [](void *self) {
            QMetaObject::invokeMethod(static_cast<MpvVideoPlayer *>(self), "frameReady",
                                      Qt::QueuedConnection);
        },
        this);
    // A widget moved to another window gets a new context; the old one must
    // not outlive its render context.
    connect(context(), &QOpenGLContext::aboutToBeDestroyed, this, [this] {
        makeCurrent();
        freeRenderContext();
        doneCurrent();
    });
}

void MpvVideoPlayer::freeRenderContext()
{
    if (!render_)
        return;
    mpv_render_context_set_update_callback(render_, nullptr, nullptr);
    mpv_render_context_free(render_);
    render_ = nullptr;
}

void MpvVideoPlayer::paintGL()
{
    if (!render_)
        return;
    const qreal dpr = devicePixelRatioF();
    mpv_opengl_fbo fbo{static_cast<int>(defaultFramebufferObject()), int(width() * dpr),
                       int(height() * dpr), 0};
    int flip = 1;
    mpv_render_param params[] = {
        {MPV_RENDER_PARAM_OPENGL_FBO, &fbo},
        {MPV_RENDER_PARAM_FLIP_Y, &flip},
        {MPV_RENDER_PARAM_INVALID, nullptr},
    };
    mpv_render_context_render(render_, params);
}

void MpvVideoPlayer::frameReady()
{
    if (render_ && (mpv_render_context_update(render_) & MPV_RENDER_UPDATE_FRAME))
        update();
}

void MpvVideoPlayer::setUrl(const QString &url)
{
    // mpv gets the plain local path, so names with "%", "#", spaces or
    // accents are taken as they are.
    const QByteArray target = localPathOfUrl(url).toUtf8();
    core_->setFlag("pause", true);
    startInOwnKey();
    if (target.isEmpty())
        core_->command({"stop"});
    else
        core_->command({"loadfile", target.constData(), "replace"});
    url_ = localPathOfUrl(url);
}

void MpvVideoPlayer::play()
{
    // A finished item has been unloaded; play starts it again from the top.
    if (core_->flag("idle-active", false) && !url_.isEmpty()) {
        const QByteArray target = url_.toUtf8();
        startInOwnKey();
        core_->command({"loadfile", target.constData(), "replace"});
    }
    core_->setFlag("pause", false);
}

void MpvVideoPlayer::pause() { core_->setFlag("pause", true); }

void MpvVideoPlayer::stop()
{
    // Stopped means back at the start, ready for play.
    core_->setFlag("pause", true);
    core_->command({"stop"});
}

void MpvVideoPlayer::startInOwnKey()
{
    try {
        audio_->newItem();
    } catch (const Error &) {
        // The song plays all the same; keyShift() still tells the key it has.
    }
}

void MpvVideoPlayer::setKeyShift(int semitones) { audio_->setKeyShift(semitones); }
int MpvVideoPlayer::keyShift() const { return audio_->keyShift(); }
void MpvVideoPlayer::setLoudnessNormalisation(bool on) { audio_->setLoudnessNormalisation(on); }

double MpvVideoPlayer::position() const
{
    return core_->number("time-pos", -1);
}

} // namespace lirana
