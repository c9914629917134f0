#pragma once
// The sound of the songs, as the host sets it: the key ("+", "-"), the
// volume and mute (",", ".", "m"), even loudness (a switch on the control
// panel), and the one indicator over the video they share.

#include "core/savereport.h"
#include "widgets/speedbutton.h"

#include <QList>
#include <QFont>
#include <QObject>
#include <QString>

class QCheckBox;
class QTimer;
class QWidget;

namespace lirana {

class Panel;
class SettingSwitch;
class VideoPlayer;

class SoundPart : public QObject {
    Q_OBJECT
public:
    struct Needs {
        QString programFolder;  // ending in "/"
        VideoPlayer *player = nullptr;  // may be null: no video could be set up
        QWidget *room = nullptr;        // the indicator's parent: the window
        const QWidget *bannerLook = nullptr;  // the title banner, whose look the indicator takes
        QWidget *page = nullptr;        // the control panel's page for the switch
    };
    SoundPart(const Needs &needs, QObject *parent);

    // The keys, for the title bar's table of commands.
    QList<CommandKey> commands();
    // The start-up loading: even loudness, then the volume.
    void load();

    // The key, shown for a moment after a change; the volume shows there too.
    Panel *PanelTono = nullptr;
    QTimer *TimerTono = nullptr;
    QCheckBox *CheckBoxVolumen = nullptr;  // "Volumen parejo"

    void keyUp() { moveKey(+1); }
    void keyDown() { moveKey(-1); }
    void volumeDown();
    void volumeUp();
    void toggleMute();
    // A short line where the key shows, for ms milliseconds; shown again,
    // it shows for the full time again. It grows to the left for a caption
    // wider than itself, and a caption wider than the room goes on over more
    // lines. It takes the size of the window it is in (see roomScale).
    void showNotice(const QString &caption, int ms);

signals:
    // The songs' sound went off or came back ("m", or a level chosen while off).
    void mutedChanged(bool muted);

private:
    void moveKey(int semitones);
    void moveVolume(int step);
    void showVolume();

    QString folder_;
    VideoPlayer *player_;
    QFont noticeFont_;   // in the host's window
    SettingSwitch *evenLoudness_ = nullptr;
    SaveReport levelSaves_;
};

} // namespace lirana
