#pragma once
// The host's console shows what the room sees on the singers' screen: a
// small live picture in the main window, the player's frames copied (not
// decoded again) with the room's banners, indicators and screens drawn
// over them, scaled down.

#include <QHash>
#include <QImage>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QTimer>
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
    // Where a rectangle of the stage lies in the picture.
    QRect fromStage(const QRect &r) const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    class Layer;
    // A child of the stage as drawn here: what of it lies inside the stage,
    // scaled, kept until it changes.
    struct Piece {
        QPointer<QWidget> child;
        QRect where;  // in this widget
        QImage image;
    };

    void follow(QObject *object);
    void unfollowAll();
    QWidget *stageChildOf(QObject *object) const;
    bool isVideo(QObject *object) const;
    void changed(QWidget *child);
    void refresh();
    QImage drawn(QWidget *child, const QRect &area, const QRect &where);

    QPointer<QWidget> stage_, video_, mirror_;
    Layer *layer_;  // above the mirror: the children stacked over the video
    QList<QPointer<QObject>> followed_;
    QList<Piece> under_, over_;  // in stacking order, below and above the video
    QSet<QWidget *> stale_;      // children to draw again at the next refresh
    QSet<QWidget *> staleLater_; // the same, once the video's own repaints settle
    bool allStale_ = true;
    bool drawing_ = false;  // our own grabs paint the children too
    QTimer refresh_, later_;
};

} // namespace lirana
