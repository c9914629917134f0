#pragma once
// The sound of the songs, as the host sets it: the key ("+", "-"), the
// tempo ("<", ">"), the guide voice ("v"), the volume and mute (",", ".",
// "m"), even loudness and cutting a silent end (switches on the control
// panel), the sound's delay (a number there), and the one indicator over
// the video they share.

#include "core/savereport.h"
#include "playback/audiofilters.h"
#include "widgets/speedbutton.h"

#include <QList>
#include <QFont>
#include <QObject>
#include <QString>

class QCheckBox;
class QLabel;
class QSpinBox;
class QTimer;
class QWidget;

namespace lirana {

class Panel;
class SettingSwitch;
class VideoPlayer;
struct Song;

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
    // The start-up loading: the switches, the delay, then the volume.
    void load();

    // The key, shown for a moment after a change; the volume shows there too.
    Panel *PanelTono = nullptr;
    QTimer *TimerTono = nullptr;
    QCheckBox *CheckBoxVolumen = nullptr;  // "Volumen parejo"
    QCheckBox *CheckBoxSilencio = nullptr; // "Cortar silencio final"
    QLabel *LabelRetraso = nullptr;
    QSpinBox *SpinBoxRetraso = nullptr;    // "Retraso del sonido", in ms

    void keyUp() { moveKey(+1); }
    void keyDown() { moveKey(-1); }
    void volumeDown();
    void volumeUp();
    void toggleMute();
    void slower() { moveTempo(-kTempoStep); }
    void faster() { moveTempo(+kTempoStep); }
    // The song's next guide voice: a channel, then another track.
    void nextVoice();
    // A short line where the key shows, for ms milliseconds; shown again,
    // it shows for the full time again. It grows to the left for a caption
    // wider than itself, and a caption wider than the room goes on over more
    // lines. It takes the size of the window it is in (see roomScale).
    void showNotice(const QString &caption, int ms);
    // A song just handed to the player starts in the key asked for it.
    void songLoaded(const Song &song);

signals:
    // The host moved the key of the song playing; semitones is the new key.
    void keyMoved(int semitones);

signals:
    // The songs' sound went off or came back ("m", or a level chosen while off).
    void mutedChanged(bool muted);

private:
    void moveKey(int semitones);
    void moveTempo(int step);
    void setAudioDelay(int ms);
    void moveVolume(int step);
    void showVolume();

    QString folder_;
    VideoPlayer *player_;
    QFont noticeFont_;   // in the host's window
    SettingSwitch *evenLoudness_ = nullptr;
    SettingSwitch *silenceTrim_ = nullptr;
    SaveReport levelSaves_;
    SaveReport delaySaves_;
};

} // namespace lirana
