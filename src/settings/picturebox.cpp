/*
 * Shows one picture scaled into the widget: setPicture stores it and asks for a repaint, and
 * paintEvent places it with fitCentred.
 */
#include "settings/picturebox.h"

#include <QPainter>

namespace lirana {

QRect fitCentred(const QSize &picture, const QRect &area)
{
    if (picture.isEmpty() || area.isEmpty())
        return {};
    // A 400 × 200 picture in a 100 × 100 area becomes 100 × 50 and lies 25 pixels down.
    const QSize size = picture.scaled(area.size(), Qt::KeepAspectRatio);
    return QRect(area.x() + (area.width() - size.width()) / 2,
                 area.y() + (area.height() - size.height()) / 2, size.width(), size.height());
}

PictureBox::PictureBox(QWidget *parent) : QWidget(parent) {}

void PictureBox::setPicture(const QImage &picture)
{
    picture_ = picture;
    update();
}

void PictureBox::paintEvent(QPaintEvent *)
{
    if (picture_.isNull())
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(fitCentred(picture_.size(), rect()), picture_);
}

} // namespace lirana
