#include "screens/consolepicture.h"

#include <QPainter>

namespace lirana {

ConsolePicture::ConsolePicture(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
}

ConsolePicture::~ConsolePicture() = default;

void ConsolePicture::watch(QWidget *stage, QWidget *video, QWidget *mirror)
{
    delete mirror_;
    stage_ = stage;
    video_ = video;
    mirror_ = mirror;
    if (mirror_) {
        mirror_->setParent(this);
        mirror_->setGeometry(pictureRect());
        mirror_->show();
    }
    update();
}

QRect ConsolePicture::pictureRect() const
{
    if (!stage_ || stage_->size().isEmpty())
        return rect();
    const QSize fitted = stage_->size().scaled(size(), Qt::KeepAspectRatio);
    return QRect(QPoint((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted);
}

void ConsolePicture::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(rect(), Qt::black);
}

void ConsolePicture::resizeEvent(QResizeEvent *)
{
    if (mirror_)
        mirror_->setGeometry(pictureRect());
}

} // namespace lirana
