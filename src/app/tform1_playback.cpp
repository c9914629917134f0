// Playlist, transport commands, cover timer and title banner.

#include "app/tform1.h"

#include "app/layout.h"
#include "core/errorreport.h"
#include "core/errors.h"
#include "library/libraryconstants.h"
#include "library/librarypart.h"
#include "library/songlibrary.h"
#include "library/songscratch.h"
#include "playback/filelistbox.h"
#include "playback/playlist.h"
#include "playback/playbackconstants.h"
#include "playback/titlebanner.h"
#include "playback/transport.h"
#include "requests/phonespart.h"
#include "requests/songqueue.h"
#include "widgets/controls.h"
#include "widgets/focussink.h"
#include "widgets/speedbutton.h"

#include <QApplication>
#include <QFileInfo>
#include <QLineEdit>
#include <QTimer>

using namespace lirana;
using namespace lirana::playback;

void TForm1::buildPlayback()
{
    songs = new SongLibrary(this);
    // A folder setting such as "Karaokes" names a folder beside the program.
    songs->setBaseFolder(services_.programFolder);
    FileListBox1 = new FileListBox(songs, Panel5);
    FileListBox1->setGeometry(kFileListBoxGeometry);
    connect(FileListBox1, &FileListBox::dblClick, this,
            [this] { guarded([this] { FileListBox1DblClick(); }); });
    transport = new Transport(WindowsMediaPlayer1, SongScratch(services_.scratchBase), this);
    // Previous brings the title banner up as its song starts.
    connect(transport, &Transport::songLoaded, this, [this](const Song &song) {
        if (song.origin == Song::Origin::Previous)
            CargaTítulo();
    });
    // No folder is read yet: the start-up loading chooses the one to list,
    // and a folder of many songs is read only once (startPlaylist).
}

void TForm1::startPlaylist()
{
    // The start-up loading applied no folder (none stored, one gone, or a
    // failure before it): the playlist lists the media folder.
    if (!FileListBox1->comingDirectory().isEmpty())
        return;
    const QString media = services_.mediaFolder();
    if (QFileInfo(media).isDir())
        FileListBox1->ApplyFilePath(media);
}

VideoPlayer &TForm1::player() const
{
    // The transport goes first when the window closes.
    if (!transport)
        throw Error(QStringLiteral("No hay reproductor de video"));
    return transport->player();
}

void TForm1::enableCoverTimer()
{
    // start() on a running timer would begin the three seconds again.
    if (!Timer3->isActive()) {
        coverClock_.start();
        Timer3->start(layout::kCoverTimerMs);
    }
}

void TForm1::coverTimerTick()
{
    const qint64 left = coverClock_.isValid() ? layout::kCoverTimerMs - coverClock_.elapsed() : 0;
    if (left > 0) {
        Timer3->start(int(left));
        return;
    }
    Timer3Timer();
}

void TForm1::stepPlaylist(Step step)
{
    try {
        if (step == Step::Next)
            FileListBox1->ApplyFilePath(Edit22->text());
        FileListBox1->awaitNewFolder(lirana::library::kStepReadWaitMs);
        const int i = FileListBox1->ItemIndex();
        FileListBox1->setItemIndex(step == Step::Next ? i + 1 : i - 1);
        // Whatever the step achieved: with nothing selected this throws.
        const QString name = FileListBox1->Items(FileListBox1->ItemIndex());
        const Song song{entryPath(FileListBox1->Directory(), name),
                        step == Step::Next ? Song::Origin::Next : Song::Origin::Previous};
        // A file gone since the folder was read is no error: nothing starts.
        if (transport->start(song) == Transport::Outcome::Started)
            enableCoverTimer();
    } catch (...) {
        // Not reported: lifting the cover is the only trace.
        enableCoverTimer();
    }
}

void TForm1::SpeedButton1Click()
{
    // While singers wait, the next song is the next one asked for.
    if (phones->leads()) {
        if (const auto sung = phones->playNext()) {
            // The list shows the song sung when it is one of its own.
            FileListBox1->selectEntry(sung->folder, sung->entry);
            // As Next through the folder: the first song lifts the cover.
            enableCoverTimer();
        }
        return;
    }
    stepPlaylist(Step::Next);
}

void TForm1::SpeedButton2Click()
{
    stepPlaylist(Step::Previous);
}

void TForm1::SpeedButton11Click()
{
    const QString name = FileListBox1->Items(FileListBox1->ItemIndex());
    const auto started = transport->start({entryPath(FileListBox1->Directory(), name), Song::Origin::Selected});
    // A first song started this way lifts the cover as Next does: its sound
    // must not play behind the picture. Once the cover is gone, it leaves
    // the keyboard where it is.
    if (started == Transport::Outcome::Started && !Panel2->isHidden())
        enableCoverTimer();
}

void TForm1::playTest(int Edita)
{
    try {
        FileListBox1->setItemIndex(Edita - 1);
        SpeedButton1->click();
    } catch (...) {
        // Next looks after its own errors; nothing else is worth a word.
    }
}

void TForm1::SpeedButton14Click() { playTest(kJumpTargets[0]); }
void TForm1::SpeedButton15Click() { playTest(kJumpTargets[1]); }
void TForm1::SpeedButton16Click() { playTest(kJumpTargets[2]); }
void TForm1::SpeedButton17Click() { playTest(kJumpTargets[3]); }
void TForm1::SpeedButton19Click() { playTest(kJumpTargets[4]); }
void TForm1::SpeedButton20Click() { playTest(kJumpTargets[5]); }
void TForm1::SpeedButton21Click() { playTest(kJumpTargets[6]); }
void TForm1::SpeedButton22Click() { playTest(kJumpTargets[7]); }
void TForm1::SpeedButton23Click() { playTest(kJumpTargets[8]); }
void TForm1::SpeedButton24Click() { playTest(kJumpTargets[9]); }

void TForm1::SpeedButton5Click()
{
    try {
        // The player's own state decides, so each press toggles what the
        // operator sees, whatever the cover timer or a song change did since.
        if (player().paused())
            player().play();
        else
            player().pause();
        Pausado = player().paused();
    } catch (...) {
        // Not reported; the next press tries a pause again.
        Pausado = false;
    }
}

void TForm1::Timer3Timer()
{
    Pausado = false;
    Timer3->stop();
    Panel2->hide();
    Panel17->hide();
    // An open box (the exit question, an error report, a chooser) stays on
    // top and keeps the keyboard; the focus sink gets it when the box closes.
    if (!QApplication::activeModalWidget()) {
        raise();
        activateWindow();
    }
    Button1->setFocus();
}

void TForm1::FileListBox1DblClick()
{
    // A song found by a search becomes the selection first; the list shows
    // every song again, and the keyboard leaves the search box.
    const bool found = FileListBox1->searching();
    if (found) {
        if (!FileListBox1->takeHighlight())
            return;
        library->endSearch();
    }
    SpeedButton11->click();
    Panel5->hide();
    if (found)
        Button1->setFocus();
}

void TForm1::CargaPruebas()
{
    // After a download run the new songs must be entries before the next
    // Next, whether or not the folder watch has seen them yet. At start-up
    // no folder has been read yet, so this reads nothing.
    refreshPlaylist();
    FileListBox1->setItemIndex(-1);
}

void TForm1::refreshPlaylist()
{
    FileListBox1->refresh();
}

void TForm1::CargaTítulo()
{
    Panel4->hide();
    Panel4->setCaption(QString());
    const BannerState banner = bannerCaption(Memo1->text(), [this] { return player().url(); });
    Panel4->setCaption(banner.caption);
    Panel4->setVisible(banner.visible);
}
