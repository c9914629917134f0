// The player's second view, on both video paths, read off the real X
// screen: it shows the picture upright with its proportions in another
// window, follows the next song, goes black when stopped, goes cleanly
// whichever of it and the player goes first; and the player keeps playing
// when its widget moves to another window and back.

#include "fixtures.h"
#include "playerwindow.h"
#include "playback/mpvvideoplayer.h"

#include <QPointer>
#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>

using namespace lirana;
using namespace lirana::test;

namespace {

// What the X server shows of a window now.
QImage onScreen(QWidget &window)
{
    return window.screen()->grabWindow(window.winId()).toImage().convertToFormat(QImage::Format_RGB32);
}

bool near(QRgb pixel, const QColor &expected)
{
    constexpr int kTolerance = 48;  // the encoder's and the scalers' rounding
    return std::abs(qRed(pixel) - expected.red()) < kTolerance
        && std::abs(qGreen(pixel) - expected.green()) < kTolerance
        && std::abs(qBlue(pixel) - expected.blue()) < kTolerance;
}

bool allBlack(const QImage &image)
{
    for (int y = 0; y < image.height(); y += 3)
        for (int x = 0; x < image.width(); x += 3)
            if (qGray(image.pixel(x, y)) > 16)
                return false;
    return !image.isNull();
}

// The player's window is 320 × 240 (4:3) and the song 16:9: mpv draws it
// with bars above and below. A 200 × 100 mirror shows that 4:3 picture
// 133 × 100 in its middle: the song's top colour, its bottom colour, and
// black at the sides, the top and the bottom.
bool showsSong(const QImage &mirror, const QColor &top, const QColor &bottom)
{
    return mirror.size() == QSize(200, 100) && near(mirror.pixel(100, 30), top) && near(mirror.pixel(100, 70), bottom)
        && near(mirror.pixel(60, 30), top) && near(mirror.pixel(140, 70), bottom)
        && near(mirror.pixel(100, 4), Qt::black) && near(mirror.pixel(100, 96), Qt::black)
        && near(mirror.pixel(15, 50), Qt::black) && near(mirror.pixel(185, 50), Qt::black);
}

// A black window of its own holding a mirror of the player over all of it.
struct Console {
    explicit Console(MpvVideoPlayer &player)
    {
        window.resize(200, 100);
        window.move(400, 0);
        QPalette black = window.palette();
        black.setColor(QPalette::Window, Qt::black);
        window.setPalette(black);
        window.setAutoFillBackground(true);
        mirror = player.makeMirror(&window);
        if (mirror)
            mirror->setGeometry(window.rect());
        window.show();
    }
    QImage shot() { return onScreen(window); }
    QWidget window;
    QPointer<QWidget> mirror;
};

class MirrorOnPath : public ::testing::TestWithParam<VideoPath> {
protected:
    void SetUp() override
    {
        if (!haveRealDisplay())
            GTEST_FAIL() << "needs an X display; run through scripts/test";
    }
    QTemporaryDir dir;
};

INSTANTIATE_TEST_SUITE_P(Paths, MirrorOnPath, ::testing::Values(VideoPath::OpenGL, VideoPath::Software),
                         [](const ::testing::TestParamInfo<VideoPath> &p) { return std::string(pathName(p.param)); });

TEST_P(MirrorOnPath, ShowsThePictureUprightInItsProportionsFollowsTheNextSongAndGoesBlackWhenStopped)
{
    const QString first = dir.filePath(QStringLiteral("rojo-azul.mp4"));
    const QString second = dir.filePath(QStringLiteral("verde-amarillo.mp4"));
    makeTwoColourMp4(first, Qt::red, Qt::blue, 30);
    makeTwoColourMp4(second, Qt::green, Qt::yellow, 30);

    PlayerWindow w(GetParam());
    ASSERT_EQ(w.player->path(), GetParam());
    Console console(*w.player);
    ASSERT_NE(console.mirror, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&console.window));
    EXPECT_SOON(allBlack(console.shot())) << "nothing loaded yet";

    w.player->setUrl(QStringLiteral("file://") + first);
    w.player->play();
    EXPECT_SOON(showsSong(console.shot(), Qt::red, Qt::blue));

