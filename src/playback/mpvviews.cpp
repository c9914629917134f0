#include "playback/mpvviews.h"

#include "app/errors.h"
#include "playback/hwdec.h"
#include "playback/mpvcore.h"

#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QPainter>
#include <cstdlib>
#include <mpv/client.h>
#include <mpv/render.h>
#include <mpv/render_gl.h>

namespace lirana {

namespace {

void *procAddress(void *, const char *name)
{
    QOpenGLContext *gl = QOpenGLContext::currentContext();
    return gl ? reinterpret_cast<void *>(gl->getProcAddress(QByteArray(name))) : nullptr;
}

// mpv's update callback comes from its own thread: only queue the check.
template <typename View>
void queueFrameReady(mpv_render_context *render, View *view)
{
    mpv_render_context_set_update_callback(
        render, [](void *self) {
            QMetaObject::invokeMethod(static_cast<View *>(self), "frameReady", Qt::QueuedConnection);
        },
        view);
}

// Whether the frame mpv has just announced is one the video has not shown
// yet, rather than the last one drawn again (after a pause, a reset, a new
// file's set-up). Valid between mpv_render_context_update and the render.
bool nextFrameIsNew(mpv_render_context *render)
{
    mpv_render_frame_info info{};
    mpv_render_param param{MPV_RENDER_PARAM_NEXT_FRAME_INFO, &info};
    if (mpv_render_context_get_info(render, param) < 0)
        return true;
    return (info.flags & MPV_RENDER_FRAME_INFO_PRESENT) && !(info.flags & MPV_RENDER_FRAME_INFO_REDRAW);
}

void freeRender(mpv_render_context *&render)
{
    if (!render)
        return;
    mpv_render_context_set_update_callback(render, nullptr, nullptr);
    mpv_render_context_free(render);
    render = nullptr;
}

// QImage::Format_RGB32 holds 0xffRRGGBB words: these bytes in memory.
constexpr const char *kSwFormat = Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? "bgr0" : "0rgb";
constexpr size_t kRowAlignment = 64;

} // namespace

// ---- OpenGL

MpvGlView::MpvGlView(mpv_handle *mpv, QWidget *parent) : QOpenGLWidget(parent), mpv_(mpv) {}

MpvGlView::~MpvGlView()
{
    // QOpenGLWidget's destructor frees the GL context after this object is
    // gone; the handler below must not run on what is left of it.
    if (QOpenGLContext *gl = context())
        disconnect(gl, &QOpenGLContext::aboutToBeDestroyed, this, nullptr);
    // The render context goes with its GL context current.
    if (render_) {
        makeCurrent();
        freeRenderContext();
        doneCurrent();
    }
}

void MpvGlView::initializeGL()
{
    mpv_opengl_init_params gl{&procAddress, nullptr};
    int advanced = 0; // synchronous calls from the UI thread would deadlock
    // Hardware-decoded frames reach OpenGL through an interop that needs the display.
    void *x11 = x11DisplayForInterop();
    mpv_render_param params[] = {
        {MPV_RENDER_PARAM_API_TYPE, const_cast<char *>(MPV_RENDER_API_TYPE_OPENGL)},
        {MPV_RENDER_PARAM_OPENGL_INIT_PARAMS, &gl},
        {MPV_RENDER_PARAM_ADVANCED_CONTROL, &advanced},
        {x11 ? MPV_RENDER_PARAM_X11_DISPLAY : MPV_RENDER_PARAM_INVALID, x11},
        {MPV_RENDER_PARAM_INVALID, nullptr},
    };
    if (int rc = mpv_render_context_create(&render_, mpv_, params); rc < 0) {
        render_ = nullptr;
        // Inside Qt's callback: report through the queue, never by throwing.
        const QString reason = QStringLiteral("OpenGL: %1").arg(MpvCore::errorText(rc));
        QMetaObject::invokeMethod(
            this, [this, reason] {
                if (onFailure)
                    onFailure(reason);
            },
            Qt::QueuedConnection);
        return;
    }
    queueFrameReady(render_, this);
    // A widget moved to another window gets a new context; the old one must
    // not outlive its render context.
    connect(context(), &QOpenGLContext::aboutToBeDestroyed, this, [this] {
        makeCurrent();
        freeRenderContext();
        doneCurrent();
    });
}

void MpvGlView::freeRenderContext() { freeRender(render_); }

void MpvGlView::paintGL()
{
    if (render_)
        renderFrame();
    // mpv waits for each frame to be rendered, so frames are rendered even
    // while black is shown; black then covers them.
    if (!render_ || blank_) {
        QOpenGLFunctions *f = context()->functions();
        f->glClearColor(0, 0, 0, 1);
        f->glClear(GL_COLOR_BUFFER_BIT);
        return;
    }
    if (newFrame_) {
        newFrame_ = false;
        if (onFrameShown)
            onFrameShown();
    }
}

void MpvGlView::renderFrame()
{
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

void MpvGlView::frameReady()
{
    if (render_ && (mpv_render_context_update(render_) & MPV_RENDER_UPDATE_FRAME)) {
        newFrame_ = newFrame_ || nextFrameIsNew(render_);
        if (blank_ && endsBlank())
            blank_ = false;
        update();
    }
}

void MpvGlView::setBlank(bool blank)
{
    if (blank == blank_)
        return;
    blank_ = blank;
    // Unblanked, the frame mpv holds reaches the screen for the first time.
    newFrame_ = !blank_;
    update();
}

// ---- software

MpvSwView::MpvSwView(mpv_handle *mpv, QWidget *parent) : QWidget(parent), pixels_(nullptr, &std::free)
{
    // Every pixel is painted each time: no background fill first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    mpv_render_param params[] = {
        {MPV_RENDER_PARAM_API_TYPE, const_cast<char *>(MPV_RENDER_API_TYPE_SW)},
        {MPV_RENDER_PARAM_INVALID, nullptr},
    };
    if (int rc = mpv_render_context_create(&render_, mpv, params); rc < 0) {
        render_ = nullptr;
        MpvCore::fail("mpv render", rc);
    }
    queueFrameReady(render_, this);
    allocate();
}

MpvSwView::~MpvSwView() { freeRender(render_); }

void MpvSwView::allocate()
{
    const qreal dpr = devicePixelRatioF();
    const int w = std::max(1, int(width() * dpr));
    const int h = std::max(1, int(height() * dpr));
    if (image_.width() == w && image_.height() == h)
        return;
    stride_ = (size_t(w) * 4 + kRowAlignment - 1) / kRowAlignment * kRowAlignment;
    image_ = QImage();
    pixels_.reset(static_cast<uchar *>(std::aligned_alloc(kRowAlignment, stride_ * size_t(h))));
    if (!pixels_)
        throw Error(QStringLiteral("Sin memoria para el video"));
    image_ = QImage(pixels_.get(), w, h, qsizetype(stride_), QImage::Format_RGB32);
    image_.setDevicePixelRatio(dpr);
    render();
}

void MpvSwView::render()
{
    int size[2] = {image_.width(), image_.height()};
    size_t stride = stride_;
    mpv_render_param params[] = {
        {MPV_RENDER_PARAM_SW_SIZE, size},
        {MPV_RENDER_PARAM_SW_FORMAT, const_cast<char *>(kSwFormat)},
        {MPV_RENDER_PARAM_SW_STRIDE, &stride},
        {MPV_RENDER_PARAM_SW_POINTER, pixels_.get()},
        {MPV_RENDER_PARAM_INVALID, nullptr},
    };
    if (mpv_render_context_render(render_, params) < 0)
        image_.fill(Qt::black);
}

void MpvSwView::frameReady()
{
    // Scaled once per new frame here; paintEvent only blits the result, so a
    // panel repainted above the video costs no scaling. mpv waits for each
    // frame to be rendered, so it is rendered even while black is shown.
    if (mpv_render_context_update(render_) & MPV_RENDER_UPDATE_FRAME) {
        newFrame_ = newFrame_ || nextFrameIsNew(render_);
        render();
        if (blank_ && endsBlank())
            blank_ = false;
        if (!blank_)
            present();
    }
}

void MpvSwView::present()
{
    // Under the cover no paint comes: the frame is as shown as it can be.
    if (visibleRegion().isEmpty())
        frameShown();
    else
        update();
}

void MpvSwView::frameShown()
{
    if (newFrame_) {
        newFrame_ = false;
        if (onFrameShown)
            onFrameShown();
    }
}

void MpvSwView::setBlank(bool blank)
{
    if (blank == blank_)
        return;
    blank_ = blank;
    if (blank_)
        update();
    else
        present();
}

void MpvSwView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    if (blank_) {
        p.fillRect(rect(), Qt::black);
        return;
    }
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.drawImage(0, 0, image_);
    frameShown();
}

void MpvSwView::resizeEvent(QResizeEvent *)
{
    try {
        allocate();
    } catch (...) {
        // Out of memory for the picture: the old one stays, scaled by paint.
    }
}

} // namespace lirana
