/*
 * Paints two small icons in code: each public function passes its drawing steps to drawn, which
 * supplies a transparent image with a smoothing painter and turns the result into an icon.
 */
#include "settings/buttonpictures.h"

#include "settings/settingsconstants.h"

#include <QImage>
#include <QPainter>
#include <QPolygonF>
#include <QPixmap>

#include <functional>

namespace lirana {
namespace {

using settings::kButtonPictureSize;

QIcon drawn(const std::function<void(QPainter &)> &draw)
{
    QImage image(kButtonPictureSize, kButtonPictureSize, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised pixels, so the unpainted parts need clearing.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    draw(painter);
    // The painter must let go of the image before it is converted.
    painter.end();
    return QIcon(QPixmap::fromImage(image));
}

} // namespace

QIcon coverButtonPicture()
{
    return drawn([](QPainter &p) {
        p.setPen(QPen(QColor(70, 70, 70), 1));
        p.setBrush(QColor(150, 200, 240));
        // Half coordinates keep the 1-wide outline sharp: centred on 0.5, it fills exactly the
        // pixel from 0 to 1.
        p.drawRect(QRectF(0.5, 2.5, 15, 11));
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(250, 210, 60));
        p.drawEllipse(QPointF(11.5, 6), 2, 2);
        p.setBrush(QColor(60, 140, 70));
        p.drawPolygon(QPolygonF({{1, 13}, {6, 7}, {9, 10}, {11, 8.5}, {15, 13}}));
    });
}

QIcon folderButtonPicture()
{
    return drawn([](QPainter &p) {
        p.setPen(QPen(QColor(120, 90, 20), 1));
        p.setBrush(QColor(230, 190, 80));
        p.drawPolygon(QPolygonF(
            {{0.5, 3.5}, {6, 3.5}, {7.5, 5.5}, {15.5, 5.5}, {15.5, 13.5}, {0.5, 13.5}}));
        // Painted last with the same pen, the front covers the back from 7.5 down.
        p.setBrush(QColor(250, 215, 110));
        p.drawRect(QRectF(0.5, 7.5, 15, 6));
    });
}

} // namespace lirana
