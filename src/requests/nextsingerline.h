#pragma once
// "Siguiente: Luis — Tema" at the bottom of the video, in the title
// banner's dress, while a song nears its end and for a few seconds after
// the "Canta:" banner at its start: the room always knows who is next. One
// of the room's widgets, so it goes to the singers' screen with the others.
// Its switch, "Mostrar siguiente", stands beside the phones' own and shows
// with it.

#include <QFont>
#include <QObject>
#include <QPointer>
#include <QString>

class QCheckBox;
class QTimer;
class QWidget;

namespace lirana {

class Panel;
class SettingSwitch;
class Transport;

namespace requests {

class QueueWaits;
class SongQueue;

// Whether the line is due at this point of a song (seconds; negative:
// unknown): in its last kNextLineEndSeconds, and for kNextLineStartSeconds
// from bannerEnd, when the "Canta:" banner has gone (0 for a song without it).
bool nextLineDue(double position, double duration, double bannerEnd);

// The line's text for the next singer and their song's name.
QString nextLineText(const QString &singer, const QString &song);

class NextSingerLine : public QObject {
    Q_OBJECT
public:
    struct Needs {
        QString programFolder;   // ending in "/"
        Transport *transport = nullptr;
        const SongQueue *queue = nullptr;
        const QueueWaits *waits = nullptr;    // who is held: passed over
        QWidget *room = nullptr;              // parent of the line, over the video
        const QWidget *bannerLook = nullptr;  // the title banner, whose look it takes
        const QWidget *singerBanner = nullptr;  // "Canta:": the line never hides it
        QWidget *switchRow = nullptr;         // the phones' switch row on the control panel
    };
    NextSingerLine(const Needs &needs, QObject *parent);

    QCheckBox *CheckBoxSiguiente = nullptr;   // "Mostrar siguiente"
    Panel *PanelSiguiente = nullptr;          // "Siguiente: Luis — Tema"

    // The start-up loading of the switch: on unless the host turned it off.
    void load();
    // The phones' switch came on or went off: this one shows with it, and
    // the line is only ever shown while it is on.
    void setActive(bool on);
    // The line shown or hidden for the song playing now and the queue.
    void update();

private:
    Transport *transport_;
    const SongQueue *queue_;
    const QueueWaits *waits_;
    const QWidget *singerBanner_;
    QFont font_;   // the banner's, in the host's window
    SettingSwitch *switch_ = nullptr;
    QTimer *timer_ = nullptr;
    QPointer<QWidget> scaledFor_;   // the window the line was last sized in
    bool active_ = false;
};

} // namespace requests
} // namespace lirana
