// Music between singers. The deck's order; the part on the transport over a
// fake songs' player, its own real libmpv core writing its sound to a WAV
// file that is read back: the fades at a song's end and start, the file
// going on where it paused, "n", files that cannot be played, no folder; and
// in the real window, the page, the setting files, "m" and the name shown.

#include "app/tform1.h"
#include "fakes.h"
#include "fixtures.h"
#include "pcmaudio.h"
#include "playback/backgroundmusic.h"
#include "playback/musicconstants.h"
#include "playback/musicdeck.h"
#include "playback/musicplayer.h"
#include "playback/transport.h"
#include "widgets/controls.h"
#include "widgets/panelpages.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSet>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>
#include <cmath>
#include <gtest/gtest.h>
#include <memory>

using namespace lirana;
using namespace lirana::test;

namespace {

// A tone as a music file of the kind its extension names, with a title tag
// when one is given.
void makeMusic(const QString &path, double hz, int seconds, const QString &title = {})
{
    QStringList args{QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"), QStringLiteral("-f"),
                     QStringLiteral("lavfi"), QStringLiteral("-i"),
                     QStringLiteral("sine=frequency=%1:duration=%2").arg(hz).arg(seconds)};
    if (!title.isEmpty())
        args << QStringLiteral("-metadata") << QStringLiteral("title=") + title;
    args << path;
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"), args);
    ffmpeg.waitForFinished(60000);
    if (ffmpeg.exitCode() != 0 || !QFile::exists(path))
        ADD_FAILURE() << "ffmpeg failed: " << ffmpeg.readAllStandardError().toStdString();
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArrayLiteral("(none)");
}

// The part as the window makes it, on the transport over a fake songs'
// player, its music's sound going to music.wav.
struct MusicFixture {
    explicit MusicFixture(const QString &musicFolder = {})
    {
        QDir().mkpath(program.path() + QStringLiteral("/Config"));
        if (!musicFolder.isEmpty())
            writeFile(program.filePath(QString::fromLatin1(music::kFolderSettingFile)), musicFolder.toUtf8());
        room.resize(860, 600);
        page = new QWidget(&room);
        new QVBoxLayout(page);
        static_cast<QVBoxLayout *>(page->layout())->addStretch();
        banner = new Panel(&room);
        transport = std::make_unique<Transport>(&songs, SongScratch(program.path()));
        BackgroundMusic::Needs needs{program.path() + QLatin1Char('/'), &dialogs, &room, banner, page,
                                     transport.get(), {}};
        needs.makePlayer = [this] {
            return std::make_unique<MusicPlayer>(MusicPlayer::Output{"pcm", wav()});
        };
        part = std::make_unique<BackgroundMusic>(needs, nullptr);
    }
    QString wav() const { return program.filePath(QStringLiteral("music.wav")); }
    // A song starts, as the transport starts every song.
    void songStarts(const QString &name = QStringLiteral("uno.mp4"))
    {
        transport->start({QStringLiteral("/canciones/") + name, Song::Origin::Selected});
    }
    // The music heard so far: its player ends, so the file is whole.
    Pcm heard()
    {
        part.reset();
        return readWav(wav());
    }

