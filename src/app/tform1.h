#pragma once
// The one main window. It owns every control for the whole run; behaviour is
// its event handlers, named after their control and event. Each handler is
// defined in the folder of the area that owns it.

#include "app/formservices.h"
#include "app/instanceguard.h"
#include "requests/serverplace.h"

#include <QElapsedTimer>
#include <QWidget>
#include <memory>
#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QScreen;
class QTimer;

namespace lirana {
class ConsolePicture;
class FileListBox;
class FocusSink;
class Memo;
class Panel;
class PictureBox;
class PhonesScreen;
class SearchBox;
class SingersWindow;
class SongUnpacker;
class SpeedButton;
class WidgetLoan;
namespace requests {
class PhoneRouter;
class PhoneServer;
class SongQueue;
struct NowSinging;
} // namespace requests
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
    // A zipped song plays once it is unpacked, off this thread. With title,
    // the banner follows as after Previous; with report, what fails when it
    // starts is reported, as for "r".
    void startZipped(const QString &path, bool title, bool report);
    void zippedReady(const QString &media);
    void zippedFailed();
    // A song that is not zipped starts: the last one unpacked goes.
    void leaveZipped();
    lirana::SongUnpacker *unpacker_ = nullptr;
    bool zipInUse_ = false;
    QString zipPath_;   // the zip whose song plays, or is being unpacked
    bool zipTitle_ = false;
    bool zipReport_ = false;
    // Starts the cover timer unless it already counts down.
    void enableCoverTimer();
    // Runs Timer3Timer, never before the full three seconds have passed.
    void coverTimerTick();
    lirana::VideoPlayer &player() const;
    QElapsedTimer coverClock_;

public:

    // ---- sound cues
    QListWidget *ListBox2 = nullptr;       // cue files
    std::unique_ptr<lirana::SoundPlayer> MediaPlayer1;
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
    // A setting file's text; nothing when it is missing, or refused as too
    // large (then reported).
    std::optional<QString> readSetting(const QString &path);
    void SpeedButton25Click();  // show the control panel
    void Label58Click();
    void Panel5MouseDown();
    void SpeedButton32Click();  // cover chooser
    void SpeedButton39Click();  // folder chooser
    void Edit18MouseMove();
    void Edit22MouseMove();

    // ---- key change and even loudness
    lirana::SpeedButton *SpeedButtonTonoMas = nullptr;   // "+": key up
    lirana::SpeedButton *SpeedButtonTonoMenos = nullptr; // "-": key down
    lirana::Panel *PanelTono = nullptr;    // the key, shown for a moment after a change
    QTimer *TimerTono = nullptr;
    QCheckBox *CheckBoxVolumen = nullptr;  // "Volumen parejo"

    void buildKeyShift();
    void SpeedButtonTonoMasClick();
    void SpeedButtonTonoMenosClick();
    void TimerTonoTimer();
    void buildVolumen();
    void loadVolumen();         // first step of the start-up loading
    void CheckBoxVolumenClick();

private:
    void moveKey(int semitones);
    // The indicator shows the caption for its full time again; it grows to
    // the left for a caption wider than itself.
    void showIndicator(const QString &caption);

public:
    // ---- song library: subfolders, the count line, the search
    QCheckBox *CheckBoxSubcarpetas = nullptr; // "Incluir subcarpetas"
    QLabel *LabelCanciones = nullptr;      // "12.345 canciones"
    QLabel *LabelBuscar = nullptr;         // "Buscar"
    lirana::SearchBox *EditBuscar = nullptr;
    lirana::SpeedButton *SpeedButtonBuscar = nullptr; // "b"

