/*
 * Gives the window its plain panels and text boxes, and keeps controls placed when their parent
 * changes size. A panel's setters store state that paintEvent draws over the frame, in the
 * WindowText colour that setWindowTextColor can change. A memo keeps its own CR LF copy of the
 * text beside the one it displays. setAnchors leaves a filter on the parent, which moves the
 * control at each resize.
 */
#include "app/controls.h"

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
    QFrame::paintEvent(e);
    if (caption_.isEmpty())
        return;
    QPainter p(this);
    p.setPen(palette().color(QPalette::WindowText));
    p.drawText(contentsRect(), int(align_), caption_);
}

QString toCrLf(const QString &text)
{
    QString out;
    out.reserve(text.size() + 8);
    // A CR LF pair is taken as one line end, so converting twice changes nothing: "a\rb\r\nc"
    // gives "a\r\nb\r\nc".
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == QLatin1Char('\r')) {
            out += QLatin1String("\r\n");
            if (i + 1 < text.size() && text[i + 1] == QLatin1Char('\n'))
                ++i;
        } else if (c == QLatin1Char('\n')) {
            out += QLatin1String("\r\n");
        } else {
            out += c;
        }
    }
    return out;
}

bool isBlank(const QString &text)
{
    // Control characters count as blank too, and so does an empty text.
    return std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() <= u' '; });
}

Memo::Memo(QWidget *parent) : QPlainTextEdit(parent) {}

void Memo::setText(const QString &text)
{
    // Kept apart because QPlainTextEdit hands its line ends back as a bare \n.
    text_ = toCrLf(text);
    setPlainText(text_);
}

void Memo::clear()
{
    text_.clear();
    QPlainTextEdit::clear();
}

namespace {

// Re-places a control whenever its parent is resized, from where the control
// is now and how much the parent changed, so moves made meanwhile hold.
class AnchorKeeper : public QObject {
public:
    AnchorKeeper(QWidget *control, int anchors)
        : QObject(control), control_(control), anchors_(anchors),
          parentSize_(control->parentWidget()->size())
    {
        // The control needs its parent before this point. The keeper is the control's child and
        // goes with it.
        control->parentWidget()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *e) override
    {
        if (e->type() == QEvent::Resize && control_ && watched == control_->parentWidget())
            place();
        return false;
    }

private:
    // One axis: both edges stretch, the far edge moves, or (neither edge)
    // the centre keeps its proportional place.
    static void axis(int &pos, int &len, bool lo, bool hi, int before, int after)
    {
        // With neither edge, pos 10 and len 20 in a parent growing from 100 to 200 have their
        // centre go from 20 to 40, so pos becomes 30. A former width of 0 gives no proportion, and
        // pos stays.
        if (lo && hi)
            len += after - before;
        else if (hi)
            pos += after - before;
        else if (!lo && before > 0)
            pos = int((pos + len / 2.0) * after / before - len / 2.0);
    }

    void place()
    {
        const QSize now = control_->parentWidget()->size();
        QRect r = control_->geometry();
        int x = r.x(), w = r.width(), y = r.y(), h = r.height();
        axis(x, w, anchors_ & AnchorLeft, anchors_ & AnchorRight, parentSize_.width(), now.width());
        axis(y, h, anchors_ & AnchorTop, anchors_ & AnchorBottom, parentSize_.height(), now.height());
        // The next resize is measured from this size; without the update the same change would be
        // added again.
        parentSize_ = now;
        control_->setGeometry(x, y, w, h);
    }

    QPointer<QWidget> control_;
    int anchors_;
    QSize parentSize_;
};

} // namespace

void setWindowTextColor(QWidget *w, const QColor &c)
{
    QPalette p = w->palette();
    p.setColor(QPalette::WindowText, c);
    w->setPalette(p);
}

void setAnchors(QWidget *control, int anchors)
{
    new AnchorKeeper(control, anchors);
}

} // namespace lirana
