// The anchor for start-up and song-change benchmarks: the least a Qt
// program needs to show libmpv's video in a window through the render API.
// Usage: bench_barempv FILE...   ("s" plays the next file, "q" quits)
// LIRANA_BENCH_LOG marks "cover" (first paint), "load" (a file is handed to
// mpv) and "frame" (its first frame painted), as the program does.
// BARE_AO sets mpv's audio output. BARE_VIDEO=sw draws through libmpv's
// software render API into a plain widget instead of OpenGL.

#include "core/benchtrace.h"

#include <QApplication>
#include <QKeyEvent>
#include <QOpenGLContext>
#include <QOpenGLWidget>
#include <QPainter>
#include <clocale>
#include <functional>
#include <cstdlib>
#include <mpv/client.h>
#include <mpv/render.h>
#include <mpv/render_gl.h>
#include <memory>

namespace {

// Looks the name up in whichever OpenGL context is current on the calling thread, so without one
// every lookup gives null.
void *procAddress(void *, const char *name)
{
    QOpenGLContext *gl = QOpenGLContext::currentContext();
    return gl ? reinterpret_cast<void *>(gl->getProcAddress(QByteArray(name))) : nullptr;
}

// The core and the marks, shared by both ways of drawing.
class Core {
public:
    // The options go in before mpv_initialize because "vo" must be settled by then: "libmpv" sends
    // the video to the render context instead of a window of mpv's own. The view must outlive this
    // object's callbacks, since they are queued to it.
    Core(QWidget *view, QStringList files) : view_(view), files_(std::move(files))
    {
        mpv_ = mpv_create();
        mpv_set_option_string(mpv_, "vo", "libmpv");
        const QByteArray ao = qgetenv("BARE_AO");
        if (!ao.isEmpty())
            mpv_set_option_string(mpv_, "ao", ao.constData());
        mpv_initialize(mpv_);
        // mpv calls this from a thread of its own, where its API must not be called, so the work
        // is queued to the view's thread.
        mpv_set_wakeup_callback(
            mpv_, [](void *self) {
                auto *c = static_cast<Core *>(self);
                QMetaObject::invokeMethod(c->view_, [c] { c->drain(); }, Qt::QueuedConnection);
            },
            this);
    }
    // The render context must already be freed here. Both widgets do that in their destructor
    // bodies, which run before their core_ member is destroyed.
    ~Core() { mpv_terminate_destroy(mpv_); }

    // onFrame must be set before the event loop delivers the first queued frameReady, because
    // calling an empty std::function throws.
    void watch(mpv_render_context *render)
    {
        render_ = render;
        mpv_render_context_set_update_callback(
            render_, [](void *self) {
                auto *c = static_cast<Core *>(self);
                QMetaObject::invokeMethod(c->view_, [c] { c->frameReady(); }, Qt::QueuedConnection);
            },
            this);
    }
    // The widgets call this at the end of each paint. "frame" needs both flags: drain sets
    // awaiting_ once the file is loaded, frameReady sets newFrame_. A paint without a new frame,
    // such as one after a resize, marks nothing.
    void painted()
    {
        if (!painted_) {
            painted_ = true;
            lirana::benchMark("cover");
        }
        if (newFrame_ && awaiting_) {
            awaiting_ = false;
            lirana::benchMark("frame");
        }
        // Cleared even when nothing was awaited, so a frame of the old file painted before the
        // load cannot count for the next one.
        newFrame_ = false;
    }
    void key(QKeyEvent *e)
    {
        if (e->text() == QLatin1String("q"))
            view_->close();
        if (e->text() != QLatin1String("s") || files_.isEmpty())
            return;
        // Taking the file off the list means each plays once; after the last, "s" does nothing.
        // The byte array must stay alive while cmd points into it.
        const QByteArray file = files_.takeFirst().toLocal8Bit();
        const char *cmd[] = {"loadfile", file.constData(), "replace", nullptr};
        mpv_command(mpv_, cmd);
        // Pressing "s" again before the previous file's first frame is painted drops that file's
        // "frame" mark.
        awaiting_ = false;
        lirana::benchMark("load");
    }

    mpv_handle *mpv_ = nullptr;
    mpv_render_context *render_ = nullptr;
    std::function<void()> onFrame;  // a new frame to draw

private:
    void drain()
    {
        // One wakeup may stand for several events, so the queue is emptied; the timeout of 0 keeps
        // the window's thread from blocking.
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
            // A new file's first frame, not the last one drawn again.
            mpv_render_frame_info info{};
            mpv_render_param param{MPV_RENDER_PARAM_NEXT_FRAME_INFO, &info};
            // If the frame's details can't be read, it counts as new. A frame flagged both present
            // and redraw is still painted but leaves newFrame_ alone.
            if (mpv_render_context_get_info(render_, param) < 0
                || ((info.flags & MPV_RENDER_FRAME_INFO_PRESENT) && !(info.flags & MPV_RENDER_FRAME_INFO_REDRAW)))
                newFrame_ = true;
            onFrame();
        }
    }

    QWidget *view_;
    QStringList files_;
    bool painted_ = false, newFrame_ = false, awaiting_ = false;
};

