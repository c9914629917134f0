// MP3+G songs and the other video containers on the real libmpv player in a
// real window: CD+G graphics written here, their sound made by ffmpeg. The
// picture fills the video area crisply on both video paths, the sound comes
// from the ".mp3" and takes the karaoke settings, a song always starts from
// its beginning, and a graphics file without its sound breaks nothing.

#include "cdgwriter.h"
#include "fixtures.h"
#include "pcmaudio.h"
#include "playerwindow.h"
#include "playback/mp3g.h"
#include "playback/mpvcore.h"
#include "playback/mpvvideopath.h"
#include "playback/mpvvideoplayer.h"

#include "core/fsname.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cmath>
#include <cstdio>
#include <functional>
#include <gtest/gtest.h>
#include <mpv/client.h>
#include <unistd.h>

using namespace lirana;
using namespace lirana::test;

static std::ostream &operator<<(std::ostream &os, const QRect &r)
{
    return os << r.x() << ',' << r.y() << ' ' << r.width() << 'x' << r.height();
}

namespace {

// Two colours CD+G can show exactly (4 bits a channel), far from each
// other, from black and from any blend of the two.
const QColor kFirst = cdgShown(QColor(0xff, 0x88, 0x00));
const QColor kSecond = cdgShown(QColor(0x00, 0x88, 0xff));
// The second colour over the bottom right quarter: edges at x 150, y 108.
const QRect kQuarterTiles(kCdgColumns / 2, kCdgRows / 2, kCdgColumns / 2, kCdgRows / 2);
constexpr int kMp3Hz = 330;  // no video file here sounds like this

bool near(QRgb pixel, const QColor &c, int tolerance = 6)
{
    return std::abs(qRed(pixel) - c.red()) <= tolerance && std::abs(qGreen(pixel) - c.green()) <= tolerance
        && std::abs(qBlue(pixel) - c.blue()) <= tolerance;
}

// What a grab of the video area holds: the pixels of each colour, black,
// and any other (a blend), with the box the two colours fill.
struct Census {
    int first = 0, second = 0, black = 0, other = 0;
    QPoint otherAt{-1, -1};
    QRect picture;     // where the two colours lie
    QRect secondPart;  // where the second one lies

    explicit Census(const QImage &shot)
    {
        const QImage img = shot.convertToFormat(QImage::Format_RGB32);
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) {
                const QRgb p = img.pixel(x, y);
                const QRect dot(x, y, 1, 1);
                if (near(p, kFirst)) {
                    ++first;
                    picture |= dot;
                } else if (near(p, kSecond)) {
                    ++second;
                    picture |= dot;
                    secondPart |= dot;
                } else if (near(p, Qt::black)) {
                    ++black;
                } else if (other++ == 0) {
                    otherAt = dot.topLeft();
                }
            }
    }
    bool drawn() const { return first > 0; }
};

// An MP3+G song in dir: name + cdgSuffix (these packets) and, unless
// mp3Seconds is 0, name + mp3Suffix (a tone as long as the graphics, or of
// mp3Seconds). Returns the graphics path.
QString makeSong(const QTemporaryDir &dir, const QString &name, const QByteArray &cdg, int mp3Seconds = -1,
                 const char *cdgSuffix = ".cdg", const char *mp3Suffix = ".mp3")
{
    const QString base = dir.filePath(name);
    EXPECT_TRUE(saveCdg(base + QLatin1String(cdgSuffix), cdg));
    const int cdgSeconds = int(cdg.size() / kCdgPacketSize / kCdgPacketsPerSecond);
    if (mp3Seconds != 0)
        makeMp3(base + QLatin1String(mp3Suffix), mp3Seconds > 0 ? mp3Seconds : cdgSeconds, kMp3Hz);
    return base + QLatin1String(cdgSuffix);
}

QString fileUrl(const QString &path) { return QStringLiteral("file://") + path; }

// Waits until the player plays this very file and is `seconds` into it
// (asked of mpv itself: the position the player keeps may still be the
// last file's).
bool playsInto(MpvVideoPlayer *player, const QString &path, double seconds)
{
    return QTest::qWaitFor(
        [&] { return player->core().text("path") == path && player->core().number("time-pos", -1) > seconds; },
        30000);
}

