#include "playback/mpvviews.h"

#include "core/errors.h"
#include "playback/hwdec.h"
#include "playback/mpvcore.h"
#include "playback/playbackconstants.h"

#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QPainter>
#include <algorithm>
#include <cstdlib>
#include <mutex>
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

// mpv's update callback comes from its own thread: only queue the check to
// the thread that renders.
template <typename Target>
void queueFrameReady(mpv_render_context *render, Target *target)
{
    mpv_render_context_set_update_callback(
        render, [](void *self) {
            auto *t = static_cast<Target *>(self);
            QMetaObject::invokeMethod(t, [t] { t->frameReady(); }, Qt::QueuedConnection);
        },
        target);
}

struct NextFrame {
    // Not the last frame drawn again (after a pause, a reset, a new file's
    // set-up) but one the video has not shown yet.
    bool isNew = true;
    qint64 target = 0;  // when mpv means it to be seen (mpv_get_time_us), 0: now
};

// Valid between mpv_render_context_update and the render.
NextFrame nextFrame(mpv_render_context *render)
{
    mpv_render_frame_info info{};
    mpv_render_param param{MPV_RENDER_PARAM_NEXT_FRAME_INFO, &info};
    if (mpv_render_context_get_info(render, param) < 0)
        return {};
    const bool present = info.flags & MPV_RENDER_FRAME_INFO_PRESENT;
    return {present && !(info.flags & MPV_RENDER_FRAME_INFO_REDRAW), present ? info.target_time : 0};
}

// Milliseconds until a frame's target time; 0 when it is due. Capped, so a
// clock gone wrong cannot hold the video back.
int msUntil(mpv_handle *mpv, qint64 target)
{
    if (target <= 0)
        return 0;
    const qint64 us = target - mpv_get_time_us(mpv);
    return int(std::clamp<qint64>((us + 500) / 1000, 0, playback::kMaxFrameWaitMs));
}

void preciseSingleShot(QTimer &timer)
{
    timer.setSingleShot(true);
    timer.setTimerType(Qt::PreciseTimer);
}

void freeRender(mpv_render_context *&render)
{
    if (!render)
        return;
    mpv_render_context_set_update_callback(render, nullptr, nullptr);
    mpv_render_context_free(render);
    render = nullptr;
}

// Where a picture of this size lies in an area when scaled to fit it, its
// proportions kept: in the middle, black around it.
QRect fittedRect(QSize picture, QSize area)
{
    if (picture.isEmpty() || area.isEmpty())
        return {};
    const QSize fitted = picture.scaled(area, Qt::KeepAspectRatio);
    return QRect(QPoint((area.width() - fitted.width()) / 2, (area.height() - fitted.height()) / 2), fitted);
}

// QImage::Format_RGB32 holds 0xffRRGGBB words: these bytes in memory.
constexpr const char *kSwFormat = Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? "bgr0" : "0rgb";
constexpr size_t kRowAlignment = 64;

} // namespace

// ---- OpenGL

MpvGlView::MpvGlView(mpv_handle *mpv, QWidget *parent) : QOpenGLWidget(parent), mpv_(mpv)
{
    preciseSingleShot(due_);
    // Drawn and sent to the window at once, at the frame's time.
    connect(&due_, &QTimer::timeout, this, qOverload<>(&QWidget::repaint));
    connect(this, &QOpenGLWidget::frameSwapped, this, &MpvGlView::swapped);
}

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

void MpvGlView::freeRenderContext()
{
    native_.reset();
    shared_.reset();
    blitter_.reset();
    freeRender(render_);
}

