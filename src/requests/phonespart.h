#pragma once
// Songs asked for from the singers' phones: the switch and the key button
// on the control panel's page, the queue below them, the page server, the
// way-in screen over the video ("q") and the banner naming who sings.

#include "core/savereport.h"
#include "requests/songqueue.h"
#include "widgets/speedbutton.h"

#include <QElapsedTimer>
#include <QFont>
#include <QList>
#include <QObject>
#include <QRect>
#include <QString>

#include <memory>
#include <optional>

class QCheckBox;
class QLabel;
class QListWidget;
class QPushButton;
class QTimer;
class QWidget;

namespace lirana {

class Dialogs;
class Panel;
class PhonesScreen;
class SettingSwitch;
class SongLibrary;
class Transport;
struct Song;

class SongLengths;

namespace requests {
class NextSingerLine;
class PhoneRouter;
class PhoneListener;
class QueueWaits;
class QueuePanel;
class SongQueue;
struct QueueEntry;
} // namespace requests

class PhonesPart : public QObject {
    Q_OBJECT
public:
    struct Needs {
        QString programFolder;  // ending in "/"
        std::shared_ptr<Dialogs> dialogs;
        Transport *transport = nullptr;
        const SongLibrary *library = nullptr;
        QWidget *room = nullptr;       // the window: parent of the screens over the video
        QRect screenRect;              // the way-in screen's place: the cover's
        QWidget *cover = nullptr;      // while it shows, so does the way-in screen
        const QWidget *bannerLook = nullptr;  // the title banner, whose look the singer's banner takes
        QWidget *page = nullptr;       // the control panel's page
    };
    PhonesPart(const Needs &needs, QObject *parent);
    ~PhonesPart() override;

    QList<CommandKey> commands();
    // The start-up loading, last: the queue, then the switch.
    void load();

    QCheckBox *CheckBoxPedidos = nullptr;  // "Pedidos por celular"
    QPushButton *ButtonNuevaClave = nullptr;
    QLabel *LabelCola = nullptr;
    QListWidget *ListBoxCola = nullptr;    // "Ana — Tema", first to sing on top
    QPushButton *ButtonQuitar = nullptr, *ButtonPrimero = nullptr;
    QPushButton *ButtonNuevaNoche = nullptr;  // turns counted afresh, after a question
    QPushButton *ButtonCola = nullptr;     // opens the console, as "c" does
    requests::QueuePanel *PanelCola = nullptr;  // the host's console of the rotation; never lent
    PhonesScreen *PanelPedidos = nullptr;  // the way in: QR code, address, next singers
    requests::NextSingerLine *siguiente = nullptr;  // "Siguiente: Luis — Tema" and its switch
    Panel *PanelCanta = nullptr;           // "Canta: Ana — Tema"
    QTimer *TimerCanta = nullptr;

    void ButtonNuevaClaveClick();
    void ButtonQuitarClick();
    void ButtonPrimeroClick();
    void ButtonNuevaNocheClick();
    void toggleScreen();  // "q"
    void toggleConsole(); // "c"
    // The host moved the key of the song playing: a queued singer's song
    // keeps it for tonight, and the history shows it.
    void keyMoved(int semitones);
    // "Canta: Ana — Tema" at the bottom of the room for a few seconds, as
    // large as the window it is in makes the room's banners.
    void showSinger(const QString &singer, const QString &song);

    // Whether the switch is on and the queue holds a song of a singer not
    // on hold: "s" then sings the next request.
    bool leads() const;
    // Starts the next request whose song is still there; what it started,
    // or nothing when none was. The request leaves the queue, sung, when
    // the player says its song has started. A press within a moment of
    // the last request handed over is ignored.
    std::optional<requests::QueueEntry> playNext();

    requests::SongQueue &queue() const { return *cola_; }
    // How long each request waits; where who is held is told.
    requests::QueueWaits &waits() const { return *waits_; }
    // The page's address with its key; empty while the server is off.
    const QString &pedidosUrl() const { return pageUrl_; }
    // The host's own page's address, with the host's key (new each time the
    // switch goes on); shown only on the console. Empty while the server is off.
    const QString &remoteUrl() const { return hostUrl_; }

signals:
    // The host's page asked for what the window's key does (the key's
    // character: 's', 'd', '+', ...); sent once the page's request is answered.
    void remoteKey(QChar key);

public:
    // The way-in screen follows what the room sees now (the cover, the stage).
    void updateScreen();

private:
    bool start();
    bool listening() const;
    void stop();
    void loadQueue();
    void queueChanged();
    void saveQueue();
    void showQueue();
    void showRemote();

    QString folder_;
    std::shared_ptr<Dialogs> dialogs_;
    Transport *transport_;
    QWidget *room_;
    QWidget *cover_;
    QFont singerFont_;   // the banner's, in the host's window
    QWidget *queueRow_ = nullptr;
    SettingSwitch *switch_ = nullptr;
    std::unique_ptr<requests::SongQueue> cola_;
    SongLengths *lengths_ = nullptr;
    requests::QueueWaits *waits_ = nullptr;
    std::unique_ptr<requests::PhoneRouter> router_;
    // Made when the switch is first turned on (the network module loaded then).
    std::unique_ptr<requests::PhoneListener> server_;
    QString pageUrl_;
    QString hostUrl_;
    SaveReport queueSaves_;
    quint64 handedOver_ = 0;     // the request whose song the player has not started yet
    std::optional<requests::QueueEntry> playing_;  // the request whose song plays now
    QElapsedTimer handedClock_;  // since the last request was handed over, or its song started
    bool screenAsked_ = false;   // "q" shows the way-in screen over the video
    bool betweenSongs_ = false;  // a song ended and the next has not started
    std::unique_ptr<QObject> coverWatch_;
};

} // namespace lirana
