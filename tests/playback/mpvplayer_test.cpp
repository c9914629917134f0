// The real libmpv player in a real window, on both video paths: names with
// awkward characters play, the picture reaches the widget, the state shown
// is the player's own, black after a stop or a failed file, and a media file
// never opens another.

#include "fixtures.h"
#include "playerwindow.h"
#include "realform.h"
#include "playback/hwdec.h"
#include "playback/mpvcore.h"
#include "playback/mpvvideopath.h"
#include "playback/mpvvideoplayer.h"

#include "core/fsname.h"

#include <QTest>
#include <cstdio>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace lirana;
using namespace lirana::test;

namespace {

// Samples every fourth pixel both ways against the top left one, so a 640x360 frame costs 160 x 90
// = 14,400 reads and detail thinner than four pixels may be missed. A null image counts as one
// colour, so waiting for !singleColour() also waits for a frame to exist.
bool singleColour(const QImage &img)
{
    if (img.isNull())
        return true;
    const QRgb first = img.pixel(0, 0);
    for (int y = 0; y < img.height(); y += 4)
        for (int x = 0; x < img.width(); x += 4)
            if (img.pixel(x, y) != first)
                return false;
    return true;
}

// Null is ruled out first because singleColour() accepts it. One brightness reading is enough, as
// the sampled pixels are then all equal; below 8 lets near-black through, so rgb(7,7,7), grey 7,
// passes and rgb(8,8,8) does not.
bool allBlack(const QImage &img)
{
    return !img.isNull() && singleColour(img) && qGray(img.pixel(0, 0)) < 8;
}

// What the process writes to its stderr from now until take().
class StderrCapture {
public:
    // Redirects descriptor 2 itself rather than a stream object, so text from C libraries such as
    // libmpv is caught too. The flush sends earlier buffered text to the old stderr before the
    // switch.
    StderrCapture() : file_(std::tmpfile())
    {
        std::fflush(stderr);
        // This duplicate keeps the original stderr open while 2 points at the temporary file; a
        // value of 0 or more also means the capture is still running.
        saved_ = dup(2);
        dup2(fileno(file_), 2);
    }
    // Gives stderr back even when a failed ASSERT leaves the test before take(), and does so
    // before the file is closed.
    ~StderrCapture()
    {
        restore();
        std::fclose(file_);
    }
    // Ends the capture, then reads at most 64 KiB of it. The buffer shrinks to the bytes really
    // read, so a silent run gives an empty array.
    QByteArray take()
    {
        restore();
        QByteArray text(64 * 1024, '\0');
        // The duplicated descriptor shares its file offset with file_, so after the writes it
        // stands at the end; without the rewind nothing would be read.
        std::rewind(file_);
        text.resize(qsizetype(std::fread(text.data(), 1, size_t(text.size()), file_)));
        return text;
    }

private:
    // Runs once: saved_ goes back to -1, so the destructor's call after take() does nothing.
    void restore()
    {
        if (saved_ < 0)
            return;
        std::fflush(stderr);
        dup2(saved_, 2);
        close(saved_);
        saved_ = -1;
    }
    std::FILE *file_;
    int saved_ = -1;
};

// Each TEST_P below runs once per video path and hands GetParam() to its PlayerWindow. Without a
// display SetUp() fails fatally, so the body is not run and the lack shows as a failure, not a
// skip.
class PlayerOnPath : public ::testing::TestWithParam<VideoPath> {
protected:
    void SetUp() override
    {
        if (!haveRealDisplay())
            GTEST_FAIL() << "needs an X display; run through scripts/test";
    }
};

// The lambda makes the path's name the suffix of the test name. GoogleTest needs these suffixes to
// be unique and made of letters, digits and underscores, which pathName() has to respect for any
// path added here.
INSTANTIATE_TEST_SUITE_P(Paths, PlayerOnPath, ::testing::Values(VideoPath::OpenGL, VideoPath::Software),
                         [](const ::testing::TestParamInfo<VideoPath> &p) { return std::string(pathName(p.param)); });

TEST_P(PlayerOnPath, PlaysAFileWhoseNameHoldsSpacePercentHashAndLatin1Bytes)
{
    QTemporaryDir dir;
    // "Canción" with its "ó" as the single Latin-1 byte 0xF3.
    const QByteArray bytes = QFile::encodeName(dir.path()) + "/Canci\xf3n 100% #1.mp4";
    // The video is made under a plain name and then renamed with raw bytes, because a lone 0xF3 is
    // not valid UTF-8 and would not survive an ordinary QString round trip.
    const QString master = dir.filePath(QStringLiteral("master.mp4"));
    makeMp4(master, 4);
    ASSERT_EQ(std::rename(QFile::encodeName(master).constData(), bytes.constData()), 0);
    const RemovedByBytes cleanup(bytes);
    const QString path = decodeFileName(bytes);
    // Precondition of the whole test: had the odd byte not been escaped in the decoded path, the
    // rest would only exercise an ordinary name.
    ASSERT_TRUE(hasEscapedBytes(path));

    PlayerWindow w(GetParam());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w.window));
    EXPECT_EQ(w.player->path(), GetParam());

    // The URL is the prefix plus the path with no percent-encoding, so "100% #1" must be taken
    // literally: "%" starts no escape and "#" no fragment.
    w.player->setUrl(QStringLiteral("file://") + path);
    EXPECT_EQ(w.player->url(), path);
    QTest::qWait(500);
    // An upper bound only, since the position may be 0 or negative, which stands for unknown,
    // before anything plays.
    EXPECT_LE(w.player->position(), 0.05) << "assigning a URL does not start it";
    EXPECT_TRUE(w.player->paused());

    w.player->play();
    EXPECT_FALSE(w.player->paused());
    ASSERT_SOON_WITHIN(w.player->position() > 0.5, 20000);
    EXPECT_SOON(!singleColour(w.player->frame()));

    w.player->pause();
    EXPECT_TRUE(w.player->paused());
    // Lets the pause settle before the reference position is read. Had playback gone on, the next
    // 700 ms would move it by about 0.7 s, well beyond the 0.1 allowed.
    QTest::qWait(300);
    const double paused = w.player->position();
    QTest::qWait(700);
    EXPECT_NEAR(w.player->position(), paused, 0.1) << "a frame or two at most";

    w.player->play();
    // Measured from the paused position: paused at 0.8, it must pass 1.1, which a player still
    // standing there cannot do.
    ASSERT_SOON_WITHIN(w.player->position() > paused + 0.3, 20000);

    // Stopped: the last frame does not stay on screen.
    w.player->stop();
    EXPECT_TRUE(w.player->paused());
    EXPECT_EQ(w.player->url(), path) << "the item stays assigned";
    EXPECT_SOON(allBlack(w.player->frame()));
    // No new setUrl() here: play() after stop() has to start again from the URL that stayed
    // assigned.
    w.player->play();
    ASSERT_SOON_WITHIN(w.player->position() >= 0, 20000);
    EXPECT_SOON(!singleColour(w.player->frame()));
}

