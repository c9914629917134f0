#pragma once
// The host's console shows what the room sees on the singers' screen: a
// small live picture in the main window, the player's frames copied (not
// decoded again) with the room's banners, indicators and screens drawn
// over them, scaled down.

#include <QPointer>
#include <QWidget>

namespace lirana {

class ConsolePicture : public QWidget {
    Q_OBJECT
public:
    explicit ConsolePicture(QWidget *parent = nullptr);
    ~ConsolePicture() override;

    // Copies stage, the singers' window: video is the player's widget in
    // it, mirror the player's second view of it (taken over, may be
    // nullptr). Every other visible child of stage is drawn over the
    // picture in stacking order. A null stage: black.
    void watch(QWidget *stage, QWidget *video, QWidget *mirror);
    void unwatch() { watch(nullptr, nullptr, nullptr); }

    // Where the picture lies: the stage's proportions kept, as large as
    // fits, in the middle; black around it.
    QRect pictureRect() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QPointer<QWidget> stage_, video_, mirror_;
};

} // namespace lirana