    w.player->setUrl(QStringLiteral("file://") + second);
    w.player->play();
    EXPECT_SOON(showsSong(console.shot(), Qt::green, Qt::yellow));

    w.player->stop();
    EXPECT_SOON(allBlack(console.shot()));
    w.player->play();
    EXPECT_SOON(showsSong(console.shot(), Qt::green, Qt::yellow)) << "played again from the top";
}

TEST_P(MirrorOnPath, AMirrorMadeWhilePausedShowsTheFrameAtOnce)
{
    const QString song = dir.filePath(QStringLiteral("rojo-azul.mp4"));
    makeTwoColourMp4(song, Qt::red, Qt::blue, 30);
    PlayerWindow w(GetParam());
    w.player->setUrl(QStringLiteral("file://") + song);
    w.player->play();
    ASSERT_SOON_WITHIN(w.player->position() > 0.3, 20000);
    w.player->pause();
    QTest::qWait(300);

    Console console(*w.player);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&console.window));
    EXPECT_SOON(showsSong(console.shot(), Qt::red, Qt::blue));
}

TEST_P(MirrorOnPath, GoesCleanlyWhicheverGoesFirst)
{
    const QString song = dir.filePath(QStringLiteral("rojo-azul.mp4"));
    makeTwoColourMp4(song, Qt::red, Qt::blue, 30);
    {
        SCOPED_TRACE("the mirror first");
        PlayerWindow w(GetParam());
        w.player->setUrl(QStringLiteral("file://") + song);
        w.player->play();
        {
            Console console(*w.player);
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&console.window));
            EXPECT_SOON(showsSong(console.shot(), Qt::red, Qt::blue));
        }
        // The player plays on, and another mirror follows it as the first did.
        const double before = w.player->position();
        EXPECT_SOON(w.player->position() > before + 0.3);
        Console again(*w.player);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&again.window));
        EXPECT_SOON(showsSong(again.shot(), Qt::red, Qt::blue));
        delete again.mirror.data();
        EXPECT_SOON(allBlack(again.shot()));
    }
    {
        SCOPED_TRACE("the player first");
        auto w = std::make_unique<PlayerWindow>(GetParam());
        w->player->setUrl(QStringLiteral("file://") + song);
        w->player->play();
        Console console(*w->player);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&console.window));
        EXPECT_SOON(showsSong(console.shot(), Qt::red, Qt::blue));
        w.reset();
        EXPECT_EQ(console.mirror, nullptr) << "the player deleted the mirror it made";
        EXPECT_SOON(allBlack(console.shot()));
    }
}

TEST_P(MirrorOnPath, ThePlayerMovedToAnotherWindowAndBackPlaysOn)
{
    const QString song = dir.filePath(QStringLiteral("prueba.mp4"));
    makeMp4(song, 30);  // a moving picture: each frame differs
    PlayerWindow w(GetParam());
    Console console(*w.player);
    w.player->setUrl(QStringLiteral("file://") + song);
    w.player->play();
    ASSERT_SOON_WITHIN(w.player->position() > 0.5, 20000);

    QWidget singers;
    singers.resize(320, 240);
    singers.move(0, 300);
    // Frames keep coming, to the window that holds the player and to the
    // mirror: what each shows changes.
    const auto playsIn = [&](QWidget &window) {
        EXPECT_FALSE(w.player->paused());
        const double before = w.player->position();
        EXPECT_SOON(w.player->position() > before + 1.0);
        const QImage shown = onScreen(window), mirrored = console.shot();
        EXPECT_SOON(onScreen(window) != shown);
        EXPECT_SOON(console.shot() != mirrored);
        EXPECT_FALSE(allBlack(onScreen(window)));
        EXPECT_FALSE(allBlack(console.shot()));
    };
    for (QWidget *to : {&singers, &w.window, &singers, &w.window}) {
        SCOPED_TRACE(to == &singers ? "in the other window" : "back home");
        w.player->setParent(to);
        w.player->setGeometry(to->rect());
        w.player->show();
        to->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(to));
        playsIn(*to);
    }
}

} // namespace