TEST_P(PlayerOnPath, OrdinarySongsPrintNothing)
{
    QTemporaryDir dir;
    const QString first = dir.filePath(QStringLiteral("uno.mp4"));
    const QString second = dir.filePath(QStringLiteral("dos.mp4"));
    makeMp4(first, 6);
    makeMp4(second, 6);
    // Starts after both videos are made, so output from making them is not counted.
    StderrCapture err;
    {
        // The inner scope destroys window and player before take(), so messages printed while they
        // shut down count as well.
        PlayerWindow w(GetParam());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w.window));
        for (const QString &song : {first, second}) {
            w.player->setUrl(QStringLiteral("file://") + song);
            w.player->play();
            ASSERT_SOON_WITHIN(w.player->position() > 1.0, 20000);
            EXPECT_SOON(!singleColour(w.player->frame()));
        }
        w.player->stop();
    }
    EXPECT_EQ(err.take(), QByteArray());
}

TEST_P(PlayerOnPath, ANextOntoAMissingEmptyOrBrokenFileShowsBlack)
{
    QTemporaryDir dir;
    const QString good = dir.filePath(QStringLiteral("bien.mp4"));
    makeMp4(good, 30);
    const QString empty = dir.filePath(QStringLiteral("vacio.mp4"));
    touch(empty);
    const QString broken = dir.filePath(QStringLiteral("roto.mp4"));
    // Not empty, unlike the case before, but one byte repeated 65,536 times, so the failure has to
    // come from the content and not from the size.
    touch(broken, QByteArray(64 * 1024, '\x5a'));
    const QString missing = dir.filePath(QStringLiteral("no-existe.mp4"));

    PlayerWindow w(GetParam());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w.window));
    // One player goes through all three, so each round after the first also shows that it recovers
    // from the previous bad file.
    for (const QString &bad : {missing, empty, broken}) {
        SCOPED_TRACE(bad.toStdString());
        w.player->setUrl(QStringLiteral("file://") + good);
        w.player->play();
        ASSERT_SOON_WITHIN(w.player->position() > 0.3, 20000);
        // A picture must be up before the switch; otherwise the black expected below could be a
        // widget that never showed anything.
        ASSERT_SOON(!singleColour(w.player->frame()));
        w.player->setUrl(QStringLiteral("file://") + bad);
        w.player->play();
        EXPECT_SOON(allBlack(w.player->frame()));
        // The position goes unknown by its own property change, which may
        // come a moment after the black frame.
        EXPECT_SOON(w.player->position() < 0);
    }
}

