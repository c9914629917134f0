// The anchor for start-up and song-change benchmarks: the least a Qt
// program needs to show libmpv's video in a window through the render API.
// Usage: bench_barempv FILE...   ("s" plays the next file, "q" quits)
// LIRANA_BENCH_LOG marks "cover" (first paint), "load" (a file is handed to
// mpv) and "frame" (its first frame painted), as the program does.
// BARE_AO sets mpv's audio output.

#include "app/benchtrace.h"

#include <QApplication>
#include <QKeyEvent>
#include <QOpenGLContext>
#include <QOpenGLWidget>
#include <QPainter>
#include <clocale>
#include <cstdlib>
#include <mpv/client.h>
#include <mpv/render.h>
#include <mpv/render_gl.h>

namespace {

void *procAddress(void *, const char *name)
{
    QOpenGLContext *gl = QOpenGLContext::currentContext();
    return gl ? reinterpret_cast<void *>(gl->getProcAddress(QByteArray(name))) : nullptr;
}

class Bare : public QOpenGLWidget {
public:
    explicit Bare(QStringList files) : files_(std::move(files))
    {
        mpv_ = mpv_create();
        mpv_set_option_string(mpv_, "vo", "libmpv");
        const QByteArray ao = qgetenv("BARE_AO");
        if (!ao.isEmpty())
            mpv_set_option_string(mpv_, "ao", ao.constData());
        mpv_initialize(mpv_);
        mpv_set_wakeup_callback(
            mpv_, [](void *self) {
                QMetaObject::invokeMethod(static_cast<Bare *>(self), [s = static_cast<Bare *>(self)] { s->drain(); },
                                          Qt::QueuedConnection);
            },
            this);
    }
    ~Bare() override
    {
        makeCurrent();
        if (render_)
            mpv_render_context_free(render_);
        doneCurrent();
        mpv_terminate_destroy(mpv_);
    }

protected:
    void initializeGL() override
    {
        mpv_opengl_init_params gl{&procAddress, nullptr};
        mpv_render_param params[] = {
            {MPV_RENDER_PARAM_API_TYPE, const_cast<char *>(MPV_RENDER_API_TYPE_OPENGL)},
            {MPV_RENDER_PARAM_OPENGL_INIT_PARAMS, &gl},
            {MPV_RENDER_PARAM_INVALID, nullptr},
        };
        if (mpv_render_context_create(&render_, mpv_, params) < 0)
            std::abort();
        mpv_render_context_set_update_callback(
            render_, [](void *self) {
                QMetaObject::invokeMethod(static_cast<Bare *>(self), [s = static_cast<Bare *>(self)] { s->frameReady(); },
                                          Qt::QueuedConnection);
            },
            this);
    }
    void paintGL() override
    {
        if (!painted_) {
            painted_ = true;
            lirana::benchMark("cover");
        }
        mpv_opengl_fbo fbo{static_cast<int>(defaultFramebufferObject()), width(), height(), 0};
        int flip = 1;
        mpv_render_param params[] = {
            {MPV_RENDER_PARAM_OPENGL_FBO, &fbo},
            {MPV_RENDER_PARAM_FLIP_Y, &flip},
            {MPV_RENDER_PARAM_INVALID, nullptr},
        };
        mpv_render_context_render(render_, params);
        if (newFrame_ && awaiting_) {
            awaiting_ = false;
            lirana::benchMark("frame");
        }
        newFrame_ = false;
    }
    void keyPressEvent(QKeyEvent *e) override
    {
        if (e->text() == QLatin1String("q"))
            close();
        if (e->text() != QLatin1String("s") || files_.isEmpty())
            return;
        const QByteArray file = files_.takeFirst().toLocal8Bit();
        const char *cmd[] = {"loadfile", file.constData(), "replace", nullptr};
        mpv_command(mpv_, cmd);
        awaiting_ = false;
        lirana::benchMark("load");
    }

private:
    void drain()
    {
        while (const mpv_event *e = mpv_wait_event(mpv_, 0)) {
            if (e->event_id == MPV_EVENT_NONE)
                break;
            if (e->event_id == MPV_EVENT_FILE_LOADED)
                awaiting_ = true;
        }
    }
    void frameReady()
    {
        if (render_ && (mpv_render_context_update(render_) & MPV_RENDER_UPDATE_FRAME)) {
            newFrame_ = true;
            update();
        }
    }

    QStringList files_;
    mpv_handle *mpv_ = nullptr;
    mpv_render_context *render_ = nullptr;
    bool painted_ = false, newFrame_ = false, awaiting_ = false;
};

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    Bare w(app.arguments().mid(1));
    w.setWindowTitle(QStringLiteral("Fandel"));
    w.resize(860, 600);
    w.show();
    return app.exec();
}
