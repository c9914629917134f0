/*
 * Builds the main window and joins its pieces into one program. The constructor makes the
 * controls, then the parts that work on them, then the stacking and the handlers, and ends in
 * FormCreate, which refuses the start when another copy runs. After that showFirst places the
 * window, runs FormShow to load the settings and the parts, and makes it visible. The order
 * matters: later steps follow pointers that earlier ones set, and the destructor takes the parts
 * down before the controls they use.
 */
#include "app/tform1.h"

#include "app/application.h"
#include "app/keymap.h"
#include "app/layout.h"
#include "core/errorreport.h"
#include "core/fsname.h"
#include "download/fetch.h"
#include "library/librarypart.h"
#include "library/libraryconstants.h"
#include "library/searchbox.h"
#include "library/songscratch.h"
#include "playback/backgroundmusic.h"
#include "playback/filelistbox.h"
#include "playback/musicconstants.h"
#include "playback/playbackconstants.h"
#include "playback/soundpart.h"
#include "playback/transport.h"
#include "requests/nextsingerline.h"
#include "requests/phonespart.h"
#include "requests/phonesscreen.h"
#include "requests/requestsconstants.h"
#include "screens/consolepicture.h"
#include "screens/screensconstants.h"
#include "screens/stagepart.h"
#include "settings/picturebox.h"
#include "widgets/controls.h"
#include "widgets/focussink.h"
#include "widgets/panelpages.h"
#include "widgets/speedbutton.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include <exception>
#include <utility>

using namespace lirana;
namespace L = lirana::layout;

namespace {

QFont tahoma(int pixels, bool bold = false)
{
    QFont f(QString::fromLatin1(L::kFontFamily));
    // Sized in pixels, not points, because the rectangles around the text are in pixels too; a
    // point size would grow with the screen's resolution and leave its box.
    f.setPixelSize(pixels);
    f.setBold(bold);
    return f;
}

// Sets three roles because widgets read their text colour from different ones: labels use
// WindowText, buttons ButtonText and edit fields Text. It changes a copy of the widget's palette,
// so the other roles stay as they were.
void setTextColor(QWidget *w, const QColor &c)
{
    QPalette p = w->palette();
    p.setColor(QPalette::WindowText, c);
    p.setColor(QPalette::ButtonText, c);
    p.setColor(QPalette::Text, c);
    w->setPalette(p);
}

// One title-bar button as its row in the form: caption, rectangle, look, tip.
struct ButtonSpec {
    // A pointer to member, so a row can name the field its button is stored in; buildShell fills
    // that field through this->*member.
    SpeedButton *TForm1::*member;
    const char *caption;
    QRect rect;
    int fontPixels;
    bool windowButton; // scroll-bar colour, hand cursor, kept at the right edge
    const char *tip;
};

// For the buttons addCommands makes; the same size as the one-letter buttons in buildShell's
// table.
constexpr int kCommandFontPixels = 11;

// Makes one button as a child of the bar, which then owns it. Being a direct child is also what
// lets commandButtons find it, so a button made under another parent would be missed by the remote
// keys.
SpeedButton *titleBarButton(QWidget *bar, const char *caption, const QRect &rect, int fontPixels,
                            bool windowButton, const char *tip)
{
    auto *button = new SpeedButton(QString::fromUtf8(caption), bar);
    button->setGeometry(rect);
    button->setFont(tahoma(fontPixels));
    button->setTextColor(windowButton ? L::kScrollBarColor : L::kTitleTextColor);
    if (tip)
        button->setToolTip(QString::fromUtf8(tip));
    if (windowButton) {
        button->setCursor(Qt::PointingHandCursor);
        // Holds the button to the right edge, so it moves along when the window is widened; the
        // others stay where their rectangle puts them.
        setAnchors(button, AnchorTop | AnchorRight);
    }
    return button;
}

} // namespace