TEST_P(PlayerOnPath, AnMp4HoldingAPlaylistOpensNothing)
{
    QTemporaryDir dir;
    const QString real = dir.filePath(QStringLiteral("real.mp4"));
    makeMp4(real, 10);
    const QString fake = dir.filePath(QStringLiteral("lista.mp4"));
    // The list names the real video twice, by absolute path and relative to its own folder, so
    // following either entry would be noticed.
    touch(fake, "#EXTM3U\n#EXTINF:10,real\n" + QFile::encodeName(real) + "\nreal.mp4\n");

    PlayerWindow w(GetParam());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w.window));
    w.player->setUrl(QStringLiteral("file://") + fake);
    w.player->play();
    // A fixed wait, as there is no event for something that must not happen; it gives a wrongly
    // opened video time to start.
    QTest::qWait(3000);
    EXPECT_LT(w.player->position(), 0) << "nothing plays";
    EXPECT_EQ(w.player->core().text("path"), QString()) << "the listed file was not opened";
    // One entry at most is the assigned file itself; expanding the list would give two.
    EXPECT_LE(w.player->core().number("playlist-count", 0), 1);
    EXPECT_TRUE(allBlack(w.player->frame()));

    // The same player still plays a real file afterwards.
    w.player->setUrl(QStringLiteral("file://") + real);
    w.player->play();
    EXPECT_SOON_WITHIN(w.player->position() > 0.3, 20000);
}

TEST(MpvVideoPlayer, SoftwarePathPlaysUnderTheWindowsPanels)
{
    if (!haveRealDisplay())
        GTEST_FAIL() << "needs an X display; run through scripts/test";
    // Set before the form is built and cleared straight after, so the override reaches this form's
    // player and not those of later tests.
    qputenv(kVideoPathVariable, "sw");
    // The timer game video shows the title banner when Previous lands on it.
    RealForm f({QStringLiteral("fandel-timer00.mp4"), QStringLiteral("z.mp4")}, 30);
    qunsetenv(kVideoPathVariable);
    TForm1 &form = *f.form;
    MpvVideoPlayer *mpv = f.mpv;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    ASSERT_NE(mpv, nullptr);
    EXPECT_EQ(mpv->path(), VideoPath::Software);

    // Playing behind the cover: the window shows the cover, not the video.
    form.SpeedButton1->click();
    ASSERT_SOON_WITHIN(mpv->position() > 0.5, 20000);
    // (The top left part: the version box lies over the cover's corner.)
    const QRect part(QPoint(), form.Panel2->size() / 2);
    // The same rectangle in two coordinate systems: part is relative to Panel2, and the shift by
    // its position makes it relative to the form. With Panel2 at (100,50) and 400x300 in size, the
    // form is grabbed at (100,50), 200x150.
    const QImage withCover = form.grab(part.translated(form.Panel2->pos())).toImage();
    // QImage compares unequal when formats differ, whatever the pixels, hence the conversion.
    EXPECT_EQ(withCover, form.Panel2->grab(part).toImage().convertToFormat(withCover.format()));

    // The cover lifts onto the moving video.
    ASSERT_SOON_WITHIN(!form.Panel2->isVisible(), 20000);
    const double before = mpv->position();
    // Movement is checked again after the cover has gone, so the picture grabbed next belongs to a
    // video still running.
    EXPECT_SOON_WITHIN(mpv->position() > before + 0.5, 20000);
    EXPECT_FALSE(singleColour(form.grab(mpv->geometry()).toImage()));

    // Next, then Previous back onto the timer video: its banner lies above it.
    form.SpeedButton1->click();
    form.SpeedButton2->click();
    ASSERT_TRUE(form.Panel4->isVisible());
    ASSERT_SOON_WITHIN(mpv->position() > 0.5, 20000);
    EXPECT_FALSE(mpv->paused());
    // A single grab serves both checks, so banner and video are judged at the same moment.
    const QImage shot = form.grab().toImage();
    const QRect banner = form.Panel4->geometry();
    EXPECT_EQ(shot.copy(banner), form.Panel4->grab().toImage().convertToFormat(shot.format()));
    // The top edge moves down 100 pixels, so the variety of colours must come from lower in the
    // video area: of a height of 480, the lower 380 rows are looked at.
    EXPECT_FALSE(singleColour(shot.copy(mpv->geometry().adjusted(0, 100, 0, 0))));
}

