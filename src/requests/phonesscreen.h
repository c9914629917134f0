#pragma once
// The screen that shows the room the way in: a box over the cover picture
// (or the video) with "Escanea para pedir tu canción", the page's address
// as a QR code and in text, and who sings next. The widget covers the
// room; only its box is drawn, and nothing takes the mouse, so the picture
// and the controls around it stay seen and in reach. Painted, plain text
// only: the names come from strangers' phones.

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPair>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QVector>
#include <QWidget>

class QPainter;

namespace lirana {

using SingerAndSong = QPair<QString, QString>;

// The lines under "Próximos:", "1. Ana — Tema" ("1. Tema" without a singer),
// for the first kScreenSingers; control characters (a file name may hold a
// line break) show as spaces.
QStringList nextSingerLines(const QVector<SingerAndSong> &singerAndSong);

class PhonesScreen : public QWidget {
    Q_OBJECT
public:
    explicit PhonesScreen(QWidget *parent = nullptr);

    // The page's address; empty shows no code, no address and no call to scan.
    void setAddress(const QString &url);
    void setNext(const QVector<SingerAndSong> &singerAndSong);

    // Where things go for the widget's size now: the box, the code in it,
    // and each line as drawn (cut with "…" only when it does not fit).
    struct Line {
        QRect rect;
        QString text;
        QFont font;
        QColor colour;
        Qt::Alignment alignment;   // across the box
    };
    struct Layout {
        QRect box;
        QRect code;   // empty without an address
        QVector<Line> lines;
    };
    const Layout &layout() const { return layout_; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    class Box;
    // The layout made again for the size and contents now; the box follows.
    void arrange();
    void paintBox(QPainter &painter) const;

    Box *box_;
    QString address_;
    QImage code_;           // one pixel per module
    QImage scaled_;         // code_ as drawn
    QStringList next_;
    Layout layout_;
};

} // namespace lirana