// The services are moved into services_, so the body must read the member; the parameter is left
// emptied.
TForm1::TForm1(FormServices services, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint), services_(std::move(services))
{
    // Set before anything is built, so that an error during the building has somewhere to go. The
    // lambda holds this, which is why the destructor clears the sink. The dialogs are looked up at
    // each call and may be null; the text is then dropped here.
    setErrorSink([this](const QString &text) {
        if (services_.dialogs)
            services_.dialogs->errorReport(this, text);
    });
    setWindowTitle(QString::fromLatin1(L::kWindowCaption));
    resize(L::kWindowWidth, L::kWindowHeight);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, L::kWindowColor);
    setPalette(pal);
    setAutoFillBackground(true);
    setFont(tahoma(L::kFontPixels));

    // The order of these calls is fixed. buildParts uses the panels of buildShell as well as the
    // file list, the transport and Button4; stackControls follows phones and sound without a
    // check; wireHandlers reaches buildPlayerMenu, which reads the stage's console. FormCreate
    // comes last because it writes to finished controls.
    buildShell();
    buildPlayback();
    buildCues();
    buildSettings();
    buildDownload();
    buildParts();
    stackControls();
    wireHandlers();
    FormCreate();
}

TForm1::~TForm1()
{
    // The parts go while the window is whole: the room's widgets come home
    // first, and nothing watches the window's widgets as they go.
    delete std::exchange(stage, nullptr);
    // With exchange the member is already null while the part's destructor runs, so code called
    // back from there sees no half-destroyed part. The stage goes before phones and sound because
    // its return signal runs stackControls, which needs both of them alive.
    delete std::exchange(phones, nullptr);
    delete std::exchange(library, nullptr);
    delete std::exchange(sound, nullptr);
    // Before the player, whose callbacks it holds.
    delete std::exchange(transport, nullptr);
    // The sink captured this window; left in place, a later error would call into a destroyed
    // object.
    setErrorSink({});
}

