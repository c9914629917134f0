/*
 * Shows a live, scaled copy of a stage widget, with a mirror widget standing in for the video. An
 * event filter on the stage's widgets marks the changed ones stale and starts a timer; refresh()
 * then draws the stale ones to images and keeps the rest. Images below the video are painted by
 * the widget itself, those above it by the layer, so the stacking must stay picture, mirror,
 * layer. watch() has to be given a stage before there is anything but black to show.
 */
#include "screens/consolepicture.h"

#include "screens/screensconstants.h"

#include <QChildEvent>
#include <QPaintEvent>
#include <QPainter>

namespace lirana {

namespace {

// Whether a widget paints every pixel of its rectangle.
bool isOpaque(const QWidget *w)
{
    if (w->testAttribute(Qt::WA_OpaquePaintEvent))
        return true;
    return w->autoFillBackground() && w->palette().color(w->backgroundRole()).alpha() == 255;
}

} // namespace

// The children of the stage that lie over the video, drawn over the mirror;
// see-through elsewhere.
class ConsolePicture::Layer : public QWidget {
public:
    explicit Layer(ConsolePicture *owner) : QWidget(owner), owner_(owner)
    {
        // Clicks fall through to what lies below, though the layer covers the whole picture.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        // Painted again each time the mirror below it is: only the pieces.
        QPainter p(this);
        for (const Piece &piece : std::as_const(owner_->over_))
            if (piece.where.intersects(event->rect()))
                p.drawImage(piece.where.topLeft(), piece.image);
    }

private:
    ConsolePicture *owner_;
};

ConsolePicture::ConsolePicture(QWidget *parent) : QWidget(parent), layer_(new Layer(this))
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    refresh_.setSingleShot(true);
    // Zero delay: a burst of events ends in one refresh, once control is back in the event loop.
    refresh_.setInterval(0);
    connect(&refresh_, &QTimer::timeout, this, &ConsolePicture::refresh);
    later_.setSingleShot(true);
    later_.setInterval(screens::kSeeThroughRedrawMs);
    connect(&later_, &QTimer::timeout, this, [this] {
        stale_.unite(staleLater_);
        staleLater_.clear();
        refresh();
    });
}

ConsolePicture::~ConsolePicture()
{
    unfollowAll();
}

void ConsolePicture::watch(QWidget *stage, QWidget *video, QWidget *mirror)
{
    // The mirror belongs to this widget from here on, so one that is replaced is deleted; passing
    // the same one again keeps it.
    if (mirror_ != mirror)
        delete mirror_;
    unfollowAll();
    if (stage_)
        disconnect(stage_, nullptr, &refresh_, nullptr);
    stage_ = stage;
    video_ = video;
    mirror_ = mirror;
    if (mirror_) {
        mirror_->setParent(this);
        mirror_->hide();  // until placed
        // A widget given a new parent lands on top of its siblings, which would put the mirror
        // over the layer.
        layer_->raise();
    }
    if (stage_) {
        follow(stage_);
        if (video_ && !stage_->isAncestorOf(video_))
            follow(video_);  // it may come into the stage later
        // Only starts the timer, as the stage is already half destroyed when this signal comes.
        connect(stage_, &QObject::destroyed, &refresh_, qOverload<>(&QTimer::start));
    }
    under_.clear();
    over_.clear();
    allStale_ = true;
    refresh();
}