void MpvGlView::paintGL()
{
    if (render_)
        renderFrame();
    if (shared_)
        emit pictureChanged();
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
    const QSize area(int(width() * dpr), int(height() * dpr));
    // Without a framebuffer blit (OpenGL 2.1 lacking the extension) mpv
    // scales the pixel art itself, with its nearest-neighbour scaler.
    const bool native = pixelArt_.isValid() && QOpenGLFramebufferObject::hasOpenGLFramebufferBlit();
    if (native && (!native_ || native_->size() != pixelArt_))
        native_ = std::make_unique<QOpenGLFramebufferObject>(pixelArt_);
    if (mirrors_ == 0) {
        shared_.reset();
    } else if (!shared_ || shared_->size() != area) {
        shared_ = std::make_unique<QOpenGLFramebufferObject>(area);
        // Mirrors shrink it; read one to one here, linear is exact.
        QOpenGLFunctions *f = context()->functions();
        f->glBindTexture(GL_TEXTURE_2D, shared_->texture());
        f->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        f->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        f->glBindTexture(GL_TEXTURE_2D, 0);
    }
    const GLuint target = shared_ ? shared_->handle() : defaultFramebufferObject();
    const QSize size = native ? pixelArt_ : area;
    mpv_opengl_fbo fbo{static_cast<int>(native ? native_->handle() : target), size.width(), size.height(), 0};
    int flip = 1;
    // Drawn at the frame's time (see frameReady): mpv need not hold this
    // thread until then.
    int noBlock = 0;
    mpv_render_param params[] = {
        {MPV_RENDER_PARAM_OPENGL_FBO, &fbo},
        {MPV_RENDER_PARAM_FLIP_Y, &flip},
        {MPV_RENDER_PARAM_BLOCK_FOR_TARGET_TIME, &noBlock},
        {MPV_RENDER_PARAM_INVALID, nullptr},
    };
    mpv_render_context_render(render_, params);
    rendered_ = true;
    QOpenGLFunctions *f = context()->functions();
    if (native) {
        f->glBindFramebuffer(GL_FRAMEBUFFER, target);
        f->glDisable(GL_SCISSOR_TEST);
        f->glClearColor(0, 0, 0, 1);
        f->glClear(GL_COLOR_BUFFER_BIT);
        QOpenGLFramebufferObject::blitFramebuffer(shared_.get(), fittedRect(pixelArt_, area), native_.get(),
                                                  QRect(QPoint(), pixelArt_), GL_COLOR_BUFFER_BIT, GL_NEAREST);
    }
    f->glBindFramebuffer(GL_FRAMEBUFFER, defaultFramebufferObject());
    if (shared_) {
        if (!blitter_) {
            blitter_ = std::make_unique<QOpenGLTextureBlitter>();
            blitter_->create();
        }
        // mpv leaves its own state behind.
        f->glViewport(0, 0, area.width(), area.height());
        f->glDisable(GL_SCISSOR_TEST);
        f->glDisable(GL_BLEND);
        f->glDisable(GL_DEPTH_TEST);
        f->glActiveTexture(GL_TEXTURE0);
        blitter_->bind();
        blitter_->blit(shared_->texture(), QMatrix4x4(), QOpenGLTextureBlitter::OriginBottomLeft);
        blitter_->release();
        // The mirrors' contexts read the texture next: it must be complete.
        f->glFlush();
    }
}

void MpvGlView::setPixelArt(QSize size)
{
    if (size == pixelArt_)
        return;
    pixelArt_ = size;
    update();
}

QWidget *MpvGlView::makeMirror(QWidget *parent) { return new MpvGlMirror(this, parent); }

void MpvGlView::mirrorsChanged(int delta)
{
    mirrors_ += delta;
    // Drawn again: into the shared picture, or straight onto the widget.
    update();
}

void MpvGlView::frameReady()
{
    if (!render_ || !(mpv_render_context_update(render_) & MPV_RENDER_UPDATE_FRAME))
        return;
    const NextFrame next = nextFrame(render_);
    newFrame_ = newFrame_ || next.isNew;
    if (blank_ && endsBlank())
        blank_ = false;
    due_.start(msUntil(mpv_, next.target));
}