// The player in a window whose area is not a whole multiple of the CD+G
// picture, so the scaling repeats some pixels more than others, as on a
// real screen.
struct CdgWindow : PlayerWindow {
    explicit CdgWindow(VideoPath path) : PlayerWindow(path, {640, 400}) {}
    QImage shot() { return window.grab().toImage(); }
    bool shows(const std::function<bool(const Census &)> &what, int ms = 20000)
    {
        return QTest::qWaitFor([&] { return what(Census(shot())); }, ms);
    }
};

bool needsDisplay()
{
    if (haveRealDisplay())
        return false;
    ADD_FAILURE() << "needs an X display; run through scripts/test";
    return true;
}

class Mp3GOnPath : public ::testing::TestWithParam<VideoPath> {
protected:
    void SetUp() override
    {
        if (needsDisplay())
            GTEST_SKIP();
    }
};

INSTANTIATE_TEST_SUITE_P(Paths, Mp3GOnPath, ::testing::Values(VideoPath::OpenGL, VideoPath::Software),
                         [](const ::testing::TestParamInfo<VideoPath> &p) { return std::string(pathName(p.param)); });

TEST_P(Mp3GOnPath, ThePictureFillsTheAreaWithCrispEdgesAndVideosKeepTheirScalers)
{
    QTemporaryDir dir;
    const QString song = makeSong(dir, QStringLiteral("Mitad"), cdgScreen(6, {kFirst, kSecond, kQuarterTiles}));
    const QString video = dir.filePath(QStringLiteral("video.mp4"));
    makeMp4(video, 6);

    CdgWindow w(GetParam());
    ASSERT_EQ(w.player->path(), GetParam());
    // What a video is drawn with; a CD+G song sets these apart.
    const char *const pictureOptions[] = {"scale", "dscale", "zimg-scaler", "sws-scaler", "vf"};
    QStringList forVideos;
    for (const char *name : pictureOptions)
        forVideos << w.player->core().text(name);
    w.player->setUrl(fileUrl(song));
    w.player->play();
    ASSERT_TRUE(playsInto(w.player, song, 1.5));
    ASSERT_TRUE(w.shows([](const Census &c) { return c.drawn() && c.second > 0; }));
    QTest::qWait(300);

    const QImage shot = w.shot();
    const Census c(shot);
    EXPECT_EQ(c.other, 0) << "a blended pixel at " << c.otherAt.x() << ',' << c.otherAt.y() << " "
                          << QColor(shot.pixel(c.otherAt)).name().toStdString() << " in a row of "
                          << QColor(shot.pixel(c.otherAt - QPoint(1, 0))).name().toStdString() << " and "
                          << QColor(shot.pixel(c.otherAt + QPoint(1, 0))).name().toStdString();
    // The whole height, the width in proportion, in the middle.
    const QRect &pic = c.picture;
    EXPECT_EQ(pic.top(), 0) << pic;
    EXPECT_EQ(pic.height(), shot.height()) << pic;
    const double width = shot.height() * double(kCdgWidth) / kCdgHeight;
    EXPECT_NEAR(pic.width(), width, 2.0) << pic;
    EXPECT_NEAR(pic.left(), shot.width() - pic.right() - 1, 2) << pic;
    // The second colour begins where the picture's middle is.
    EXPECT_NEAR(c.secondPart.left() - pic.left(), pic.width() / 2.0, 2.0) << c.secondPart;
    EXPECT_NEAR(c.secondPart.top(), pic.height() / 2.0, 2.0) << c.secondPart;
    EXPECT_EQ(c.secondPart.bottomRight(), pic.bottomRight()) << c.secondPart;

    // A video after it is scaled as before.
    w.player->setUrl(fileUrl(video));
    w.player->play();
    ASSERT_TRUE(playsInto(w.player, video, 0.5));
    for (int i = 0; i < forVideos.size(); ++i)
        EXPECT_EQ(w.player->core().text(pictureOptions[i]), forVideos[i]) << pictureOptions[i];
    EXPECT_EQ(w.player->core().text("audio-files"), QString()) << "no sound of the song before";
    EXPECT_SOON(Census(w.shot()).other > 1000);  // the test picture, smooth
}

