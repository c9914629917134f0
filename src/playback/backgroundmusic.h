#pragma once
// Music between singers: a folder of music the host chooses, played
// shuffled by a player of its own whenever no song plays, fading in as a
// song ends or stops and out under the next song's start, then paused where
// it was. The transport's signals say when; its player says whether a song
// is loaded. Its own level, the songs' mute, "n" for the next file, and the
// music's name over the room between songs.

#include "core/savereport.h"
#include "playback/musicplayer.h"
#include "widgets/speedbutton.h"

#include <QElapsedTimer>
#include <QFont>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class QLineEdit;
class QPushButton;
class QSpinBox;
class QTimer;
class QWidget;

namespace lirana {

class Dialogs;
class MusicDeck;
class Panel;
class Transport;

class BackgroundMusic : public QObject {
    Q_OBJECT
public:
    struct Needs {
        QString programFolder;  // ending in "/"
        Dialogs *dialogs = nullptr;
        QWidget *room = nullptr;              // the window: the chooser's parent, the name's place
        const QWidget *bannerLook = nullptr;  // the title banner, whose look the name takes
        QWidget *page = nullptr;              // the control panel's page for the rows
        Transport *transport = nullptr;
        // The music's player; empty: the real one, its sound where
        // LIRANA_AUDIO_OUTPUT says.
        std::function<std::unique_ptr<MusicPlayer>()> makePlayer;
    };
    BackgroundMusic(const Needs &needs, QObject *parent);
    ~BackgroundMusic() override;

    // The key, for the title bar's table of commands.
    QList<CommandKey> commands();
    // The start-up loading: the level, then the folder, whose music starts
    // at once when no song plays.
    void load();

    // "n": the next file, at once, at the level the music has now.
    void next();
    // The songs' mute ("m") silences the music too.
    void setMuted(bool muted);
    // "Volumen de fondo": applied and saved at once.
    void setLevel(int percent);
    // The buttons of the page.
    void chooseFolder();
    void clearFolder();

    int level() const { return level_; }
    QString folder() const { return folder_; }
    // Null while no folder is chosen.
    MusicPlayer *player() const { return player_.get(); }
    // The file it plays or has paused; empty while it has none to play (no
    // folder, none in it, or none it could play).
    QString file() const { return file_; }

    QLineEdit *EditFondo = nullptr;        // the folder, as saved
    QPushButton *ButtonFondo = nullptr;    // "Carpeta"
    QPushButton *ButtonSinFondo = nullptr; // "Ninguna"
    QSpinBox *SpinFondo = nullptr;         // "Volumen de fondo"
    Panel *PanelMusica = nullptr;          // "Música: Título" between songs

private:
    // Puts the folder (as the setting holds it) in force; empty: no music.
    void applyFolder(const QString &folder);
    void saveFolder(const QString &folder);
    bool songPlays() const;
    // A song ended or stopped: the music comes (back) in.
    void rise();
    // A song starts: the music goes under it.
    void fall();
    void fadeStep();
    void applyVolume();
    void playNextFile();
    void fileFinished(bool playedToEnd);
    void showTitle();

    QString programFolder_;
    Dialogs *dialogs_;
    QWidget *room_;
    Transport *transport_;
    std::function<std::unique_ptr<MusicPlayer>()> makePlayer_;
    QFont titleFont_;

    QString folder_;
    int level_;
    bool muted_ = false;
    std::unique_ptr<MusicDeck> deck_;
    std::unique_ptr<MusicPlayer> player_;
    QString file_;      // the file loaded, empty: none
    QString title_;
    int failures_ = 0;  // files in a row that could not be played

    // The fade: how far in the music is (0 to 1) and which way it goes.
    double fade_ = 0;
    bool rising_ = false;
    QTimer *fadeTimer_;
    QElapsedTimer fadeClock_;

    SaveReport folderSaves_;
    SaveReport levelSaves_;
};

} // namespace lirana