void MpvGlView::swapped()
{
    // Tells mpv when its frame really reached the window, for its timing.
    if (render_ && rendered_) {
        rendered_ = false;
        mpv_render_context_report_swap(render_);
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

// One picture mpv scales into: 64-byte aligned rows, as its scaler wants
// them; the QImage only wraps the memory, so painting copies nothing but the
// blit to the window.
struct SwBuffer {
    std::unique_ptr<uchar, void (*)(void *)> pixels{nullptr, &std::free};
    size_t stride = 0;
    QImage image;

    // False when out of memory; the buffer is then left empty.
    bool fit(QSize size, qreal dpr)
    {
        if (image.size() == size && image.devicePixelRatio() == dpr)
            return true;
        stride = (size_t(size.width()) * 4 + kRowAlignment - 1) / kRowAlignment * kRowAlignment;
        image = QImage();
        pixels.reset(static_cast<uchar *>(std::aligned_alloc(kRowAlignment, stride * size_t(size.height()))));
        if (!pixels)
            return false;
        image = QImage(pixels.get(), size.width(), size.height(), qsizetype(stride), QImage::Format_RGB32);
        image.setDevicePixelRatio(dpr);
        return true;
    }
};

// Three buffers: the one on the screen (front), one rendered and waiting
// for its time (ready), one mpv scales into (back). The render thread owns
// back, the interface thread front; they trade with ready under the lock.
class SwFrames : public QObject {
public:
    SwFrames(mpv_render_context *render, std::function<void()> rendered)
        : render_(render), rendered_(std::move(rendered))
    {
    }

    // Render thread: after mpv's update callback, or forced after a resize.
    void frameReady(bool force = false)
    {
        try {
            QSize size;
            qreal dpr = 1;
            {
                std::lock_guard<std::mutex> lock(mutex_);
                // A frame not yet on the screen is never replaced: the next
                // waits in mpv until it is taken (mpv waits for us).
                if (haveReady_) {
                    deferred_ = true;
                    deferredForce_ = deferredForce_ || force;
                    return;
                }
                force = force || deferredForce_;
                deferred_ = deferredForce_ = false;
                size = size_;
                dpr = dpr_;
            }
            if (!(mpv_render_context_update(render_) & MPV_RENDER_UPDATE_FRAME) && !force)
                return;
            const NextFrame next = nextFrame(render_);
            SwBuffer &b = buffers_[back_];
            if (!b.fit(size, dpr))
                return;  // out of memory: the picture before stays
            int wh[2] = {size.width(), size.height()};
            int noBlock = 0;  // the interface thread keeps the frame's time
            mpv_render_param params[] = {
                {MPV_RENDER_PARAM_SW_SIZE, wh},
                {MPV_RENDER_PARAM_SW_FORMAT, const_cast<char *>(kSwFormat)},
                {MPV_RENDER_PARAM_SW_STRIDE, &b.stride},
                {MPV_RENDER_PARAM_SW_POINTER, b.pixels.get()},
                {MPV_RENDER_PARAM_BLOCK_FOR_TARGET_TIME, &noBlock},
                {MPV_RENDER_PARAM_INVALID, nullptr},
            };
            if (mpv_render_context_render(render_, params) < 0)
                b.image.fill(Qt::black);
            {
                std::lock_guard<std::mutex> lock(mutex_);
                std::swap(back_, ready_);
                readyNew_ = next.isNew;
                readyTarget_ = next.target;
                haveReady_ = true;
            }
            rendered_();
        } catch (...) {
            // Nothing leaves the render thread's event loop; the frame is lost.
        }
    }

    void setSize(QSize size, qreal dpr)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        size_ = size;
        dpr_ = dpr;
    }

    // Interface thread: when the frame waiting is meant to be seen (0: now),
    // or -1 when none waits.
    qint64 readyTarget()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return haveReady_ ? readyTarget_ : -1;
    }

    // Interface thread: the waiting frame becomes the front one. Returns
    // whether there was one; isNew tells whether it is new to the video.
    bool take(bool &isNew)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!haveReady_)
            return false;
        std::swap(front_, ready_);
        isNew = readyNew_;
        haveReady_ = false;
        if (deferred_)
            QMetaObject::invokeMethod(this, [this] { frameReady(); }, Qt::QueuedConnection);
        return true;
    }

    // Interface thread only.
    const QImage &front() const { return buffers_[front_].image; }

private:
    mpv_render_context *render_;
    std::function<void()> rendered_;
    std::mutex mutex_;
    SwBuffer buffers_[3];
    int front_ = 0, ready_ = 1, back_ = 2;
    bool haveReady_ = false, readyNew_ = false;
    bool deferred_ = false, deferredForce_ = false;  // an update came while a frame waited
    qint64 readyTarget_ = 0;
    QSize size_{1, 1};
    qreal dpr_ = 1;
};

MpvSwView::MpvSwView(mpv_handle *mpv, QWidget *parent) : QWidget(parent), mpv_(mpv)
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
    preciseSingleShot(due_);
    connect(&due_, &QTimer::timeout, this, &MpvSwView::takeFrame);
    frames_ = std::make_unique<SwFrames>(render_, [this] {
        QMetaObject::invokeMethod(this, [this] { frameRendered(); }, Qt::QueuedConnection);
    });
    frames_->setSize(QSize(1, 1), devicePixelRatioF());
    frames_->moveToThread(&thread_);
    thread_.setObjectName(QStringLiteral("mpv render"));
    // From here on only the render thread calls the render context.
    queueFrameReady(render_, frames_.get());
    thread_.start();
}

MpvSwView::~MpvSwView()
{
    // The render thread stops before its context goes; its last queued
    // calls to this view die with the view.
    thread_.quit();
    thread_.wait();
    freeRender(render_);
    frames_.reset();
}

void MpvSwView::frameRendered()
{
    const qint64 target = frames_->readyTarget();
    if (target < 0)
        return;
    if (const int ms = msUntil(mpv_, target))
        due_.start(ms);
    else
        takeFrame();
}

