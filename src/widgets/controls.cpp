/*
 * Implements the captioned panel, the text box that keeps its CR LF, the anchoring of controls to
 * their parent's edges, and helpers for colours and font sizes. Anchoring works through a keeper
 * object that setAnchors hangs under the control: it filters the parent's events and, on each
 * resize, moves the control by the difference from the parent size it last saw. anchorsOf and
 * reanchor find that keeper again by its object name, so no other record of the anchors exists.
 */
#include "widgets/controls.h"

#include "core/settingfile.h"
#include "widgets/look.h"

#include <QEvent>
#include <algorithm>
#include <QPainter>
#include <QPointer>

namespace lirana {

Panel::Panel(QWidget *parent) : QFrame(parent)
{
    setFrameStyle(QFrame::NoFrame);
}

void Panel::setColor(const QColor &c)
{
    QPalette p = palette();
    p.setColor(QPalette::Window, c);
    setPalette(p);
    // Without this a child widget leaves its background unpainted and the parent shows through,
    // whatever the palette says.
    setAutoFillBackground(true);
}

void Panel::setRaised(bool raised)
{
    setFrameStyle(raised ? (QFrame::Panel | QFrame::Raised) : QFrame::NoFrame);
    setLineWidth(1);
}

void Panel::setCaption(const QString &caption)
{
    caption_ = caption;
    update();
}

void Panel::setCaptionAlignment(Qt::Alignment a)
{
    align_ = a;
    update();
}

void Panel::paintEvent(QPaintEvent *e)
{
    // The frame is drawn first so that the caption lies on top of it.
    QFrame::paintEvent(e);
    if (caption_.isEmpty())
        return;
    QPainter p(this);
    p.setPen(palette().color(QPalette::WindowText));
    p.drawText(contentsRect(), int(align_) | (wrap_ ? int(Qt::TextWordWrap) : 0), caption_);
}

Memo::Memo(QWidget *parent) : QPlainTextEdit(parent) {}

void Memo::setText(const QString &text)
{
    // The editor's document does not keep CR LF, so the exact text is held beside it; only setText
    // and clear change that copy.
    text_ = toCrLf(text);
    setPlainText(text_);
}

void Memo::clear()
{
    text_.clear();
    QPlainTextEdit::clear();
}

namespace {

constexpr char kKeeperName[] = "lirana-anchors";

// One axis: both edges stretch, the far edge moves, or (neither edge)
// the centre keeps its proportional place.
void axis(int &pos, int &len, bool lo, bool hi, int before, int after)
{
    // With the near edge alone nothing changes. With neither edge, a control 100 wide at 150 has
    // its centre at 200; when the parent grows from 400 to 800 the centre goes to 400 and the
    // control to 350.
    if (lo && hi)
        len += after - before;
    else if (hi)
        pos += after - before;
    else if (!lo && before > 0)
        pos = int((pos + len / 2.0) * after / before - len / 2.0);
}

// Re-places a control whenever its parent is resized, from where the control
// is now and how much the parent changed, so moves made meanwhile hold.
// While the control stays in another parent it is left alone, its parent's
// size as it last saw it kept for its return (see reanchor).
class AnchorKeeper : public QObject {
public:
    // The control owns its keeper, so both go together. It must already have a parent, whose size
    // at this moment is the base for the first resize.
    AnchorKeeper(QWidget *control, int anchors)
        : QObject(control), control_(control), parent_(control->parentWidget()), anchors_(anchors),
          parentSize_(parent_->size())
    {
        setObjectName(QLatin1String(kKeeperName));
        parent_->installEventFilter(this);
    }

    int anchors() const { return anchors_; }

    void placeFrom(const QRect &geometry)
    {
        // Leaving early also leaves parentSize_ untouched, so the whole change missed during a
        // stay elsewhere is applied on return.
        if (!control_ || !parent_ || control_->parentWidget() != parent_)
            return;
        const QSize now = parent_->size();
        control_->setGeometry(anchoredRect(geometry, anchors_, parentSize_, now));
        parentSize_ = now;
    }

protected:
    bool eventFilter(QObject *watched, QEvent *e) override
    {
        // The parent already has its new size when this event arrives. It is not consumed, so the
        // parent still handles its own resize.
        if (e->type() == QEvent::Resize && control_ && watched == parent_
            && control_->parentWidget() == parent_)
            placeFrom(control_->geometry());
        return false;
    }

private:
    QPointer<QWidget> control_;
    QPointer<QWidget> parent_;  // the parent the anchors belong to
    int anchors_;
    QSize parentSize_;
};

AnchorKeeper *keeperOf(const QWidget *control)
{
    // Looked up by name because the keeper has no meta-object of its own to search by; direct
    // children only, or the keeper of a nested control could be found instead.
    return static_cast<AnchorKeeper *>(
        control->findChild<QObject *>(QLatin1String(kKeeperName), Qt::FindDirectChildrenOnly));
}

} // namespace

QRect anchoredRect(const QRect &r, int anchors, QSize before, QSize after)
{
    int x = r.x(), w = r.width(), y = r.y(), h = r.height();
    axis(x, w, anchors & AnchorLeft, anchors & AnchorRight, before.width(), after.width());
    axis(y, h, anchors & AnchorTop, anchors & AnchorBottom, before.height(), after.height());
    return QRect(x, y, w, h);
}

int anchorsOf(const QWidget *control)
{
    const AnchorKeeper *keeper = keeperOf(control);
    return keeper ? keeper->anchors() : AnchorLeft | AnchorTop;
}

void reanchor(QWidget *control, const QRect &geometry)
{
    if (AnchorKeeper *keeper = keeperOf(control))
        keeper->placeFrom(geometry);
    else
        control->setGeometry(geometry);
}

void setWindowTextColor(QWidget *w, const QColor &c)
{
    QPalette p = w->palette();
    p.setColor(QPalette::WindowText, c);
    w->setPalette(p);
}

void setAnchors(QWidget *control, int anchors)
{
    // Call once per control, after it has been put in its parent.
    new AnchorKeeper(control, anchors);
}

void dressAsBanner(Panel *panel, const QWidget *banner)
{
    panel->setPalette(banner->palette());
    panel->setFont(banner->font());
    // Must follow setPalette, which would otherwise replace this background with the banner's.
    panel->setColor(look::kBannerColor);
}

double roomScale(const QWidget *widget)
{
    const QWidget *window = widget->window();
    return window && window->height() > 0 ? double(window->height()) / look::kRoomHeight : 1.0;
}

QFont scaledFont(QFont font, double scale)
{
    // pixelSize() is -1 for a font set in points, which is then scaled in points. A 13 pixel font
    // at 1.8 gives 23.4, rounded to 23; the floor of 1 keeps the size valid for Qt.
    if (font.pixelSize() > 0)
        font.setPixelSize(std::max(1, qRound(font.pixelSize() * scale)));
    else
        font.setPointSizeF(font.pointSizeF() * scale);
    return font;
}

} // namespace lirana