class BareGl : public QOpenGLWidget {
public:
    explicit BareGl(QStringList files) : core_(this, std::move(files))
    {
        core_.onFrame = [this] { update(); };
    }
    // Freeing an OpenGL render context needs its GL context current. render_ is still null if the
    // widget was never shown, as only initializeGL creates it.
    ~BareGl() override
    {
        makeCurrent();
        if (core_.render_)
            mpv_render_context_free(core_.render_);
        doneCurrent();
    }

protected:
    // The render context is created here, not in the constructor, because Qt has the widget's GL
    // context current by now and procAddress depends on that.
    void initializeGL() override
    {
        mpv_opengl_init_params gl{&procAddress, nullptr};
        mpv_render_param params[] = {
            {MPV_RENDER_PARAM_API_TYPE, const_cast<char *>(MPV_RENDER_API_TYPE_OPENGL)},
            {MPV_RENDER_PARAM_OPENGL_INIT_PARAMS, &gl},
            {MPV_RENDER_PARAM_INVALID, nullptr},
        };
        mpv_render_context *render = nullptr;
        if (mpv_render_context_create(&render, core_.mpv_, params) < 0)
            std::abort();
        core_.watch(render);
    }
    void paintGL() override
    {
        // QOpenGLWidget draws into a framebuffer object of its own, so mpv is given that id rather
        // than 0. The last 0 leaves the internal format unspecified.
        mpv_opengl_fbo fbo{static_cast<int>(defaultFramebufferObject()), width(), height(), 0};
        int flip = 1;
        mpv_render_param params[] = {
            {MPV_RENDER_PARAM_OPENGL_FBO, &fbo},
            {MPV_RENDER_PARAM_FLIP_Y, &flip},
            {MPV_RENDER_PARAM_INVALID, nullptr},
        };
        mpv_render_context_render(core_.render_, params);
        core_.painted();
    }
    void keyPressEvent(QKeyEvent *e) override { core_.key(e); }

private:
    Core core_;
};

// Each new frame is scaled by the CPU into an image the paint then copies.
class BareSw : public QWidget {
public:
    // Software rendering needs no GL context, so the render context exists from construction on
    // and the destructor can free it unchecked.
    explicit BareSw(QStringList files) : core_(this, std::move(files))
    {
        mpv_render_param params[] = {
            {MPV_RENDER_PARAM_API_TYPE, const_cast<char *>(MPV_RENDER_API_TYPE_SW)},
            {MPV_RENDER_PARAM_INVALID, nullptr},
        };
        mpv_render_context *context = nullptr;
        if (mpv_render_context_create(&context, core_.mpv_, params) < 0)
            std::abort();
        core_.watch(context);
        // The picture is rendered once per mpv frame, here; a repaint for any other reason only
        // copies image_ again.
        core_.onFrame = [this] {
            render();
            update();
        };
    }
    ~BareSw() override { mpv_render_context_free(core_.render_); }

protected:
    void resizeEvent(QResizeEvent *) override
    {
        // A new QImage holds undefined pixels, hence the black fill. Rendering at once brings the
        // current picture back at the new size without waiting for the next frame.
        image_ = QImage(size(), QImage::Format_RGB32);
        image_.fill(Qt::black);
        render();
    }
    void paintEvent(QPaintEvent *) override
    {
        QPainter(this).drawImage(0, 0, image_);
        core_.painted();
    }
    void keyPressEvent(QKeyEvent *e) override { core_.key(e); }

private:
    void render()
    {
        int size[2] = {image_.width(), image_.height()};
        // Bytes per row, not pixels: at 860 pixels wide and 4 bytes each, 3440. "bgr0" is how
        // Format_RGB32 lies in memory on a little-endian machine, so no conversion is needed.
        size_t stride = image_.bytesPerLine();
        mpv_render_param params[] = {
            {MPV_RENDER_PARAM_SW_SIZE, size},
            {MPV_RENDER_PARAM_SW_FORMAT, const_cast<char *>("bgr0")},
            {MPV_RENDER_PARAM_SW_STRIDE, &stride},
            {MPV_RENDER_PARAM_SW_POINTER, image_.bits()},
            {MPV_RENDER_PARAM_INVALID, nullptr},
        };
        mpv_render_context_render(core_.render_, params);
    }

    Core core_;
    QImage image_;
};

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // Must follow QApplication, which takes the locale from the environment on Unix, and precede
    // the widgets: mpv_create refuses to run unless LC_NUMERIC is "C".
    std::setlocale(LC_NUMERIC, "C");
    const QStringList files = app.arguments().mid(1);
    // Declared after app, so the widget and its player are destroyed while the application object
    // still exists.
    std::unique_ptr<QWidget> w;
    // Only the exact value "sw" picks software drawing; unset or anything else means OpenGL.
    const bool software = qgetenv("BARE_VIDEO") == "sw";
    lirana::benchMark(software ? "path-sw" : "path-gl");
    if (software)
        w = std::make_unique<BareSw>(files);
    else
        w = std::make_unique<BareGl>(files);
    w->setWindowTitle(QStringLiteral("Fandel"));
    w->resize(860, 600);
    w->show();
    return app.exec();
}