// Discs colour in the words being sung by loading new colours alone. Here
// the new colours come in the last packets, so the picture they make is
// the last frame of the graphics, shown on while the sound plays on.
TEST_P(Mp3GOnPath, ANewColourTableRecoloursThePictureForGood)
{
    QTemporaryDir dir;
    constexpr int kSeconds = 6;
    const double lastPackets = kSeconds - 2.0 / kCdgPacketsPerSecond;
    const QString song = makeSong(dir, QStringLiteral("Colores"),
                                  cdgScreen(kSeconds, {kFirst, {}, {}, kSecond, lastPackets}), kSeconds + 3);
    CdgWindow w(GetParam());
    w.player->setUrl(fileUrl(song));
    w.player->play();
    EXPECT_TRUE(w.shows([](const Census &c) { return c.first > 0 && c.second == 0 && c.other == 0; }));
    EXPECT_TRUE(w.shows([](const Census &c) { return c.second > 0 && c.first == 0 && c.other == 0; }));
    QTest::qWait(1000);
    ASSERT_TRUE(w.player->hasSong()) << "the sound plays on";
    const Census later(w.shot());
    EXPECT_GT(later.second, 0) << "still shown, not black";
    EXPECT_EQ(later.other, 0);
}

// A CD+G song shows black when it starts anywhere but its beginning: it is
// drawn once, in its first packets.
TEST_P(Mp3GOnPath, ASongAlwaysStartsFromItsBeginning)
{
    QTemporaryDir dir;
    const QString song = makeSong(dir, QStringLiteral("Entera"), cdgScreen(20, {kFirst}));
    const QString other = makeSong(dir, QStringLiteral("Otra"), cdgScreen(20, {kSecond}));

    CdgWindow w(GetParam());
    const auto showsOnly = [](const QColor &colour) {
        return [colour](const Census &c) {
            return c.other == 0 && (colour == kFirst ? c.first > 0 && c.second == 0 : c.second > 0 && c.first == 0);
        };
    };
    w.player->setUrl(fileUrl(song));
    w.player->play();
    ASSERT_TRUE(playsInto(w.player, song, 2.0));
    EXPECT_TRUE(w.shows(showsOnly(kFirst)));
    // Paused, it stands still (one update may still be on its way), and
    // played on, it goes on with its picture.
    w.player->pause();
    QTest::qWait(200);
    const double pausedAt = w.player->position();
    QTest::qWait(1000);
    EXPECT_NEAR(w.player->position(), pausedAt, 0.1);
    EXPECT_TRUE(w.shows(showsOnly(kFirst)));
    w.player->play();
    EXPECT_TRUE(playsInto(w.player, song, pausedAt + 0.5));
    EXPECT_TRUE(w.shows(showsOnly(kFirst)));
    // Stopped and played again, then another song and back: each time
    // from the top, with its picture.
    w.player->stop();
    w.player->play();
    EXPECT_SOON_WITHIN(std::abs(w.player->core().number("time-pos", -1) - 0.5) < 0.5, 30000) << "from the top";
    EXPECT_TRUE(w.shows(showsOnly(kFirst)));
    w.player->setUrl(fileUrl(other));
    w.player->play();
    EXPECT_TRUE(w.shows(showsOnly(kSecond)));
    w.player->setUrl(fileUrl(song));
    w.player->play();
    EXPECT_TRUE(w.shows(showsOnly(kFirst)));
    EXPECT_EQ(w.player->core().text("start"), QStringLiteral("none"));
}

// Hurried to 120 %, a CD+G song's picture keeps to its sound: new colours
// loaded at 3 s show when the sound is 3 s in, which the clock reaches a
// sixth sooner. Each grab is bracketed by the sound's position read before
// it and before the next one.
TEST(Mp3G, AtAFasterTempoThePictureKeepsToTheSound)
{
    if (needsDisplay())
        return;
    QTemporaryDir dir;
    constexpr double kRecolourAt = 3.0;
    const QString song = makeSong(dir, QStringLiteral("Aprisa"), cdgScreen(6, {kFirst, {}, {}, kSecond, kRecolourAt}));
    CdgWindow w(videoPathForThisMachine());
    w.player->setUrl(fileUrl(song));
    w.player->setTempo(120);
    w.player->play();
    ASSERT_TRUE(w.shows([](const Census &c) { return c.first > 0 && c.second == 0; }));
    const auto soundAt = [&] { return w.player->core().number("audio-pts", -1); };
    ASSERT_SOON(soundAt() > 0.5);
    QElapsedTimer clock;
    clock.start();
    const double startedAt = soundAt();
    double before = startedAt;
    double after = -1;
    while (clock.elapsed() < 20000) {
        const Census seen(w.shot());
        after = soundAt();
        if (seen.second > 0 && seen.first == 0)
            break;
        before = after;
        QTest::qWait(5);
    }
    const double elapsed = clock.elapsed() / 1000.0;
    ASSERT_GT(after, before) << "the new colours never came";
    EXPECT_GE(kRecolourAt, before - 0.1) << "the picture ran ahead of the sound";
    EXPECT_LE(kRecolourAt, after + 0.1) << "the picture fell behind the sound";
    EXPECT_NEAR((after - startedAt) / elapsed, 1.2, 0.1) << "the sound at 120 %";
    EXPECT_NEAR(w.player->core().number("speed", 0), 1.2, 1e-9);
}