// Creates the parts in order of need: each one is handed panels, a page and sometimes an earlier
// part. The stage is last because its list of widgets takes panels from phones, sound and the
// music.
void TForm1::buildParts()
{
    // The pages go below the panel's own controls, which keep their places;
    // the panel grows once to hold them.
    auto *pages = new PanelPages(Panel5, L::kPanelPagesTopLeft, FileListBox1->width(), L::kPanelPagesContentHeight);
    QWidget *libraryPage = pages->addPage(QString::fromUtf8(library::kLibraryPage));
    QWidget *soundPage = pages->addPage(QString::fromUtf8(playback::kSoundPage));
    QWidget *screensPage = pages->addPage(QString::fromUtf8(screens::kScreensPage));
    QWidget *requestsPage = pages->addPage(QString::fromUtf8(requests::kRequestsPage));
    QWidget *musicPage = pages->addPage(QString::fromUtf8(music::kMusicPage));
    // QRect::bottom() is the last row inside the rectangle, so 1 is added to get the height used:
    // pages at y 100 and 50 high have bottom 149 and end at 150. The margin comes on top of that.
    Panel5->resize(Panel5->width(), pages->geometry().bottom() + 1 + L::kPanelPagesBottomMargin);
    const QString folder = services_.programFolder;
    // Null when no player was made; the uses below allow for it.
    QWidget *video = WindowsMediaPlayer1 ? WindowsMediaPlayer1->widget() : nullptr;

    sound = new SoundPart({folder, WindowsMediaPlayer1, this, Panel4, soundPage}, this);
    addCommands(sound->commands());
    // A zipped song refused is said where the key shows, and logged.
    connect(transport, &Transport::songRefused, this, [this](const Song &song, const QString &reason) {
        const QString name = boxFileName(song.path.section(QLatin1Char('/'), -1));
        // Both values go in with one arg call, so a "%2" inside a file name is left as text. Two
        // chained calls would replace it with the reason.
        const QString text = QString::fromUtf8(playback::kZipRefusedText).arg(name, reason);
        qWarning().noquote() << text;
        sound->showNotice(text, playback::kZipRefusedMs);
    });

    // Owned as a child, found again by type: it talks to nobody but the
    // transport and the sound part, through their signals.
    auto *music = new BackgroundMusic({folder, services_.dialogs.get(), this, Panel4, musicPage, transport, {}}, this);
    addCommands(music->commands());
    connect(sound, &SoundPart::mutedChanged, music, &BackgroundMusic::setMuted);

    library = new LibraryPart({folder, songs, libraryPage}, this);
    addCommands(library->commands());
    connect(library, &LibraryPart::panelWanted, this, &TForm1::SpeedButton25Click);
    connect(library->EditBuscar, &SearchBox::moveHighlight, FileListBox1, &FileListBox::moveHighlight);
    // Enter: as a double click on the line, so Next and Previous go on from
    // the place of the song found in the whole list.
    connect(library, &LibraryPart::songTaken, this, [this] { guarded([this] { FileListBox1DblClick(); }); });
    // Gives the keyboard back to the focus sink, where FormShow put it at the start.
    connect(library, &LibraryPart::searchCancelled, this, [this] { Button1->setFocus(); });

    phones = new PhonesPart({folder, services_.dialogs, transport, songs, this, L::kCoverRect, Panel2, Panel4,
                             requestsPage},
                            this);
    addCommands(phones->commands());
    // A request's song starts in the key asked for it; a key moved while a
    // queued singer sings stays with that singer's song.
    connect(transport, &Transport::songLoaded, sound, &SoundPart::songLoaded);
    connect(sound, &SoundPart::keyMoved, phones, &PhonesPart::keyMoved);
    // The host's own page presses the window's keys: the same command as
    // the key typed, through the same button.
    connect(phones, &PhonesPart::remoteKey, this, [this](QChar key) {
        // The first enabled button with that character is clicked and the search ends; a disabled
        // one is passed over, so a later button with the same character can still answer. An
        // unknown key does nothing.
        for (SpeedButton *button : commandButtons()) {
            if (button->isEnabled() && sameCommandChar(QString(key), button->commandChar())) {
                guarded([button] { button->click(); });
                return;
            }
        }
    });

    // The singers' window stands for the video area, below the title bar.
    const QRect videoArea = video ? video->geometry() : L::kCoverRect;
    // The widgets that can move to the singers' window. The first entry is null when there is no
    // player.
    const QList<QWidget *> room = {video,
                                   Panel2,
                                   phones->PanelPedidos,
                                   Panel4,
                                   phones->PanelCanta,
                                   phones->siguiente->PanelSiguiente,
                                   sound->PanelTono,
                                   music->PanelMusica};
    stage = new StagePart({folder, this, WindowsMediaPlayer1, videoArea, Panel2, Button4, room, screensPage}, this);
    // A widget that changes parent lands on top of its new siblings, so the order has to be set
    // again once the room's widgets are back.
    connect(stage, &StagePart::returned, this, &TForm1::stackControls);
    connect(stage, &StagePart::changed, phones, &PhonesPart::updateScreen);
}

// Turns each command of a part into a button on the title bar. No member points to these buttons;
// they are reached as children of Panel1, through commandButtons.
void TForm1::addCommands(const QList<CommandKey> &commands)
{
    for (const CommandKey &c : commands)
        titleBarButton(Panel1, c.caption, c.rect, kCommandFontPixels, false, nullptr)->OnClick = c.run;
}

