#pragma once
// The one main window. It owns the controls of the game for the whole run;
// behaviour is their event handlers, named after their control and event,
// defined in tform1_*.cpp by concern. Everything added since is a part of
// its own area that owns its widgets: the window creates the parts, hands
// each what it needs and connects their signals.

#include "app/formservices.h"
#include "app/instanceguard.h"

#include <QElapsedTimer>
#include <QWidget>
#include <memory>
#include <optional>

class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTimer;

namespace lirana {
class FileListBox;
class FocusSink;
class LibraryPart;
class Memo;
class Panel;
class PhonesPart;
class PictureBox;
class SongLibrary;
class SoundPart;
class SpeedButton;
class StagePart;
class Transport;
struct CommandKey;
struct Song;
} // namespace lirana

class TForm1 : public QWidget {
    Q_OBJECT
public:
    explicit TForm1(lirana::FormServices services, QWidget *parent = nullptr);
    ~TForm1() override;

    // True when another copy runs: the window must not be shown.
    bool refused() const { return refused_; }
    // Shows the window the first time: FormShow, then centred, then visible.
    void showFirst();

    const lirana::FormServices &services() const { return services_; }

    // ---- shell: start-up, title bar, version box, focus sink
    lirana::Panel *Panel1 = nullptr;      // title bar
    QLabel *Label1 = nullptr;             // "LIRANA"
    lirana::SpeedButton *SpeedButton1 = nullptr, *SpeedButton2 = nullptr,
                        *SpeedButton3 = nullptr, *SpeedButton4 = nullptr,
                        *SpeedButton5 = nullptr, *SpeedButton7 = nullptr,
                        *SpeedButton8 = nullptr, *SpeedButton9 = nullptr,
                        *SpeedButton10 = nullptr, *SpeedButton11 = nullptr,
                        *SpeedButton12 = nullptr, *SpeedButton13 = nullptr,
                        *SpeedButton14 = nullptr, *SpeedButton15 = nullptr,
                        *SpeedButton16 = nullptr, *SpeedButton17 = nullptr,
                        *SpeedButton19 = nullptr, *SpeedButton20 = nullptr,
                        *SpeedButton21 = nullptr, *SpeedButton22 = nullptr,
                        *SpeedButton23 = nullptr, *SpeedButton24 = nullptr,
                        *SpeedButton25 = nullptr;
    lirana::FocusSink *Button1 = nullptr;  // focus sink under the player
    lirana::Panel *Panel17 = nullptr;      // version box
    QLabel *Label22 = nullptr;             // version label

    void FormCreate();
    void FormShow();
    void FormMouseDown();
    void SpeedButton8Click();   // minimise
    void SpeedButton12Click();  // maximise
    void SpeedButton4Click();   // close, with the question
    void SpeedButton3Click();   // "e"
    void Button1Click();
    void wireChrome();          // key map and title-bar mouse rules
    void buildPlayerMenu();     // the video's own right-click menu

    // The title-bar buttons in stacking order, hidden ones included.
    QList<lirana::SpeedButton *> commandButtons() const;

    // ---- playback: player, playlist, transport, cover timer, title banner
    lirana::VideoPlayer *WindowsMediaPlayer1 = nullptr;
    lirana::FileListBox *FileListBox1 = nullptr;
    lirana::Panel *Panel4 = nullptr;       // title banner
    lirana::Memo *Memo1 = nullptr;         // scratch buffer
    QTimer *Timer3 = nullptr;              // cover timer
    bool Pausado = false;

