/*
 * Draws a flat button by hand and turns a left press and release into a call of OnClick. The
 * caption is read at construction into the text drawn, the underlined position and the command
 * character. A mouse click runs click() inside guarded, whereas a direct call lets exceptions
 * reach the caller.
 */
#include "widgets/speedbutton.h"

#include "core/errorreport.h"

#include <QMouseEvent>
#include <QPainter>

namespace lirana {

QChar commandCharOf(const QString &caption)
{
    // "a&&b&c" gives c: the pair is skipped whole, and a "&" at the very end marks nothing.
    for (int i = 0; i + 1 < caption.size(); ++i) {
        if (caption[i] != QLatin1Char('&'))
            continue;
        if (caption[i + 1] != QLatin1Char('&'))
            return caption[i + 1];
        ++i; // "&&" is a literal ampersand
    }
    return {};
}

SpeedButton::SpeedButton(const QString &caption, QWidget *parent)
    : QWidget(parent), caption_(caption), command_(commandCharOf(caption))
{
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_Hover);
    for (int i = 0; i < caption.size(); ++i) {
        if (caption[i] == QLatin1Char('&') && i + 1 < caption.size()) {
            // Taken before the marked character is appended, so it is that character's index:
            // "Sa&lir" gives "Salir" and 2.
            if (caption[i + 1] != QLatin1Char('&'))
                underline_ = shown_.size();
            shown_ += caption[++i];
        } else {
            shown_ += caption[i];
        }
    }
}

void SpeedButton::click()
{
    if (OnClick)
        OnClick();
}

void SpeedButton::setTextColor(const QColor &c)
{
    QPalette p = palette();
    p.setColor(QPalette::ButtonText, c);
    setPalette(p);
}

void SpeedButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // Flat: no frame until the pointer is over the button.
    if (hover_ || down_) {
        p.setPen(palette().color(down_ ? QPalette::Dark : QPalette::Light));
        p.drawRect(rect().adjusted(0, 0, -1, -1));
    }
    p.setPen(palette().color(QPalette::ButtonText));
    p.setFont(font());
    QRect r = rect();
    if (down_)
        r.translate(1, 1);
    p.drawText(r, Qt::AlignCenter, shown_);
    if (underline_ >= 0) {
        const QFontMetrics fm(font());
        const int textWidth = fm.horizontalAdvance(shown_);
        const int x = r.x() + (r.width() - textWidth) / 2 + fm.horizontalAdvance(shown_.left(underline_));
        // One pixel below the baseline of the centred text: from 0, height 49, ascent 11 and
        // descent 3 give 57 / 2 + 1 = 29.
        const int y = r.y() + (r.height() + fm.ascent() - fm.descent()) / 2 + 1;
        p.drawLine(x, y, x + fm.horizontalAdvance(shown_.at(underline_)) - 1, y);
    }
}

void SpeedButton::enterEvent(QEnterEvent *)
{
    hover_ = true;
    update();
}

void SpeedButton::leaveEvent(QEvent *)
{
    hover_ = false;
    update();
}

void SpeedButton::mousePressEvent(QMouseEvent *e)
{
    if (e->button() == Qt::LeftButton) {
        down_ = true;
        update();
    }
}

void SpeedButton::mouseReleaseEvent(QMouseEvent *e)
{
    if (e->button() != Qt::LeftButton || !down_)
        return;
    // Cleared before the handler runs, so a box opened by it does not leave the button drawn
    // pressed.
    down_ = false;
    update();
    if (rect().contains(e->position().toPoint()))
        guarded([this] { click(); });
}

} // namespace lirana