// Makes the controls that need no part: title bar, focus sink, player, cover, banner, version box,
// scratch memo, control panel and two timers. Their Qt parents own them, and nothing here is
// connected to a handler yet.
void TForm1::buildShell()
{
    Panel1 = new Panel(this);
    Panel1->setGeometry(0, 0, L::kWindowWidth, L::kTitleBarHeight);
    setAnchors(Panel1, AnchorLeft | AnchorTop | AnchorRight);
    // Presses on the bar go to eventFilter below, which starts the window drag.
    Panel1->installEventFilter(this);

    Label1 = new QLabel(QString::fromLatin1(kApplicationTitle), Panel1);
    Label1->setFont(tahoma(13, true));
    setTextColor(Label1, L::kTitleTextColor);
    // Needs the text and the bold font in place, since it measures the label with them.
    Label1->adjustSize();
    Label1->move(1, 0);

    // Row order is also stacking order, since a later sibling lies on top. The window buttons
    // overlap: the maximise one covers x 821 to 843 and "X" starts at 838, so "X" takes the shared
    // strip. The tall "&s" box still lines up with its neighbours: -17 + 49/2 and -3 + 21/2 both
    // give a centre at 7.5. What reaches outside the bar is clipped.
    const ButtonSpec visible[] = {
        {&TForm1::SpeedButton2, "&a", {62, -3, 21, 21}, 11, false, "Anterior (Tecla A)"},
        {&TForm1::SpeedButton1, "&s", {87, -17, 21, 49}, 11, false, "Siguiente (Tecla S)"},
        {&TForm1::SpeedButton3, "&e", {300, -3, 21, 21}, 11, false, "Exit, salir. (Tecla E)"},
        {&TForm1::SpeedButton12, "\u25A1\t", {821, -10, 23, 26}, 21, true, "Maximizar"},
        {&TForm1::SpeedButton4, "X", {838, -5, 23, 23}, 13, true, "Cerrar"},
        {&TForm1::SpeedButton5, "&d", {112, -3, 21, 21}, 11, false, "Detener (Tecla D)"},
        {&TForm1::SpeedButton8, "_", {803, -14, 23, 26}, 21, true, "Minimizar"},
        {&TForm1::SpeedButton25, "&t", {199, -3, 23, 22}, 11, false, "Tablero de control (Tecla T)"},
        // Below the bar's height: never seen, reached through their characters.
        {&TForm1::SpeedButton11, "&r", {62, 17, 21, 21}, 11, false, nullptr},
        {&TForm1::SpeedButton9, "&f", {87, 17, 21, 21}, 11, false, "X ERROR!!"},
        {&TForm1::SpeedButton10, "&g", {112, 17, 21, 21}, 11, false, "Asigna puntos equipo lado derecho"},
        {&TForm1::SpeedButton13, "&z", {137, 17, 21, 21}, 11, false, "X ERROR!!"},
        {&TForm1::SpeedButton7, "F", {162, 17, 21, 21}, 11, false, nullptr},
        {&TForm1::SpeedButton14, "&1", {62, 41, 21, 21}, 11, false, nullptr},
        {&TForm1::SpeedButton15, "&2", {87, 41, 21, 21}, 11, false, nullptr},
        {&TForm1::SpeedButton16, "&3", {112, 41, 21, 21}, 11, false, nullptr},
        {&TForm1::SpeedButton17, "&4", {137, 41, 21, 21}, 11, false, nullptr},
        {&TForm1::SpeedButton19, "&5", {162, 41, 21, 21}, 11, false, nullptr},
        {&TForm1::SpeedButton20, "&6", {187, 41, 21, 21}, 11, false, nullptr},
        {&TForm1::SpeedButton21, "&7", {212, 41, 21, 21}, 11, false, nullptr},
        {&TForm1::SpeedButton22, "&8", {237, 41, 21, 21}, 11, false, nullptr},
        {&TForm1::SpeedButton23, "&9", {262, 41, 21, 21}, 11, false, nullptr},
        {&TForm1::SpeedButton24, "&0", {287, 41, 21, 21}, 11, false, nullptr},
    };
    for (const ButtonSpec &b : visible)
        this->*b.member = titleBarButton(Panel1, b.caption, b.rect, b.fontPixels, b.windowButton, b.tip);

    Button1 = new FocusSink(QStringLiteral("Button1"), this);
    Button1->setGeometry(L::kFocusSinkRect);

    // Both the factory and its result may be empty. WindowsMediaPlayer1 then stays null, so code
    // that touches the player has to check it first.
    if (services_.makeVideoPlayer)
        WindowsMediaPlayer1 = services_.makeVideoPlayer(this);
    if (WindowsMediaPlayer1) {
        // Fills the window below the title bar; with all four edges anchored it grows and shrinks
        // with the window.
        WindowsMediaPlayer1->widget()->setGeometry(0, L::kTitleBarHeight, L::kWindowWidth,
                                                   L::kWindowHeight - L::kTitleBarHeight);
        setAnchors(WindowsMediaPlayer1->widget(), AnchorLeft | AnchorTop | AnchorRight | AnchorBottom);
    }

    Panel2 = new Panel(this);
    Panel2->setColor(Qt::black);
    Panel2->setGeometry(L::kCoverRect);
    setAnchors(Panel2, AnchorLeft | AnchorTop | AnchorRight | AnchorBottom);
    Image1 = new PictureBox(Panel2);
    Image1->setGeometry(L::kCoverImageRect);
    setAnchors(Image1, AnchorLeft | AnchorTop | AnchorRight | AnchorBottom);

    Panel4 = new Panel(this);
    Panel4->setGeometry(L::kBannerRect);
    Panel4->setColor(L::kBannerColor);
    Panel4->setFont(tahoma(L::kBannerFontPixels));
    setTextColor(Panel4, Qt::white);
    Panel4->setCaptionAlignment(Qt::AlignRight | Qt::AlignVCenter);
    Panel4->hide();

    Panel17 = new Panel(this);
    Panel17->setColor(L::kWindowColor);
    Panel17->setGeometry(L::kVersionBoxRect);
    setAnchors(Panel17, 0);
    Label22 = new QLabel(Panel17);
    Label22->setAlignment(Qt::AlignRight | Qt::AlignTop);
    Label22->setWordWrap(true);
    setTextColor(Label22, L::kVersionColor);

    Memo1 = new Memo(this);
    Memo1->setGeometry(L::kScratchRect);
    Memo1->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    Memo1->setText(QString::fromLatin1(L::kScratchInitial));
    Memo1->hide();

    // Starts hidden and at its basic size; buildParts later makes it taller to hold the parts'
    // pages.
    Panel5 = new Panel(this);
    Panel5->setGeometry(L::kControlPanelRect);
    Panel5->setRaised(true);
    Panel5->setColor(L::kWindowColor);
    Panel5->hide();
    Label4 = new QLabel(QStringLiteral("Portada"), Panel5);
    Label4->setGeometry(7, 3, 52, 16);
    Label58 = new QLabel(QStringLiteral(" X "), Panel5);
    Label58->setGeometry(410, 2, 12, 13);
    Edit18 = new QLineEdit(Panel5);
    Edit18->setGeometry(7, 20, 336, 22);
    // Read-only, so a path gets in through the button beside the field and not by typing.
    Edit18->setReadOnly(true);
    SpeedButton32 = new QPushButton(QStringLiteral("Elegir"), Panel5);
    SpeedButton32->setGeometry(344, 19, 73, 22);
    SpeedButton32->setToolTip(QStringLiteral("Seleccione una imagen para la portada del juego"));
    Label59 = new QLabel(QStringLiteral("Archivos de sonidos"), Panel5);
    Label59->setGeometry(7, 40, 130, 16);
    Edit22 = new QLineEdit(Panel5);
    Edit22->setGeometry(7, 56, 336, 22);
    Edit22->setReadOnly(true);
    SpeedButton39 = new QPushButton(QStringLiteral("Carpeta"), Panel5);
    SpeedButton39->setGeometry(344, 55, 73, 22);
    SpeedButton39->setToolTip(QStringLiteral("Seleccionar la carpeta de Karaokes"));

    // Only set up here, not started. Being single-shot, it gives one tick for each start.
    Timer3 = new QTimer(this);
    Timer3->setInterval(L::kCoverTimerMs);
    Timer3->setSingleShot(true);
    // A coarse timer may fire up to 5 % early, lifting the cover too soon.
    Timer3->setTimerType(Qt::PreciseTimer);
    // Runs from here on, but cannot tick before an event loop runs. FormCreate stops it when the
    // start is refused.
    Timer4 = new QTimer(this);
    Timer4->setInterval(L::kSampleOfferMs);
    Timer4->start();
}

