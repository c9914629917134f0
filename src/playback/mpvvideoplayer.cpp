#include "playback/mpvvideoplayer.h"

#include "app/errors.h"

#include <QOpenGLContext>
#include <mpv/client.h>
#include <mpv/render_gl.h>
#include <vector>

namespace lirana {

namespace {

void *procAddress(void *, const char *name)
{
    QOpenGLContext *gl = QOpenGLContext::currentContext();
    return gl ? reinterpret_cast<void *>(gl->getProcAddress(QByteArray(name))) : nullptr;
}

[[noreturn]] void fail(const char *what, int code)
{
    throw Error(QStringLiteral("%1: %2").arg(QLatin1String(what), QLatin1String(mpv_error_string(code))));
}

void check(const char *what, int code)
{
    if (code < 0)
        fail(what, code);
}

} // namespace

QString localPathOfUrl(const QString &url)
{
    static const QString scheme = QStringLiteral("file://");
    return url.startsWith(scheme, Qt::CaseInsensitive) ? url.mid(scheme.size()) : url;
}

MpvVideoPlayer::MpvVideoPlayer(QWidget *parent) : QOpenGLWidget(parent)
{
    mpv_ = mpv_create();
    if (!mpv_)
        throw Error(QStringLiteral("No se pudo crear el reproductor de video"));
    // The player shows video only: no on-screen controls, keys or messages
    // of its own, and nothing starts until play is asked for.
    const std::pair<const char *, const char *> options[] = {
        {"vo", "libmpv"},        {"hwdec", "no"},        {"idle", "yes"},
        {"keep-open", "no"},     {"loop-file", "no"},    {"pause", "yes"},
        {"volume", "100"},       {"mute", "no"},         {"speed", "1"},
        {"keepaspect", "yes"},   {"osc", "no"},          {"osd-level", "0"},
        {"input-default-bindings", "no"}, {"input-vo-keyboard", "no"},
        {"terminal", "no"},      {"config", "no"},       {"audio-display", "no"},
    };
    for (const auto &[name, value] : options)
        mpv_set_option_string(mpv_, name, value);
    if (int rc = mpv_initialize(mpv_); rc < 0) {
        mpv_terminate_destroy(mpv_);
        mpv_ = nullptr;
        fail("mpv", rc);
    }
    mpv_set_wakeup_callback(
        mpv_, [](void *self) {
            QMetaObject::invokeMethod(static_cast<MpvVideoPlayer *>(self), "drainEvents",
                                      Qt::QueuedConnection);
        },
        this);
}

MpvVideoPlayer::~MpvVideoPlayer()
{
    if (render_) {
        makeCurrent();
        freeRenderContext();
        doneCurrent();
    }
    if (mpv_) {
        mpv_set_wakeup_callback(mpv_, nullptr, nullptr);
        mpv_terminate_destroy(mpv_);
    }
}

void MpvVideoPlayer::initializeGL()
{
    mpv_opengl_init_params gl{&procAddress, nullptr};
    int advanced = 0; // synchronous property reads from the UI thread would deadlock
    mpv_render_param params[] = {
        {MPV_RENDER_PARAM_API_TYPE, const_cast<char *>(MPV_RENDER_API_TYPE_OPENGL)},
        {MPV_RENDER_PARAM_OPENGL_INIT_PARAMS, &gl},
        {MPV_RENDER_PARAM_ADVANCED_CONTROL, &advanced},
        {MPV_RENDER_PARAM_INVALID, nullptr},
    };
    check("mpv render", mpv_render_context_create(&render_, mpv_, params));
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

void MpvVideoPlayer::drainEvents()
{
    while (mpv_) {
        mpv_event *e = mpv_wait_event(mpv_, 0);
        if (e->event_id == MPV_EVENT_NONE)
            break;
    }
}

void MpvVideoPlayer::command(std::initializer_list<const char *> args)
{
    std::vector<const char *> argv(args);
    argv.push_back(nullptr);
    check(argv.front(), mpv_command(mpv_, argv.data()));
}

void MpvVideoPlayer::setFlag(const char *name, bool on)
{
    int flag = on ? 1 : 0;
    check(name, mpv_set_property(mpv_, name, MPV_FORMAT_FLAG, &flag));
}

void MpvVideoPlayer::setUrl(const QString &url)
{
    // mpv gets the plain local path, so names with "%", "#", spaces or
    // accents are taken as they are.
    const QByteArray target = localPathOfUrl(url).toUtf8();
    setFlag("pause", true);
    if (target.isEmpty())
        command({"stop"});
    else
        command({"loadfile", target.constData(), "replace"});
    url_ = localPathOfUrl(url);
}

void MpvVideoPlayer::play()
{
    // A finished item has been unloaded; play starts it again from the top.
    int idle = 0;
    mpv_get_property(mpv_, "idle-active", MPV_FORMAT_FLAG, &idle);
    if (idle && !url_.isEmpty()) {
        const QByteArray target = url_.toUtf8();
        command({"loadfile", target.constData(), "replace"});
    }
    setFlag("pause", false);
}

void MpvVideoPlayer::pause() { setFlag("pause", true); }

void MpvVideoPlayer::stop()
{
    // Stopped means back at the start, ready for play.
    setFlag("pause", true);
    command({"stop"});
}

double MpvVideoPlayer::position() const
{
    double pos = -1;
    if (mpv_get_property(mpv_, "time-pos", MPV_FORMAT_DOUBLE, &pos) < 0)
        return -1;
    return pos;
}

} // namespace lirana