    void buildLibrary();
    void loadSubcarpetas();     // first step of the start-up loading, before any folder is read
    void CheckBoxSubcarpetasClick();
    void SpeedButtonBuscarClick();
    void EditBuscarChange();
    void EditBuscarTaken();     // Enter: plays the highlighted song
    void EditBuscarCancelled(); // Escape

public:
    // ---- songs asked for from the singers' phones (src/requests/)
    QCheckBox *CheckBoxPedidos = nullptr;  // "Pedidos por celular"
    QPushButton *ButtonNuevaClave = nullptr;
    QLabel *LabelCola = nullptr;
    QListWidget *ListBoxCola = nullptr;    // "Ana — Tema", first to sing on top
    QPushButton *ButtonQuitar = nullptr, *ButtonPrimero = nullptr;
    lirana::PhonesScreen *PanelPedidos = nullptr; // the way in: QR code, address, next singers
    lirana::Panel *PanelCanta = nullptr;   // "Canta: Ana — Tema"
    QTimer *TimerCanta = nullptr;
    lirana::SpeedButton *SpeedButtonPedidos = nullptr; // "q"
    void buildRequests();
    void loadPedidos();         // last step of the start-up loading
    void CheckBoxPedidosClick();
    void ButtonNuevaClaveClick();
    void ButtonQuitarClick();
    void ButtonPrimeroClick();
    void SpeedButtonPedidosClick();
    // Whether the switch is on and the queue holds songs: "s" then sings the next request.
    bool queueLeads() const;
    void playQueued();
    lirana::requests::SongQueue &queue() const { return *cola_; }
    // The page's address with its key; empty while the server is off.
    const QString &pedidosUrl() const { return pageUrl_; }
private:
    bool startPedidos();
    void stopPedidos();
    void loadQueue();
    void queueChanged();
    void saveQueue();
    void showQueue();
    QList<QWidget *> queueRows() const;
    void placeQueueRows(bool shown);
    void updatePhonesScreen();
    lirana::requests::NowSinging nowSinging() const;
    std::unique_ptr<lirana::requests::SongQueue> cola_;
    std::unique_ptr<lirana::requests::PhoneRouter> router_;
    lirana::requests::PhoneServer *server_ = nullptr;
    lirana::requests::ServerPlace place_;
    QString pageUrl_;
    bool queueSaveFailed_ = false;
    QString queuedUrl_, queuedSinger_; // the song from the queue now playing
    bool screenAsked_ = false;         // "q" shows the way-in screen over the video
    bool betweenSongs_ = false;        // a song ended and the next has not started
    std::unique_ptr<QObject> coverWatch_; // the cover shown or hidden moves the way-in screen

public:
    // ---- the singers' screen and the host's console (src/screens/)
    QLabel *LabelPantalla = nullptr;          // "Pantalla de cantantes"
    QComboBox *ComboBoxPantalla = nullptr;    // "Ninguna", "HDMI-1 — 1920 × 1080"
    lirana::SingersWindow *FormCantantes = nullptr; // the singers' window; null while one window
    lirana::ConsolePicture *PanelConsola = nullptr; // the room's picture on the host's window
    void buildScreens();
    void loadPantalla();        // a step of the start-up loading
    void ComboBoxPantallaChange();
    // The chosen screen, connected or not; empty: "Ninguna".
    const QString &pantalla() const { return pantalla_; }
private:
    void fillScreenList();
    // The singers' window opened, moved or closed for the choice and the
    // screens connected now.
    void applyPantalla();
    void openStage(QScreen *screen);
    void closeStage();
    // What the room sees, bottom to top.
    QList<QWidget *> roomWidgets() const;
    QString pantalla_;
    QString stageScreen_;                     // the screen FormCantantes covers
    lirana::WidgetLoan *roomLoan_ = nullptr;  // the room's widgets, while on FormCantantes
    lirana::WidgetLoan *coverButtonLoan_ = nullptr; // the cover's own button, kept on the console
    QWidget *coverButtons_ = nullptr;         // its place over PanelConsola

public:
    // ---- the songs' volume and mute (src/playback/tform1_nivel.cpp)
    lirana::SpeedButton *SpeedButtonVolMenos = nullptr; // ",": 5 % down
    lirana::SpeedButton *SpeedButtonVolMas = nullptr;   // ".": 5 % up
    lirana::SpeedButton *SpeedButtonSilencio = nullptr; // "m": mute, unmute
    void buildNivel();
    void loadNivel();           // a step of the start-up loading
    void SpeedButtonVolMenosClick();
    void SpeedButtonVolMasClick();
    void SpeedButtonSilencioClick();
private:
    void moveVolume(int step);
    void showVolume();
    void saveNivel(int percent);
    bool nivelSaveFailed_ = false;  // said once until a save works again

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