// Raises the widgets one after another, so the last in the list ends on top. It runs at the end of
// building and again whenever the stage returns the room's widgets; phones and sound must exist
// both times.
void TForm1::stackControls()
{
    // Bottom to top; where two overlap, the later one is seen and takes the mouse.
    QWidget *player = WindowsMediaPlayer1 ? WindowsMediaPlayer1->widget() : nullptr;
    // The stage is gone already when it gives the room's widgets back as the window closes.
    QWidget *console = stage ? stage->PanelConsola : nullptr;
    // The music part has no member in the window, so it is looked up by type among the direct
    // children; the empty name matches whatever it is called.
    const auto *music = findChild<BackgroundMusic *>(QString(), Qt::FindDirectChildrenOnly);
    QWidget *musicTitle = music ? music->PanelMusica : nullptr;
    const QList<QWidget *> order = {ListBox2, Panel1, Button1, player, console, Panel2, phones->PanelPedidos, musicTitle,
                                    Panel4, phones->PanelCanta, phones->siguiente->PanelSiguiente, sound->PanelTono,
                                    Panel17, Memo1, Panel5, Panel3};
    for (QWidget *w : order)
        if (w)
            w->raise();
}

// Connects buttons and timers to the window's methods. It must come after buildParts, because the
// player's menu is also attached to the stage's console.
void TForm1::wireHandlers()
{
    const std::pair<SpeedButton *, void (TForm1::*)()> clicks[] = {
        {SpeedButton1, &TForm1::SpeedButton1Click},   {SpeedButton2, &TForm1::SpeedButton2Click},
        {SpeedButton3, &TForm1::SpeedButton3Click},   {SpeedButton4, &TForm1::SpeedButton4Click},
        {SpeedButton5, &TForm1::SpeedButton5Click},   {SpeedButton7, &TForm1::SpeedButton7Click},
        {SpeedButton8, &TForm1::SpeedButton8Click},   {SpeedButton9, &TForm1::SpeedButton9Click},
        {SpeedButton10, &TForm1::SpeedButton10Click}, {SpeedButton11, &TForm1::SpeedButton11Click},
        {SpeedButton12, &TForm1::SpeedButton12Click}, {SpeedButton13, &TForm1::SpeedButton13Click},
        {SpeedButton14, &TForm1::SpeedButton14Click}, {SpeedButton15, &TForm1::SpeedButton15Click},
        {SpeedButton16, &TForm1::SpeedButton16Click}, {SpeedButton17, &TForm1::SpeedButton17Click},
        {SpeedButton19, &TForm1::SpeedButton19Click}, {SpeedButton20, &TForm1::SpeedButton20Click},
        {SpeedButton21, &TForm1::SpeedButton21Click}, {SpeedButton22, &TForm1::SpeedButton22Click},
        {SpeedButton23, &TForm1::SpeedButton23Click}, {SpeedButton24, &TForm1::SpeedButton24Click},
        {SpeedButton25, &TForm1::SpeedButton25Click},
    };
    // The handler is copied into each lambda by "h = handler", so the click still works after this
    // local table is gone.
    for (const auto &[button, handler] : clicks)
        button->OnClick = [this, h = handler] { (this->*h)(); };
    Button1->OnClick = [this] { Button1Click(); };
    connect(Button1, &QPushButton::clicked, this, [this] { guarded([this] { Button1Click(); }); });
    // Qt does not support an exception passing out of a slot through its event loop, so the
    // timers' work runs inside guarded.
    connect(Timer3, &QTimer::timeout, this, [this] { guarded([this] { coverTimerTick(); }); });
    connect(Timer4, &QTimer::timeout, this, [this] { guarded([this] { Timer4Timer(); }); });
    wireChrome();
    buildPlayerMenu();
}