// The override outranks the renderer's name but not usability: "gl" turns llvmpipe into OpenGL,
// yet with usable false the result stays Software.
TEST(VideoPathChoice, FollowsTheRendererAndTheOverride)
{
    struct Case {
        bool usable;
        const char *renderer;
        const char *forced;
        VideoPath expected;
    };
    const Case cases[] = {
        {true, "AMD Radeon RX 6600 (radeonsi, navi23, LLVM 15.0.6, DRM 3.49)", "", VideoPath::OpenGL},
        {true, "Mesa Intel(R) UHD Graphics 620 (KBL GT2)", "", VideoPath::OpenGL},
        {true, "NVIDIA GeForce GTX 1060/PCIe/SSE2", "", VideoPath::OpenGL},
        {true, "llvmpipe (LLVM 15.0.6, 256 bits)", "", VideoPath::Software},
        {true, "Gallium 0.4 on softpipe", "", VideoPath::Software},
        {true, "Software Rasterizer", "", VideoPath::Software},
        {true, "Mesa DRI swrast", "", VideoPath::Software},
        {false, "", "", VideoPath::Software},
        {false, "AMD Radeon RX 6600", "", VideoPath::Software},  // too old a version
        {true, "llvmpipe (LLVM 15.0.6, 256 bits)", "gl", VideoPath::OpenGL},
        {true, "AMD Radeon RX 6600", "sw", VideoPath::Software},
        {false, "", "gl", VideoPath::Software},  // nothing to force
        {true, "AMD Radeon RX 6600", "vulkan", VideoPath::OpenGL},  // unknown: ignored
    };
    for (const Case &c : cases) {
        OpenGLInfo gl;
        gl.usable = c.usable;
        gl.renderer = QString::fromLatin1(c.renderer);
        EXPECT_EQ(chooseVideoPath(gl, QString::fromLatin1(c.forced)), c.expected)
            << c.renderer << " forced '" << c.forced << "'";
    }
}

// An empty dri folder is not enough; a device node has to be inside it, or an nvidia node beside
// it.
TEST(VideoPathChoice, NoGraphicsDeviceMeansNoHardwareOpenGL)
{
    QTemporaryDir dev;
    EXPECT_FALSE(graphicsDevicePresent(dev.path()));
    QDir(dev.path()).mkdir(QStringLiteral("dri"));
    EXPECT_FALSE(graphicsDevicePresent(dev.path()));
    for (const char *node : {"dri/renderD128", "dri/card0", "nvidia0"}) {
        // A fresh folder for each node, so every name must be sufficient alone.
        QTemporaryDir with;
        QDir(with.path()).mkdir(QStringLiteral("dri"));
        touch(with.filePath(QString::fromLatin1(node)));
        EXPECT_TRUE(graphicsDevicePresent(with.path())) << node;
    }
}

// The same folder is asked before and after the render node appears, so the node alone accounts
// for the change in both values.
TEST(HardwareDecoding, NoneAskedForWithoutAGraphicsDevice)
{
    QTemporaryDir dev;
    EXPECT_STREQ(hardwareDecodingFor(dev.path()).hwdec, "no");
    EXPECT_STREQ(hardwareDecodingFor(dev.path()).interop, "no");
    QDir(dev.path()).mkdir(QStringLiteral("dri"));
    touch(dev.filePath(QStringLiteral("dri/renderD128")));
    EXPECT_STREQ(hardwareDecodingFor(dev.path()).hwdec, kHardwareDecoding);
    EXPECT_STREQ(hardwareDecodingFor(dev.path()).interop, "auto");
}