    QTemporaryDir program;
    QWidget room;
    QWidget *page = nullptr;
    Panel *banner = nullptr;
    FakeVideoPlayer songs;
    FakeDialogs dialogs;
    std::unique_ptr<Transport> transport;
    std::unique_ptr<BackgroundMusic> part;
};

// The sound's level in dB, a value for every tenth of a second.
std::vector<double> tenths(const Pcm &pcm)
{
    std::vector<double> levels;
    const auto step = std::size_t(pcm.rate / 10);
    for (std::size_t at = 0; step && at + step <= pcm.samples.size(); at += step) {
        Pcm p;
        p.rate = pcm.rate;
        p.samples.assign(pcm.samples.begin() + long(at), pcm.samples.begin() + long(at + step));
        levels.push_back(p.rmsDb());
    }
    return levels;
}

// The first tenth from `from` on whose level is at or above (rising) or at
// or below (falling) the level given; -1 when none is.
int firstTenth(const std::vector<double> &levels, std::size_t from, double db, bool rising)
{
    for (std::size_t i = from; i < levels.size(); ++i)
        if (rising ? levels[i] >= db : levels[i] <= db)
            return int(i);
    return -1;
}

QString levelsText(const std::vector<double> &levels)
{
    QStringList t;
    for (double l : levels)
        t << QString::number(l, 'f', 0);
    return t.join(QLatin1Char(' '));
}

// mpv's volume is cubic: a fade at f of its way is 60·log10(f) dB. From
// the tenth where it is 40 dB down to where it is 1 dB down a 2 s fade
// takes 1.49 s; halfway (-18 dB) is 0.57 s from the first, either way.
void expectTwoSecondFade(const std::vector<double> &levels, std::size_t from, double full, bool rising,
                         const char *what)
{
    const int a = firstTenth(levels, from, full + (rising ? -40 : -1), rising);
    const int half = firstTenth(levels, from, full - 18, rising);
    const int b = firstTenth(levels, from, full + (rising ? -1 : -40), rising);
    ASSERT_GE(a, 0) << what << ": " << levelsText(levels).toStdString();
    ASSERT_GE(b, 0) << what << ": " << levelsText(levels).toStdString();
    const int first = rising ? a : b;  // 40 dB down
    const int last = rising ? b : a;   // 1 dB down
    EXPECT_NEAR(std::abs(last - first) / 10.0, 1.49, 0.3) << what << ": " << levelsText(levels).toStdString();
    EXPECT_NEAR(std::abs(half - first) / 10.0, 0.57, 0.3)
        << what << ": " << levelsText(levels).toStdString();
    // Every tenth on the way goes the one way (one tenth's wobble aside).
    for (int i = std::min(a, b) + 1; i <= std::max(a, b); ++i)
        EXPECT_TRUE(rising ? levels[i] >= levels[i - 1] - 1 : levels[i] <= levels[i - 1] + 1)
            << what << " at tenth " << i << ": " << levelsText(levels).toStdString();
}

} // namespace