void MpvSwView::takeFrame()
{
    bool isNew = false;
    if (!frames_->take(isNew))
        return;
    newFrame_ = newFrame_ || isNew;
    if (blank_ && endsBlank())
        blank_ = false;
    if (!blank_)
        present();
}

void MpvSwView::present()
{
    emit pictureChanged();
    // Under the cover no paint comes: the frame is as shown as it can be.
    // Otherwise it goes to the window now, at its time, not at the next
    // turn of the event loop.
    if (visibleRegion().isEmpty())
        frameShown();
    else
        repaint();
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
    if (blank_) {
        update();
        emit pictureChanged();
    } else {
        present();
    }
}

QWidget *MpvSwView::makeMirror(QWidget *parent) { return new MpvSwMirror(this, parent); }

const QImage *MpvSwView::picture() const
{
    const QImage &image = frames_->front();
    return blank_ || image.isNull() ? nullptr : &image;
}

void MpvSwView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const QImage &image = frames_->front();
    if (blank_ || image.isNull()) {
        p.fillRect(rect(), Qt::black);
        return;
    }
    // Until the frame of the new size comes, the one before is drawn as it is.
    if (image.deviceIndependentSize().toSize() != size())
        p.fillRect(rect(), Qt::black);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.drawImage(0, 0, image);
    frameShown();
}

void MpvSwView::resizeEvent(QResizeEvent *)
{
    const qreal dpr = devicePixelRatioF();
    frames_->setSize(QSize(std::max(1, int(width() * dpr)), std::max(1, int(height() * dpr))), dpr);
    // The frame on show, scaled again for the new size.
    SwFrames *frames = frames_.get();
    QMetaObject::invokeMethod(frames, [frames] { frames->frameReady(true); }, Qt::QueuedConnection);
}

// ---- mirrors

MpvGlMirror::MpvGlMirror(MpvGlView *view, QWidget *parent) : QOpenGLWidget(parent), view_(view)
{
    view->mirrorsChanged(+1);
    connect(view, &MpvGlView::pictureChanged, this, qOverload<>(&QWidget::update));
}

MpvGlMirror::~MpvGlMirror()
{
    if (view_)
        view_->mirrorsChanged(-1);
    if (blitter_.isCreated()) {
        makeCurrent();
        blitter_.destroy();
        doneCurrent();
    }
}

void MpvGlMirror::initializeGL()
{
    // Without it the mirror only stays black.
    blitter_.create();
}

void MpvGlMirror::paintGL()
{
    QOpenGLFunctions *f = context()->functions();
    f->glClearColor(0, 0, 0, 1);
    f->glClear(GL_COLOR_BUFFER_BIT);
    const GLuint texture = view_ ? view_->pictureTexture() : 0;
    if (!texture || !blitter_.isCreated())
        return;
    const qreal dpr = devicePixelRatioF();
    const QRect area(0, 0, int(width() * dpr), int(height() * dpr));
    blitter_.bind();
    blitter_.blit(texture, QOpenGLTextureBlitter::targetTransform(fittedRect(view_->pictureSize(), area.size()), area),
                  QOpenGLTextureBlitter::OriginBottomLeft);
    blitter_.release();
}

MpvSwMirror::MpvSwMirror(MpvSwView *view, QWidget *parent) : QWidget(parent), view_(view)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    connect(view, &MpvSwView::pictureChanged, this, qOverload<>(&QWidget::update));
}

void MpvSwMirror::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const QImage *picture = view_ ? view_->picture() : nullptr;
    const qreal dpr = devicePixelRatioF();
    // Worked out in the device's pixels, drawn in the widget's.
    const auto logical = [dpr](const QRect &r) { return QRectF(QPointF(r.topLeft()) / dpr, QSizeF(r.size()) / dpr); };
    const QRect target = picture ? fittedRect(picture->size(), size() * dpr) : QRect();
    for (const QRect &bar : QRegion(QRect(QPoint(), size() * dpr)).subtracted(target))
        p.fillRect(logical(bar), Qt::black);
    if (target.isEmpty())
        return;
    // Shrunk by half or more, as a full-screen picture is into the host's
    // console, the picture is sampled, not filtered: mpv's frame is cold in
    // memory here, and reading all of it to average costs about as much
    // again as the player's own blit. Less shrunk, the bilinear filter
    // reads no more than sampling does.
    if (picture->width() < 2 * target.width() || picture->height() < 2 * target.height())
        p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(logical(target), *picture, QRectF(picture->rect()));
}

} // namespace lirana