    void buildPlayback();
    void SpeedButton1Click();   // Next
    void SpeedButton2Click();   // Previous
    void SpeedButton11Click();  // play the selected entry
    void playTest(int Edita);
    void SpeedButton14Click();
    void SpeedButton15Click();
    void SpeedButton16Click();
    void SpeedButton17Click();
    void SpeedButton19Click();
    void SpeedButton20Click();
    void SpeedButton21Click();
    void SpeedButton22Click();
    void SpeedButton23Click();
    void SpeedButton24Click();
    void SpeedButton5Click();   // pause or resume
    void Timer3Timer();
    void FileListBox1DblClick();
    void CargaPruebas();
    void CargaTítulo();
    // Reads the playlist folder again at once (the folder watch does it by
    // itself within a moment); the selection stays on the same song.
    void refreshPlaylist();
    // Last step of the start-up loading, also when it failed: the media
    // folder when no folder was applied.
    void startPlaylist();

private:
    // Next and Previous are one algorithm with three differences.
    enum class Step { Next, Previous };
    void stepPlaylist(Step step);
    // Starts the cover timer unless it already counts down.
    void enableCoverTimer();
    // Runs Timer3Timer, never before the full three seconds have passed.
    void coverTimerTick();
    lirana::VideoPlayer &player() const;
    QElapsedTimer coverClock_;

public:

    // ---- sound cues
    QListWidget *ListBox2 = nullptr;       // cue files
    lirana::LazySoundPlayer MediaPlayer1;
    int errorCue = 1;

    void buildCues();
    void PlaySoundFile(const QString &path);
    void SpeedButton9Click();   // next error cue
    void SpeedButton10Click();  // points cue
    void SpeedButton13Click();  // error cues back to the first

    // ---- settings: cover screen, control panel, setting files
    lirana::Panel *Panel2 = nullptr;       // cover screen
    lirana::PictureBox *Image1 = nullptr;
    lirana::Panel *Panel5 = nullptr;       // control panel
    QLabel *Label4 = nullptr, *Label58 = nullptr, *Label59 = nullptr;
    QLineEdit *Edit18 = nullptr, *Edit22 = nullptr;
    QPushButton *SpeedButton32 = nullptr, *SpeedButton39 = nullptr;

    void buildSettings();
    void loadSettings();        // the start-up loading, last step of FormShow
    void SpeedButton25Click();  // show the control panel
    void Label58Click();
    void Panel5MouseDown();
    void SpeedButton32Click();  // cover chooser
    void SpeedButton39Click();  // folder chooser
    void Edit18MouseMove();
    void Edit22MouseMove();

    // ---- the parts it composes
    lirana::Transport *transport = nullptr;  // every song starts here
    lirana::SongLibrary *songs = nullptr;     // the songs the playlist shows
    lirana::SoundPart *sound = nullptr;       // key, volume, even loudness
    lirana::LibraryPart *library = nullptr;   // search, subfolders, the count line
    lirana::PhonesPart *phones = nullptr;     // songs asked for from the singers' phones
    lirana::StagePart *stage = nullptr;       // the singers' screen and the host's console

private:
    void buildParts();
    // The parts' unseen commands join the title bar's buttons.
    void addCommands(const QList<lirana::CommandKey> &commands);

public:
    // ---- downloads
    lirana::Panel *Panel3 = nullptr;       // progress panel
    QLabel *Label3 = nullptr;
    QProgressBar *Barra = nullptr;
    QPlainTextEdit *Memo4 = nullptr;
    QPushButton *Button4 = nullptr;        // "Descargar Karaokes"
    QTimer *Timer4 = nullptr;              // start-up sample offer

    void buildDownload();
    void FetchFile(const QString &name, const QString &remoteFolder);
    void FTPWork(qint64 workCount);
    void Button4Click();
    void SpeedButton7Click();   // catalogue download
    void Timer4Timer();

private:
    void placeLabel3();
    bool inMediaFolder(const QString &name) const;
    void runDownload(const char *heading, const std::function<void()> &fetches);
    void paintProgress();
    QString progressLabel_;
    int progressPosition_ = -1; // -1: byte mode, the bar is left alone

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    void buildShell();
    void stackControls();
    void wireHandlers();

    lirana::FormServices services_;
    std::unique_ptr<lirana::InstanceGuard> guard_;
    bool refused_ = false;
};