// Played into a file, the sound runs faster than real time: the key and
// loudness are set before it starts. (Mid-song key changes use the same
// filter chain; pause is checked in real time above.)
TEST(Mp3G, TheSoundComesFromTheMp3InTheKeyAndLoudnessChosen)
{
    if (needsDisplay())
        return;
    QTemporaryDir dir;
    const QString song = makeSong(dir, QStringLiteral("Canción: la de siempre"), cdgScreen(10, {kFirst}));
    const QString wav = dir.filePath(QStringLiteral("sound.wav"));
    {
        CdgWindow w(videoPathForThisMachine());
        w.soundTo(wav);
        w.player->setLoudnessNormalisation(true);
        w.player->setUrl(fileUrl(song));
        w.player->setKeyShift(2);
        w.player->play();
        // 9 s of 16-bit mono sound at the filters' 48 kHz, then the end.
        ASSERT_SOON_WITHIN(QFileInfo(wav).size() > 9 * 48000 * 2 && !w.player->hasSong(), 60000);
    }
    const Pcm sound = readWav(wav);
    ASSERT_GT(sound.seconds(), 9.0) << "the whole tone";
    const Pcm middle = sound.part(0.3, 0.9);
    EXPECT_NEAR(middle.frequency(), kMp3Hz * std::pow(2.0, 2 / 12.0), 4.0) << "two semitones up";
    // ffmpeg's tone is at -21 dB RMS; even loudness brings it near -16.
    EXPECT_GT(middle.rmsDb(), -19.0);
}

TEST(Mp3G, EveryKindOfFilePlays)
{
    if (needsDisplay())
        return;
    QTemporaryDir dir;
    struct Case {
        const char *name;  // a video kind, or "cdg" for an MP3+G song
    };
    // Twice round, so that each kind also follows each other kind.
    const Case cases[] = {{"mkv"}, {"cdg"}, {"webm"}, {"avi"}, {"mov"}, {"m4v"}, {"mpg"},
                          {"cdg"}, {"mkv"}, {"webm"}};
    CdgWindow w(videoPathForThisMachine());
    for (const Case &c : cases) {
        const QString kind = QLatin1String(c.name);
        SCOPED_TRACE(c.name);
        QString path;
        if (kind == QLatin1String("cdg")) {
            path = makeSong(dir, QStringLiteral("Karaoke"), cdgScreen(8, {kFirst}), -1, ".CDG", ".Mp3");
        } else {
            path = dir.filePath(QStringLiteral("Video.") + kind.toUpper());  // the case of a Windows copy
            makeVideo(path, kind, 8);
        }
        w.player->setUrl(fileUrl(path));
        w.player->play();
        ASSERT_TRUE(playsInto(w.player, path, 1.0));
        EXPECT_TRUE(w.shows([&](const Census &s) {
            return kind == QLatin1String("cdg") ? s.drawn() && s.other == 0 : s.other > 1000;
        }));
        EXPECT_FALSE(w.player->core().text("current-tracks/audio/codec").isEmpty()) << "with its sound";
    }
}