TEST(MusicDeck, EveryFileOnceBeforeAnyAgainAndNewFilesJoinTheNextRound)
{
    QStringList folder{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d")};
    MusicDeck deck([&] { return folder; }, 7);
    QString last;
    for (int round = 0; round < 20; ++round) {
        QSet<QString> heard;
        for (int i = 0; i < folder.size(); ++i) {
            const QString file = deck.next();
            EXPECT_FALSE(file == last) << "the same file twice in a row, round " << round;
            heard.insert(file);
            last = file;
        }
        EXPECT_EQ(heard.size(), folder.size()) << "round " << round;
    }
    folder << QStringLiteral("e");
    QSet<QString> heard;
    for (int i = 0; i < 5; ++i)
        heard.insert(deck.next());
    EXPECT_TRUE(heard.contains(QStringLiteral("e")));
    EXPECT_EQ(heard.size(), 5);
    // Two seeds, two orders: it is shuffled.
    MusicDeck other([&] { return folder; }, 8);
    QStringList one, two;
    MusicDeck third([&] { return folder; }, 7);
    for (int i = 0; i < 5; ++i) {
        one << other.next();
        two << third.next();
    }
    EXPECT_NE(one, two);

    MusicDeck empty([] { return QStringList(); });
    EXPECT_TRUE(empty.next().isEmpty());
}

TEST(MusicDeck, TheFolderListsItsMusicFilesOnly)
{
    QTemporaryDir dir;
    const QStringList music{QStringLiteral("a.mp3"), QStringLiteral("b.OGG"), QStringLiteral("c.opus"),
                            QStringLiteral("d.Flac"), QStringLiteral("e.m4a"), QStringLiteral("f.wav"),
                            QStringLiteral("canción #1 %.mp3")};
    const QStringList other{QStringLiteral(".oculta.mp3"), QStringLiteral("video.mp4"), QStringLiteral("mp3"),
                            QStringLiteral("nota.txt")};
    for (const QString &name : music + other)
        writeFile(dir.filePath(name), "x");
    QDir(dir.path()).mkdir(QStringLiteral("carpeta.mp3"));
    QStringList expected;
    for (const QString &name : music)
        expected << dir.filePath(name);
    expected.sort();
    EXPECT_EQ(listMusicFiles(dir.path()), expected);
    EXPECT_TRUE(listMusicFiles(dir.filePath(QStringLiteral("no-existe"))).isEmpty());
    EXPECT_TRUE(listMusicFiles(QString()).isEmpty());
}

// At start with no song the music comes in; the next song's start takes it
// down over 2 s and pauses it; the song's end (and a stop) brings it back
// in over 2 s from where it paused. A file output opens by writing its first
// second or so at once, so the first fade in is measured only in time.
TEST(BackgroundMusicSound, FadesOutUnderASongInAtItsEndAndGoesOnWhereItPaused)
{
    QTemporaryDir musicDir;
    makeMusic(musicDir.filePath(QStringLiteral("tono.ogg")), 440, 30);
    MusicFixture f(musicDir.path());
    f.part->load();
    ASSERT_NE(f.part->player(), nullptr);
    EXPECT_EQ(f.part->level(), music::kDefaultLevel);
    EXPECT_FALSE(f.part->player()->paused()) << "no song: it plays at once";
    ASSERT_SOON(f.part->player()->volume() == music::kDefaultLevel);
    ASSERT_SOON(f.part->player()->position() > 3.5);

    f.songStarts();  // a song: out it goes
    EXPECT_SOON(f.songs.hasSong() && f.part->player()->volume() < music::kDefaultLevel);
    ASSERT_SOON(f.part->player()->paused());
    const double pausedAt = f.part->player()->position();
    QTest::qWait(1000);
    EXPECT_NEAR(f.part->player()->position(), pausedAt, 0.1) << "it stays where it was";
    f.songs.finish();  // the song ends: in it comes, from there
    ASSERT_SOON(f.part->player()->position() > pausedAt + 3);
    f.songStarts(QStringLiteral("dos.mp4"));
    ASSERT_SOON(f.part->player()->paused());
    const double pausedAgain = f.part->player()->position();
    f.transport->stop();  // stopped: in again
    ASSERT_SOON(f.part->player()->position() > pausedAgain + 2.5);
    EXPECT_TRUE(f.part->player()->path().endsWith(QStringLiteral("tono.ogg")));

    const std::vector<double> levels = tenths(f.heard());
    ASSERT_GT(levels.size(), 100u);
    // Full: ffmpeg's tone (amplitude 1/8) at 60 %, 0.6³ of its amplitude.
    const double full = 20 * std::log10(0.125 / std::sqrt(2.0)) + 60 * std::log10(0.6);
    const int fullAt = firstTenth(levels, 0, full - 1, true);
    ASSERT_GE(fullAt, 0) << levelsText(levels).toStdString();
    EXPECT_NEAR(levels[std::size_t(fullAt) + 5], full, 1.0);
    expectTwoSecondFade(levels, std::size_t(fullAt), full, false, "out under the song");
    const int downAt = firstTenth(levels, std::size_t(fullAt), full - 40, false);
    expectTwoSecondFade(levels, std::size_t(downAt), full, true, "in at the song's end");
    const int upAt = firstTenth(levels, std::size_t(downAt), full - 1, true);
    expectTwoSecondFade(levels, std::size_t(upAt), full, false, "out under the next");
    const int downAgain = firstTenth(levels, std::size_t(upAt), full - 40, false);
    expectTwoSecondFade(levels, std::size_t(downAgain), full, true, "in after the stop");
}

TEST(BackgroundMusicSound, NPlaysAnotherFileAtOnce)
{
    QTemporaryDir musicDir;
    makeMusic(musicDir.filePath(QStringLiteral("grave.mp3")), 300, 20);
    makeMusic(musicDir.filePath(QStringLiteral("agudo.flac")), 1200, 20);
    MusicFixture f(musicDir.path());
    f.part->load();
    ASSERT_NE(f.part->player(), nullptr);
    ASSERT_SOON(f.part->player()->position() > 2.5);
    const QString first = f.part->player()->path();
    f.part->next();
    ASSERT_SOON(f.part->player()->path() != first && f.part->player()->position() > 2.5);
    EXPECT_FALSE(f.part->player()->paused());

    // The output opens anew for the new file, and the dump begins again:
    // the other tone, at once at the level the music had.
    const bool grave = first.endsWith(QStringLiteral("grave.mp3"));
    const Pcm pcm = f.heard();
    ASSERT_GT(pcm.seconds(), 2.0);
    EXPECT_NEAR(pcm.frequency(), grave ? 1200 : 300, 15);
    const double full = 20 * std::log10(0.125 / std::sqrt(2.0)) + 60 * std::log10(0.6);
    EXPECT_NEAR(pcm.part(0, 0.5 / pcm.seconds()).rmsDb(), full, 1.5) << "no new fade";
}

TEST(BackgroundMusicSound, FilesThatCannotBePlayedArePassedOverWithoutABox)
{
    QTemporaryDir musicDir;
    writeFile(musicDir.filePath(QStringLiteral("roto.mp3")), QByteArray(4096, 'x'));
    writeFile(musicDir.filePath(QStringLiteral("vacio.ogg")), QByteArray());
    makeMusic(musicDir.filePath(QStringLiteral("bueno.m4a")), 440, 10);
    for (int round = 0; round < 3; ++round) {
        MusicFixture f(musicDir.path());
        f.part->load();
        ASSERT_NE(f.part->player(), nullptr);
        ASSERT_SOON(f.part->player()->path().endsWith(QStringLiteral("bueno.m4a"))
                    && f.part->player()->position() > 0.5);
        EXPECT_TRUE(f.dialogs.shown.isEmpty());
    }

    // Nothing playable at all: given up, quietly, not tried over and over. A
    // playlist named as music opens nothing, not even the file it names.
    QTemporaryDir broken;
    writeFile(broken.filePath(QStringLiteral("roto.mp3")), QByteArray(4096, 'x'));
    writeFile(broken.filePath(QStringLiteral("otro.wav")), QByteArray("RIFF"));
    writeFile(broken.filePath(QStringLiteral("lista.ogg")),
              "#EXTM3U\n" + musicDir.filePath(QStringLiteral("bueno.m4a")).toUtf8() + "\n");
    MusicFixture f(broken.path());
    f.part->load();
    ASSERT_NE(f.part->player(), nullptr);
    ASSERT_SOON(f.part->file().isEmpty() && f.part->player()->path().isEmpty());
    QTest::qWait(300);
    EXPECT_TRUE(f.part->file().isEmpty());
    EXPECT_TRUE(f.part->player()->path().isEmpty());
    EXPECT_FALSE(f.part->PanelMusica->isVisible());
    EXPECT_TRUE(f.dialogs.shown.isEmpty());
}

TEST(BackgroundMusicSound, NoFolderNoMusic)
{
    MusicFixture none;
    none.part->load();
    EXPECT_EQ(none.part->player(), nullptr);
    none.songStarts();
    none.songs.finish();
    none.part->next();
    EXPECT_EQ(none.part->player(), nullptr);
    EXPECT_FALSE(none.part->PanelMusica->isVisible());
    QTest::qWait(300);
    EXPECT_FALSE(QFile::exists(none.wav()));

    // A folder with no music files: a player, but nothing to play.
    QTemporaryDir empty;
    MusicFixture f(empty.path());
    f.part->load();
    ASSERT_NE(f.part->player(), nullptr);
    QTest::qWait(300);
    EXPECT_TRUE(f.part->player()->path().isEmpty());
    EXPECT_FALSE(f.part->PanelMusica->isVisible());
}

// The name shows between songs while the music plays: its title tag, or
// its file's name without the extension; never while a song plays.
TEST(BackgroundMusicSound, TheNameShowsBetweenSongsOnly)
{
    struct Case {
        const char *file;
        const char *title;
        const char *shown;
    };
    const Case cases[] = {
        {"bolero.ogg", "Bolero de la noche", "Música: Bolero de la noche"},
        {"Vals lento.mp3", "", "Música: Vals lento"},
    };
    for (const Case &c : cases) {
        QTemporaryDir musicDir;
        makeMusic(musicDir.filePath(QString::fromUtf8(c.file)), 440, 10, QString::fromUtf8(c.title));
        MusicFixture f(musicDir.path());
        f.room.show();
        f.part->load();
        ASSERT_SOON(f.part->PanelMusica->isVisible()) << c.file;
        EXPECT_EQ(f.part->PanelMusica->caption(), QString::fromUtf8(c.shown));
        f.songStarts();
        EXPECT_FALSE(f.part->PanelMusica->isVisible()) << "a song plays: " << c.file;
        f.songs.finish();
        EXPECT_TRUE(f.part->PanelMusica->isVisible()) << "between songs again: " << c.file;
    }
}

// The level, its setting file and the songs' mute; the folder chosen and
// taken away on the page, saved at once.
TEST(BackgroundMusicSettings, TheLevelAndTheFolderAreSavedAtOnceAndApplied)
{
    QTemporaryDir musicDir;
    makeMusic(musicDir.filePath(QStringLiteral("tono.wav")), 440, 10);
    MusicFixture f;
    const QString levelFile = f.program.filePath(QString::fromLatin1(music::kLevelSettingFile));
    const QString folderFile = f.program.filePath(QString::fromLatin1(music::kFolderSettingFile));
    struct Case {
        QByteArray saved;
        int level;
    };
    const Case cases[] = {{"(none)", 60}, {"35", 35}, {" 100\r\n", 100}, {"0", 0}, {"101", 60}, {"-5", 60}, {"x", 60}};
    for (const Case &c : cases) {
        QFile::remove(levelFile);
        if (c.saved != "(none)")
            writeFile(levelFile, c.saved);
        f.part->load();
        EXPECT_EQ(f.part->level(), c.level) << c.saved.toStdString();
        EXPECT_EQ(f.part->SpinFondo->value(), c.level) << c.saved.toStdString();
    }
    EXPECT_EQ(f.part->player(), nullptr);

    f.dialogs.folders.enqueue(musicDir.path());
    f.part->ButtonFondo->click();
    EXPECT_EQ(readFile(folderFile), musicDir.path().toUtf8());
    EXPECT_EQ(f.part->EditFondo->text(), musicDir.path());
    ASSERT_NE(f.part->player(), nullptr);
    ASSERT_SOON(f.part->player()->volume() == 60);

    f.part->SpinFondo->setValue(40);
    EXPECT_EQ(readFile(levelFile), QByteArrayLiteral("40"));
    EXPECT_SOON(f.part->player()->volume() == 40);
    f.part->setMuted(true);
    EXPECT_TRUE(f.part->player()->muted());
    f.part->setMuted(false);
    EXPECT_FALSE(f.part->player()->muted());

    f.part->ButtonSinFondo->click();
    EXPECT_EQ(f.part->player(), nullptr);
    EXPECT_EQ(readFile(folderFile), QByteArray());
    EXPECT_TRUE(f.part->EditFondo->text().isEmpty());
    f.part->load();
    EXPECT_EQ(f.part->player(), nullptr) << "an empty file: no music";
    EXPECT_TRUE(f.dialogs.errors().isEmpty());
}

// In the real window: the page holds the part's rows, the name shows over
// the cover, "m" silences the music with the songs, the songs' volume keys
// leave it alone, "n" skips to another file.
TEST(BackgroundMusicWindow, TheKeysInTheWindow)
{
    QTemporaryDir musicDir;
    makeMusic(musicDir.filePath(QStringLiteral("uno.ogg")), 440, 20, QStringLiteral("Uno"));
    makeMusic(musicDir.filePath(QStringLiteral("dos.ogg")), 660, 20, QStringLiteral("Dos"));
    FormFixture f;
    auto *none = f.form->findChild<BackgroundMusic *>();
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->player(), nullptr) << "no folder chosen: no music player";
    EXPECT_FALSE(none->PanelMusica->isVisible());

    writeFile(f.folder.file(QString::fromLatin1(music::kFolderSettingFile)), musicDir.path().toUtf8());
    f.restart();
    TForm1 &w = *f.form;
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w, kWindowWaitMs));
    ASSERT_SOON(QApplication::focusWidget() == w.Button1);
    auto *music = w.findChild<BackgroundMusic *>();
    ASSERT_NE(music, nullptr);
    ASSERT_NE(music->player(), nullptr);
    EXPECT_EQ(music->EditFondo->text(), musicDir.path());
    showPageOf(music->SpinFondo);
    EXPECT_TRUE(music->SpinFondo->isVisibleTo(w.Panel5));

    // Over the cover, the music's name.
    ASSERT_SOON(music->PanelMusica->isVisible());
    EXPECT_TRUE(w.Panel2->isVisible());
    const QRect title = music->PanelMusica->geometry();
    EXPECT_EQ(w.childAt(title.topLeft() + QPoint(3, title.height() / 2)), music->PanelMusica);
    EXPECT_TRUE(w.rect().contains(title));
    const QString first = music->player()->path();
    EXPECT_EQ(music->PanelMusica->caption(),
              first.endsWith(QStringLiteral("uno.ogg")) ? QStringLiteral("Música: Uno") : QStringLiteral("Música: Dos"));
    ASSERT_SOON(music->player()->volume() == music::kDefaultLevel);

    QWindow *win = w.windowHandle();
    QTest::keyClick(win, 'm');
    EXPECT_TRUE(f.player->muted());
    EXPECT_TRUE(music->player()->muted());
    QTest::keyClick(win, ',');  // a level chosen brings the songs back, and the music with them
    EXPECT_FALSE(music->player()->muted());
    QTest::keyClick(win, ',');
    EXPECT_EQ(f.player->volume(), 90);
    EXPECT_EQ(music->player()->volume(), music::kDefaultLevel) << "the songs' keys leave the music alone";
    QTest::keyClick(win, 'm');
    EXPECT_TRUE(music->player()->muted());
    QTest::keyClick(win, 'm');
    EXPECT_FALSE(music->player()->muted());

    QTest::keyClick(win, 'n');
    EXPECT_SOON(music->player()->path() != first && music->PanelMusica->isVisible()
                && music->PanelMusica->caption()
                       == (first.endsWith(QStringLiteral("uno.ogg")) ? QStringLiteral("Música: Dos")
                                                                     : QStringLiteral("Música: Uno")));
    EXPECT_TRUE(f.dialogs->shown.isEmpty());
}