TEST(SoundOutputs, OnlyThoseWithAServerOrDeviceAreTried)
{
    struct Case {
        std::vector<const char *> files;  // made under a scratch root
        const char *pulseServer, *pipewireRemote;
        const char *expected;
    };
    // Found outputs are joined with commas in the order pipewire, pulse, alsa. A named PulseAudio
    // server counts without any file present, while a named PipeWire remote needs its socket in
    // the run folder.
    const Case cases[] = {
        {{}, "", "", ""},
        {{"run/pipewire-0"}, "", "", "pipewire"},
        {{"run/pulse/native"}, "", "", "pulse"},
        {{}, "unix:/elsewhere/native", "", "pulse"},
        {{"dev/snd/pcmC0D0p"}, "", "", "alsa"},
        {{"dev/snd/controlC0", "dev/snd/timer"}, "", "", ""},  // a card without a PCM
        {{"home/.asoundrc"}, "", "", "alsa"},
        {{"run/pipewire-0", "run/pulse/native", "dev/snd/pcmC0D0p"}, "", "", "pipewire,pulse,alsa"},
        {{"run/pipewire-0"}, "", "pipewire-1", ""},  // another socket named, not there
        {{"run/pipewire-1"}, "", "pipewire-1", "pipewire"},
    };
    for (const Case &c : cases) {
        // Each case gets its own root, and all three places point into it, so the sound setup of
        // the machine running the test has no influence.
        QTemporaryDir root;
        for (const char *file : c.files) {
            const QString path = root.filePath(QString::fromLatin1(file));
            // touch() gets a path such as run/pulse/native, whose parent folders are made first.
            QDir().mkpath(QFileInfo(path).path());
            touch(path);
        }
        QDir().mkpath(root.filePath(QStringLiteral("home")));
        SoundPlaces places{root.filePath(QStringLiteral("run")), root.filePath(QStringLiteral("home")),
                           root.filePath(QStringLiteral("dev")), c.pulseServer, c.pipewireRemote, {}};
        EXPECT_EQ(presentAudioOutputs(places), QByteArray(c.expected))
            << (c.files.empty() ? "nothing" : c.files.front()) << " " << c.pulseServer << c.pipewireRemote;
    }
}

TEST(VideoPathChoice, ProbeOnThisDisplayNamesTheRenderer)
{
    if (!haveRealDisplay())
        GTEST_FAIL() << "needs an X display; run through scripts/test";
    // Asks the real display, so the result depends on where the test runs: on a display with
    // hardware OpenGL the last expectation would not hold.
    const OpenGLInfo gl = probeOpenGL();
    // Xvfb's OpenGL is Mesa's, on the CPU: the software path is chosen.
    ASSERT_TRUE(gl.usable) << gl.reason.toStdString();
    EXPECT_TRUE(isSoftwareRenderer(gl.renderer)) << gl.renderer.toStdString();
}

TEST(MpvVideoPlayer, UrlReadBackIsThePlainPath)
{
    struct Case {
        QString assigned, readBack;
    };
    const Case cases[] = {
        {QStringLiteral("file:///media/a b.mp4"), QStringLiteral("/media/a b.mp4")},
        {QStringLiteral("file:///m%20x/#1.mp4"), QStringLiteral("/m%20x/#1.mp4")},
        {QStringLiteral("file:////x.mp4"), QStringLiteral("//x.mp4")},
        {QStringLiteral("/plain/path.mp4"), QStringLiteral("/plain/path.mp4")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(localPathOfUrl(c.assigned), c.readBack);
}

TEST(MpvVideoPlayer, SongChangesWithNoSoundDeviceStillPlay)
{
    if (!haveRealDisplay())
        GTEST_FAIL() << "needs an X display; run through scripts/test";
    // No sound server or card reachable from this process.
    qputenv("PULSE_SERVER", "unix:/nonexistent/pulse");
    qputenv("PIPEWIRE_REMOTE", "/nonexistent/pipewire");
    qputenv("ALSA_CONFIG_PATH", "/nonexistent/alsa.conf");
    qputenv("JACK_NO_START_SERVER", "1");
    qputenv("SDL_AUDIODRIVER", "none");
    QTemporaryDir dir;
    const QString first = dir.filePath(QStringLiteral("uno.mp4"));
    const QString second = dir.filePath(QStringLiteral("dos.mp4"));
    makeMp4(first, 10);
    makeMp4(second, 10);

    // Built after the variables are set, so that its audio start already finds every listed sound
    // system out of reach.
    PlayerWindow w(VideoPath::Software);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w.window));
    w.player->setUrl(QStringLiteral("file://") + first);
    w.player->play();
    ASSERT_SOON_WITHIN(w.player->position() > 0.5, 20000);
    // Waited for before the next song, because the second load is the one expected to use the null
    // output. The answer is static, so it belongs to the process and not to this player.
    EXPECT_SOON(MpvCore::noSoundDevice());

    w.player->setUrl(QStringLiteral("file://") + second);
    w.player->play();
    EXPECT_EQ(w.player->url(), second);
    EXPECT_TRUE(w.player->core().nullAudio()) << "the null output is kept from now on";
    // With no device the clock must still advance, now on the null output, or the second song
    // would stand still.
    ASSERT_SOON_WITHIN(w.player->position() > 0.5, 20000);
    EXPECT_EQ(w.player->core().text("current-ao"), QStringLiteral("null"));
    EXPECT_SOON(!singleColour(w.player->frame()));
}

} // namespace
