#pragma once
// The screen that shows the room the way in: the page's address as a QR
// code and in text, and who sings next. Painted, plain text only: the names
// come from strangers' phones.

#include <QImage>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVector>
#include <QWidget>

namespace lirana {

using SingerAndSong = QPair<QString, QString>;

// The lines under "Próximos:", "1. Ana — Tema" ("1. Tema" without a singer),
// for the first kScreenSingers; control characters (a file name may hold a
// line break) show as spaces.
QStringList nextSingerLines(const QVector<SingerAndSong> &singerAndSong);

// Pixels per module for a code of `modules` modules on a screen `height`
// high: at least a third of the height, and as large as fits in `room`
// pixels square when that is more.
int qrModuleSize(int modules, int height, int room);

class PhonesScreen : public QWidget {
    Q_OBJECT
public:
    explicit PhonesScreen(QWidget *parent = nullptr);

    // The page's address; empty shows no code and no address.
    void setAddress(const QString &url);
    void setNext(const QVector<SingerAndSong> &singerAndSong);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString address_;
    QImage code_;           // one pixel per module
    QImage scaled_;         // code_ as last drawn
    QStringList lines_;
};

} // namespace lirana
