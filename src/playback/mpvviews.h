#pragma once
// The two ways the player's frames reach the screen: mpv's OpenGL renderer
// into a QOpenGLWidget, or mpv's software renderer into a picture that a
// plain widget paints. Both lie under the window's own panels.

#include <QImage>
#include <QOpenGLFramebufferObject>
#include <QOpenGLTextureBlitter>
#include <QOpenGLWidget>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>

struct mpv_handle;
struct mpv_render_context;

namespace lirana {

// What the player asks of either view. Each owns its mpv render context,
// which must be freed before the core: the player deletes its view first.
class MpvView {
public:
    virtual ~MpvView() = default;
    virtual QWidget *widget() = 0;
    // Black instead of the video: nothing loaded, or the file failed.
    virtual void setBlank(bool blank) = 0;
    // What the video area shows now.
    virtual QImage frame() = 0;
    // Pixel art (a CD+G picture of this size): scaled up to the video area
    // pixel for pixel, its proportions kept. An empty size: a video, scaled
    // smoothly. Views whose scaler mpv sets alone need nothing here.
    virtual void setPixelArt(QSize size) { (void)size; }
    // A second view of this one's picture for another window, drawn from
    // the frames this one already has (see VideoPlayer::makeMirror).
    virtual QWidget *makeMirror(QWidget *parent) = 0;
    // Called when a video frame not shown before has been painted (not the
    // last one drawn again).
    std::function<void()> onFrameShown;
    // Whether a new frame may end the black (a file is loaded): mpv makes
    // frames only with its video output set up, so the frame need not wait
    // for that to be reported.
    std::function<bool()> frameEndsBlank;

protected:
    bool endsBlank() const { return frameEndsBlank && frameEndsBlank(); }
};

class MpvGlView : public QOpenGLWidget, public MpvView {
    Q_OBJECT
public:
    MpvGlView(mpv_handle *mpv, QWidget *parent);
    ~MpvGlView() override;
    QWidget *widget() override { return this; }
    void setBlank(bool blank) override;
    QImage frame() override { return grabFramebuffer(); }
    void setPixelArt(QSize size) override;
    QWidget *makeMirror(QWidget *parent) override;
    // Called once, queued, when mpv cannot render with this OpenGL.
    std::function<void(const QString &reason)> onFailure;
    // mpv has something new to draw (its update callback, queued).
    void frameReady();

    // For mirrors: the texture holding the picture as this view last drew
    // it (bottom row first), 0 while black or before the first picture.
    GLuint pictureTexture() const { return blank_ || !shared_ ? 0 : shared_->texture(); }
    QSize pictureSize() const { return shared_ ? shared_->size() : QSize(); }

signals:
    // The picture mirrors copy has changed.
    void pictureChanged();

protected:
    void initializeGL() override;
    void paintGL() override;

private:
    friend class MpvGlMirror;
    void renderFrame();
    void freeRenderContext();
    void swapped();
    void mirrorsChanged(int delta);

    mpv_handle *mpv_;
    mpv_render_context *render_ = nullptr;
    // Pixel art is drawn by mpv at its own size into native_, then
    // stretched onto the widget by OpenGL's nearest-texel blit: mpv's own
    // "nearest" scaler weighs two texels where a pixel's centre falls on
    // their edge, and blends there.
    QSize pixelArt_;
    std::unique_ptr<QOpenGLFramebufferObject> native_;
    // While mirrors exist mpv draws into shared_, whose texture the mirrors'
    // contexts (shared with this one) read, and the texture is then drawn
    // onto this widget. Without mirrors mpv draws straight onto the widget.
    int mirrors_ = 0;
    std::unique_ptr<QOpenGLFramebufferObject> shared_;
    std::unique_ptr<QOpenGLTextureBlitter> blitter_;
    // The next frame is painted at the time mpv means it to be seen.
    QTimer due_;
    bool blank_ = true;
    bool newFrame_ = false;
    bool rendered_ = false;  // since the last swap
};

class SwFrames;

class MpvSwView : public QWidget, public MpvView {
    Q_OBJECT
public:
    // Throws lirana::Error when mpv refuses its software renderer.
    MpvSwView(mpv_handle *mpv, QWidget *parent);
    ~MpvSwView() override;
    QWidget *widget() override { return this; }
    void setBlank(bool blank) override;
    QImage frame() override { return grab().toImage(); }
    QWidget *makeMirror(QWidget *parent) override;

    // For mirrors: the picture on show, null while black. Valid until the
    // next turn of the event loop.
    const QImage *picture() const;

signals:
    // The picture mirrors copy has changed.
    void pictureChanged();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void frameRendered();  // from the render thread
    void takeFrame();      // at the frame's time
    void present();        // the new frame to the screen
    void frameShown();

    mpv_handle *mpv_;
    mpv_render_context *render_ = nullptr;
    // mpv scales each frame on a thread of its own into a back buffer; this
    // thread only swaps it in at the frame's time and blits it.
    std::unique_ptr<SwFrames> frames_;
    QThread thread_;
    QTimer due_;
    bool blank_ = true;
    bool newFrame_ = false;
};

// The mirrors: each follows its view's pictureChanged, scales the picture
// into itself with its proportions kept, and is black while the view is or
// once the view is gone.

class MpvGlMirror : public QOpenGLWidget {
    Q_OBJECT
public:
    MpvGlMirror(MpvGlView *view, QWidget *parent);
    ~MpvGlMirror() override;

protected:
    void initializeGL() override;
    void paintGL() override;

private:
    QPointer<MpvGlView> view_;
    QOpenGLTextureBlitter blitter_;
};

class MpvSwMirror : public QWidget {
    Q_OBJECT
public:
    MpvSwMirror(MpvSwView *view, QWidget *parent);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QPointer<MpvSwView> view_;
};

} // namespace lirana
