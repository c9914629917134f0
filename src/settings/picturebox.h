#pragma once
// The cover picture: drawn scaled to fit inside the control, aspect kept,
// centred, over whatever lies behind it where the picture is transparent.

#include <QImage>
#include <QWidget>

namespace lirana {

class PictureBox : public QWidget {
    Q_OBJECT
public:
    explicit PictureBox(QWidget *parent = nullptr);
    void setPicture(const QImage &picture);
    const QImage &picture() const { return picture_; }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QImage picture_;
};

// Where a picture of the given size is drawn inside an area: as large as
// fits, aspect kept, centred.
QRect fitCentred(const QSize &picture, const QRect &area);

} // namespace lirana