TEST(Mp3G, AGraphicsFileWithoutItsSoundOrBrokenBreaksNothing)
{
    if (needsDisplay())
        return;
    QTemporaryDir dir;
    const QString video = dir.filePath(QStringLiteral("video.mp4"));
    makeMp4(video, 10);
    struct Case {
        const char *name;
        QByteArray cdg;
        bool withMp3;
        bool drawn;  // whether its picture shows
    };
    const Case cases[] = {
        // Drawn at the start, its colours loaded again at the end: graphics
        // all through.
        {"sin sonido", cdgScreen(6, {kFirst, {}, {}, kFirst, 5.9}), false, true},
        {"vacio", QByteArray(), true, false},
        {"basura", QByteArray(64 * 1024, '\x5a'), true, false},
        {"cortado", cdgScreen(6, {kFirst}).left(kCdgPacketSize * 20 + 7), true, true},
    };
    CdgWindow w(videoPathForThisMachine());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString song = makeSong(dir, QLatin1String(c.name), c.cdg, c.withMp3 ? 6 : 0);
        w.player->setUrl(fileUrl(song));
        w.player->play();
        if (c.drawn) {
            EXPECT_TRUE(w.shows([](const Census &s) { return s.drawn() && s.other == 0; }));
        }
        if (c.drawn && !c.withMp3) {
            // It plays on in silence.
            QTest::qWait(2000);
            EXPECT_EQ(w.player->core().text("path"), song);
            EXPECT_EQ(w.player->core().text("current-tracks/audio/codec"), QString());
        }
        if (!c.drawn) {
            EXPECT_TRUE(w.shows([](const Census &s) { return !s.drawn(); }));
        }
        QTest::qWait(500);
        // The player goes on with the next song, with that song's own sound.
        w.player->setUrl(fileUrl(video));
        w.player->play();
        ASSERT_TRUE(playsInto(w.player, video, 0.5));
        EXPECT_EQ(w.player->core().text("audio-files"), QString());
        EXPECT_EQ(w.player->core().number("track-list/count", 0), 2) << "its video and sound only";
    }
}

// A CD+G file whose first 30 s draw nothing, however long, is a broken
// song; one that opens on a blank screen for less is a song.
TEST(Mp3G, GraphicsThatDrawNothingForHalfAMinuteAreBroken)
{
    const auto blankThen = [](double seconds, int instruction) {
        CdgWriter w;
        w.padTo(int(seconds * kCdgPacketsPerSecond));
        QByteArray bytes = w.bytes();
        bytes += char(0x09);
        bytes += char(instruction);
        bytes += QByteArray(kCdgPacketSize - 2, '\0');
        return bytes;
    };
    struct Case {
        const char *what;
        QByteArray cdg;
        bool drawn;
    };
    const Case cases[] = {
        {"drawn at once", cdgScreen(3, {kFirst}), true},
        {"a preset after 29 s", blankThen(29.9, CdgWriter::MemoryPreset), true},
        {"a tile after 29 s", blankThen(29.9, CdgWriter::TileBlockNormal), true},
        {"a preset after 30 s", blankThen(30.0, CdgWriter::MemoryPreset), false},
        {"only what no player draws", blankThen(2, 28) + blankThen(2, 0), false},
        {"short and blank", QByteArray(kCdgPacketSize * kCdgPacketsPerSecond * 3, '\0'), false},
        {"not CD+G", QByteArray(64 * 1024, '\x5a'), false},
        {"empty", QByteArray(), false},
    };
    QTemporaryDir dir;
    for (const Case &c : cases) {
        const QString path = dir.filePath(QString::fromUtf8(c.what) + QStringLiteral(".cdg"));
        ASSERT_TRUE(saveCdg(path, c.cdg));
        EXPECT_EQ(cdgDrawsAtStart(path), c.drawn) << c.what;
    }
    // 20 GB of empty packets (a sparse file): only its start is read.
    const QString huge = dir.filePath(QStringLiteral("enorme.cdg"));
    ASSERT_TRUE(saveCdg(huge, QByteArray()));
    ASSERT_EQ(::truncate(QFile::encodeName(huge).constData(), 20LL << 30), 0);
    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(cdgDrawsAtStart(huge));
    EXPECT_LT(clock.elapsed(), 1000);
    EXPECT_TRUE(cdgDrawsAtStart(dir.filePath(QStringLiteral("no-existe.cdg")))) << "the player says";
}