// Gives the bar's own buttons and those addCommands put there, in child order. The title label is
// left out by its type, and anything nested deeper by the search option.
QList<SpeedButton *> TForm1::commandButtons() const
{
    return Panel1->findChildren<SpeedButton *>(QString(), Qt::FindDirectChildrenOnly);
}

// Checks for another copy before it touches the disk. The clean-up further down deletes unfinished
// downloads and the unpacked song, which a running copy could still be using.
void TForm1::FormCreate()
{
    // Kept in the member so that the guard lasts as long as the window. Only AlreadyRunning
    // refuses the start; with any other state it goes on.
    guard_ = std::make_unique<InstanceGuard>(services_.instanceLockPath);
    if (guard_->state() == InstanceGuard::State::AlreadyRunning) {
        guard_.reset();
        refused_ = true;
        // Stopped before the message: a box with its own event loop would otherwise let the sample
        // offer come up in a refused copy.
        Timer4->stop();
        if (services_.dialogs)
            services_.dialogs->message(nullptr, QString::fromUtf8(L::kRefusal));
        return;
    }

    Label22->setText(QStringLiteral("V") + QString::fromLatin1(kBuildVersion));
    // The label is as wide as its text plus one spare pixel, and its right edge stays fixed. If
    // the text measures 39 and the right edge is 100, the width is 40 and the left edge 60. A
    // longer version therefore grows to the left.
    const int labelWidth = Label22->fontMetrics().horizontalAdvance(Label22->text()) + 1;
    Label22->setGeometry(L::kVersionLabelRight - labelWidth, L::kVersionLabelTop, labelWidth,
                         L::kVersionLabelHeight);

    // A file in the way, or no right to create it: the start goes on.
    if (!QFileInfo(services_.mediaFolder()).isDir())
        QDir().mkdir(services_.mediaFolder());
    // Downloads cut short when the program was last ended.
    removeStalePartFiles(services_.mediaFolder());
    // A zipped song left unpacked by a program that was killed.
    SongScratch(services_.scratchBase).remove();

    // These three moves change only the height at which the panels sit; each keeps its x.
    if (Panel3)
        Panel3->move(Panel3->x(), L::kProgressPanelTop);
    Panel4->move(Panel4->x(), L::kBannerTop);
    Panel2->move(Panel2->x(), L::kCoverTop);

    Pausado = false;
    CargaPruebas();
}