QRect ConsolePicture::pictureRect() const
{
    if (!stage_ || stage_->size().isEmpty())
        return rect();
    // A stage of 800x600 in a widget of 1000x600 keeps its size and leaves 100 pixels free at each
    // side.
    const QSize fitted = stage_->size().scaled(size(), Qt::KeepAspectRatio);
    return QRect(QPoint((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted);
}

QRect ConsolePicture::fromStage(const QRect &r) const
{
    const QRect picture = pictureRect();
    if (!stage_ || stage_->size().isEmpty())
        return picture;
    // Edge by edge, so that pieces side by side on the stage stay side by
    // side here, and the whole stage is the whole picture.
    const auto x = [&](int stageX) { return picture.x() + qRound(qreal(stageX) * picture.width() / stage_->width()); };
    const auto y = [&](int stageY) { return picture.y() + qRound(qreal(stageY) * picture.height() / stage_->height()); };
    // The far edge is scaled from left + width, and 1 is taken off afterwards. With a stage 300
    // wide shown 100 wide from 0, a child 50 wide at 0 fills columns 0 to 16, and its neighbour at
    // 50 starts at 17.
    return QRect(QPoint(x(r.left()), y(r.top())), QPoint(x(r.left() + r.width()) - 1, y(r.top() + r.height()) - 1));
}

void ConsolePicture::paintEvent(QPaintEvent *event)
{
    QPainter p(this);
    // The widget promises to paint every pixel, so the free margins and the bare parts of the
    // stage must be filled here.
    p.fillRect(event->rect(), Qt::black);
    for (const Piece &piece : std::as_const(under_))
        if (piece.where.intersects(event->rect()))
            p.drawImage(piece.where.topLeft(), piece.image);
}

void ConsolePicture::resizeEvent(QResizeEvent *)
{
    layer_->setGeometry(rect());
    allStale_ = true;
    refresh();
}

void ConsolePicture::showEvent(QShowEvent *)
{
    allStale_ = true;
    refresh();
}

void ConsolePicture::follow(QObject *object)
{
    if (!object->isWidgetType())
        return;
    object->installEventFilter(this);
    // Following an object twice is harmless: Qt keeps a filter once per object, and the list is
    // checked here.
    if (!followed_.contains(object))
        followed_.append(object);
    // The video's own pictures come through the mirror.
    if (object == video_)
        return;
    // Events reach the filter of the very widget they are for, so each descendant needs its own.
    for (QObject *child : object->children())
        follow(child);
}

void ConsolePicture::unfollowAll()
{
    for (const QPointer<QObject> &object : std::as_const(followed_))
        if (object)
            object->removeEventFilter(this);
    followed_.clear();
}

QWidget *ConsolePicture::stageChildOf(QObject *object) const
{
    // Climbs to the direct child of the stage that holds the object; ends at null for the stage
    // itself and for anything outside it.
    while (object && object->parent() != stage_)
        object = object->parent();
    return object && object->isWidgetType() ? static_cast<QWidget *>(object) : nullptr;
}

bool ConsolePicture::isVideo(QObject *object) const
{
    return video_ && object->isWidgetType()
        && (object == video_ || video_->isAncestorOf(static_cast<QWidget *>(object)));
}

void ConsolePicture::changed(QWidget *child)
{
    // With null no image is marked: the pieces are only placed and ordered again.
    if (child)
        stale_.insert(child);
    refresh_.start();
}

bool ConsolePicture::eventFilter(QObject *watched, QEvent *event)
{
    if (!stage_)
        return false;
    switch (event->type()) {
    case QEvent::ChildAdded:
        follow(static_cast<QChildEvent *>(event)->child());
        changed(watched == stage_ ? nullptr : stageChildOf(watched));
        break;
    case QEvent::ChildRemoved:
        changed(watched == stage_ ? nullptr : stageChildOf(watched));
        break;
    case QEvent::Resize:
        // A new stage size changes the scale of every piece; any other widget's resize is handled
        // like a move.
        if (watched == stage_) {
            allStale_ = true;
            refresh_.start();
            break;
        }
        Q_FALLTHROUGH();
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::Move:
    case QEvent::ZOrderChange:
        // The video's place moves the mirror; its pictures need nothing here.
        changed(isVideo(watched) ? nullptr : stageChildOf(watched));
        break;
    case QEvent::Paint:
        // drawn() sends paint events through here as well. Were they counted, a see-through child
        // would be put down for another redraw by its own redrawing, without end.
        if (drawing_ || watched == stage_ || isVideo(watched))
            break;
        if (QWidget *child = stageChildOf(watched)) {
            // One that lets the video through is painted with each of the
            // video's frames too, changed or not: drawn again only now and
            // then.
            if (isOpaque(child)) {
                changed(child);
            } else {
                staleLater_.insert(child);
                // A running timer is left alone: restarted at each video frame, it might never
                // fire.
                if (!later_.isActive())
                    later_.start();
            }
        }
        break;
    default:
        break;
    }
    return false;
}

// area is in the child's coordinates, where in this widget's. The child is rendered at its own
// screen's density and then scaled to this one's: at ratio 1.5, a where of 40x20 becomes an image
// of 60x30.
QImage ConsolePicture::drawn(QWidget *child, const QRect &area, const QRect &where)
{
    const qreal childDpr = child->devicePixelRatioF();
    QImage full(area.size() * childDpr, QImage::Format_ARGB32_Premultiplied);
    full.setDevicePixelRatio(childDpr);
    full.fill(Qt::transparent);
    // Without the window's background: a child that does not fill its own
    // lets the video through.
    drawing_ = true;
    child->render(&full, QPoint(), QRegion(area), QWidget::DrawChildren);
    drawing_ = false;
    const qreal dpr = devicePixelRatioF();
    QImage image = full.scaled(where.size() * dpr, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    image.setDevicePixelRatio(dpr);
    return image;
}

void ConsolePicture::refresh()
{
    refresh_.stop();
    if (!isVisible()) {
        // Drawn afresh once shown.
        allStale_ = true;
        if (mirror_)
            mirror_->hide();
        return;
    }
    QList<Piece> under, over;
    bool videoShown = false, covered = false;
    QRect videoArea;
    if (stage_) {
        // The images of the last pass, by child, to be used again where nothing changed. A child
        // hidden in between has none here, so it is drawn anew when it returns.
        QHash<QWidget *, Piece> before;
        for (const QList<Piece> *pieces : {&under_, &over_})
            for (const Piece &piece : *pieces)
                if (piece.child)
                    before.insert(piece.child, piece);
        // The stage's direct child that is the video or holds it.
        QWidget *videoSlot = video_ ? stageChildOf(video_) : nullptr;
        videoShown = videoSlot && video_->isVisibleTo(stage_);
        if (videoShown)
            videoArea = QRect(video_->mapTo(stage_, QPoint()), video_->size()) & stage_->rect();
        // Qt keeps children in stacking order, lowest first, so those after the slot lie above the
        // video. Without a slot, all go to the layer.
        bool aboveVideo = !videoSlot;
        for (QObject *object : stage_->children()) {
            if (!object->isWidgetType())
                continue;
            auto *child = static_cast<QWidget *>(object);
            if (child == videoSlot) {
                aboveVideo = true;
                continue;
            }
            if (child->isWindow() || !child->isVisibleTo(stage_))
                continue;
            const QRect inStage = child->geometry() & stage_->rect();
            const QRect where = fromStage(inStage);
            // A narrow child can shrink to nothing: 1 pixel at the left edge, at a third of the
            // size, has both edges at 0.
            if (inStage.isEmpty() || where.isEmpty())
                continue;
            Piece piece = before.value(child);
            // A child seen for the first time gets an empty Piece, whose size cannot match, so it
            // is drawn.
            const bool fresh = !allStale_ && !stale_.contains(child) && piece.where.size() == where.size();
            piece.child = child;
            // For a child 100 wide at x = -20, the stage shows its own columns 20 to 99.
            if (!fresh)
                piece.image = drawn(child, inStage.translated(-child->pos()), where);
            piece.where = where;
            // One opaque child must cover the whole video; two that do so together are not
            // counted.
            if (aboveVideo && videoShown && isOpaque(child) && inStage.contains(videoArea))
                covered = true;
            (aboveVideo ? over : under).append(piece);
        }
    }
    under_ = under;
    over_ = over;
    stale_.clear();
    allStale_ = false;
    if (mirror_) {
        // Under a cover the video needs no copying.
        if (stage_ && (videoShown || !video_) && !covered) {
            // Without a video widget the mirror fills the whole picture.
            mirror_->setGeometry(video_ ? fromStage(videoArea) : pictureRect());
            mirror_->show();
        } else {
            mirror_->hide();
        }
    }
    layer_->raise();
    update();
    layer_->update();
}

} // namespace lirana