// On the player, a CD+G song that draws nothing ends at once, black, as a
// file the player cannot open does; one blank for its first seconds plays
// and shows its picture.
TEST(Mp3G, ASongThatDrawsNothingEndsAsABrokenOne)
{
    if (needsDisplay())
        return;
    QTemporaryDir dir;
    CdgWriter blank;
    blank.padTo(40 * kCdgPacketsPerSecond);
    const QString empty = makeSong(dir, QStringLiteral("Vacia"), blank.bytes());
    CdgWriter late;
    late.padTo(3 * kCdgPacketsPerSecond);
    const QByteArray lateSong = late.bytes() + cdgScreen(6, {kFirst});
    const QString song = makeSong(dir, QStringLiteral("Tarde"), lateSong);

    CdgWindow w(videoPathForThisMachine());
    w.player->setUrl(fileUrl(song));
    w.player->play();
    ASSERT_TRUE(playsInto(w.player, song, 0.5));
    EXPECT_TRUE(w.shows([](const Census &c) { return c.drawn() && c.other == 0; }));

    w.player->setUrl(fileUrl(empty));
    w.player->play();
    EXPECT_SOON(!w.player->hasSong());
    EXPECT_SOON(w.player->position() < 0);
    EXPECT_TRUE(w.shows([](const Census &c) { return !c.drawn() && c.other == 0; }));
    QTest::qWait(1500);
    EXPECT_FALSE(w.player->hasSong()) << "it does not come back";
    EXPECT_EQ(w.player->core().text("path"), QString());
}

TEST(Mp3G, TheSoundIsTheMp3OfTheSameNameInAnyCase)
{
    struct Case {
        const char *graphics;
        std::vector<const char *> beside;  // files made next to it
        const char *sound;                  // "" for none
    };
    const Case cases[] = {
        {"a.cdg", {"a.mp3"}, "a.mp3"},
        {"a.CDG", {"a.MP3"}, "a.MP3"},
        {"a.Cdg", {"a.mP3"}, "a.mP3"},
        {"a.cdg", {"a.MP3", "a.mp3"}, "a.mp3"},
        {"a.cdg", {"a.mP3", "a.Mp3", "a.MP3"}, "a.MP3"},
        {"a.cdg", {"a.mP3", "a.Mp3"}, "a.Mp3"},
        {"a.cdg", {"A.mp3"}, ""},           // names are bytes: another song
        {"a.cdg", {"a.ogg", "a.cdg.mp3", "a.mp3.mp3"}, ""},
        {"a.cdg", {"a.mp3/"}, ""},          // a folder
        {"a b: 100% #1.cdg", {"a b: 100% #1.mp3"}, "a b: 100% #1.mp3"},
        {"a.mp4", {"a.mp3"}, ""},           // not graphics
        {"a.cdgx", {"a.mp3"}, ""},
        {".cdg", {".mp3"}, ".mp3"},
    };
    for (const Case &c : cases) {
        QTemporaryDir dir;
        for (const char *name : c.beside) {
            const QString path = dir.filePath(QString::fromUtf8(name));
            if (path.endsWith(QLatin1Char('/')))
                QDir().mkpath(path);
            else
                touch(path);
        }
        const QString graphics = dir.filePath(QString::fromUtf8(c.graphics));
        const QString expected = *c.sound ? dir.filePath(QString::fromUtf8(c.sound)) : QString();
        EXPECT_EQ(soundOfCdg(graphics), expected) << c.graphics << " beside " << c.beside.front();
    }
    // A Latin-1 name that is not UTF-8, as old machines wrote them.
    QTemporaryDir dir;
    const QByteArray base = QFile::encodeName(dir.path()) + "/Canci\xf3n";
    for (const char *suffix : {".cdg", ".mp3"}) {
        FILE *f = std::fopen((base + suffix).constData(), "w");
        ASSERT_NE(f, nullptr);
        std::fclose(f);
    }
    const RemovedByBytes cdg(base + ".cdg"), mp3(base + ".mp3");
    EXPECT_EQ(encodeFileName(soundOfCdg(decodeFileName(base + ".cdg"))), base + ".mp3");
}

TEST(Mp3G, GraphicsAreKnownByTheirEndingInAnyCase)
{
    for (const char *yes : {"/m/a.cdg", "/m/a.CDG", "/m/a.cDg", "a.b.cdg", "/m/x.mp3.cdg"})
        EXPECT_TRUE(isCdgGraphics(QString::fromUtf8(yes))) << yes;
    for (const char *no : {"/m/a.mp3", "/m/a.cdgx", "/m/acdg", "/m/a.cdg/", "/m/a.cd", ""})
        EXPECT_FALSE(isCdgGraphics(QString::fromUtf8(no))) << no;
}

} // namespace