// Loads everything that needs the finished window. A failure in the settings is kept aside so that
// the phones, the stage, the music and the playlist still get their turn, and is thrown again at
// the end.
void TForm1::FormShow()
{
    Button1->setFocus();
    std::exception_ptr failed;
    try {
        loadSettings();
    } catch (...) {
        failed = std::current_exception();
    }
    // The phones and the singers' screen come back whatever the folder setting said.
    guarded([this] { phones->load(); });
    // Has a guard of its own, apart from the phones' one, so a failure in one does not keep the
    // other from loading.
    guarded([this] { stage->load(); });
    // The music between songs begins once the window is there, never in a
    // copy refused as a second one.
    if (auto *music = findChild<BackgroundMusic *>(QString(), Qt::FindDirectChildrenOnly))
        guarded([music] { music->load(); });
    // Comes after loadSettings because it falls back to the media folder when no folder was
    // applied.
    startPlaylist();
    // Passed on to the guarded call in showFirst, so it is reported once the rest has loaded.
    if (failed)
        std::rethrow_exception(failed);
}

void TForm1::showFirst()
{
    // Centred on the primary screen's work area, never above or left of it;
    // placed before the settings load, so a box they show is centred where
    // the window will be.
    if (QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect work = screen->availableGeometry();
        const QRect desk = screen->geometry();
        // The max keeps a window wider than the work area from starting off the screen. With the
        // desk at 0 and a window 860 wide, a work area of 1920 gives 530; one of 800 gives -30,
        // which becomes 0.
        const int left = std::max(desk.left(), desk.left() + (work.width() - width()) / 2);
        const int top = std::max(desk.top(), desk.top() + (work.height() - height()) / 2);
        move(left, top);
    }
    // Guarded, so the window is still shown when loading fails. Call this only when refused() is
    // false, as main does: a refused window has left FormCreate early.
    guarded([this] { FormShow(); });
    show();
}

// Handles presses on the title bar with any mouse button and returns true, so the event goes no
// further. Presses on the label never get here, because wireChrome puts a filter on it that
// swallows them.
bool TForm1::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == Panel1 && event->type() == QEvent::MouseButtonPress) {
        guarded([this] { FormMouseDown(); });
        return true;
    }
    return QWidget::eventFilter(watched, event);
}
