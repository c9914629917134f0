// The real libmpv player in a real window: names with awkward characters
// play, and the picture reaches the widget.

#include "fixtures.h"
#include "playback/mpvvideoplayer.h"

#include <QTest>
#include <gtest/gtest.h>

using namespace lirana;
using namespace lirana::test;

namespace {

bool singleColour(const QImage &img)
{
    const QRgb first = img.pixel(0, 0);
    for (int y = 0; y < img.height(); y += 4)
        for (int x = 0; x < img.width(); x += 4)
            if (img.pixel(x, y) != first)
                return false;
    return true;
}

} // namespace

TEST(MpvVideoPlayer, PlaysAFileWhoseNameHoldsSpacePercentAndHash)
{
    if (!haveRealDisplay())
        GTEST_FAIL() << "needs an X display; run through scripts/test";
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Canción 100% #1.mp4"));
    makeMp4(path, 4);

    QWidget window;
    window.resize(320, 240);
    auto *player = new MpvVideoPlayer(&window);
    player->setGeometry(0, 0, 320, 240);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    player->setUrl(QStringLiteral("file://") + path);
    EXPECT_EQ(player->url(), path);
    QTest::qWait(500);
    EXPECT_LE(player->position(), 0.05) << "assigning a URL does not start it";

    player->play();
    ASSERT_SOON_WITHIN(player->position() > 0.5, 20000);
    QImage frame = player->grabFramebuffer();
    ASSERT_FALSE(frame.isNull());
    EXPECT_FALSE(singleColour(frame));

    player->pause();
    QTest::qWait(300);
    const double paused = player->position();
    QTest::qWait(700);
    EXPECT_NEAR(player->position(), paused, 0.05);

    player->play();
    ASSERT_SOON_WITHIN(player->position() > paused + 0.3, 20000);

    player->stop();
    EXPECT_EQ(player->url(), path) << "the item stays assigned";
    player->play();
    ASSERT_SOON_WITHIN(player->position() >= 0, 20000);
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

TEST(MpvVideoPlayer, MissingFileIsNoErrorAndPlaysNothing)
{
    if (!haveRealDisplay())
        GTEST_FAIL() << "needs an X display; run through scripts/test";
    QWidget window;
    auto *player = new MpvVideoPlayer(&window);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_NO_THROW(player->setUrl(QStringLiteral("file:///no/such/file.mp4")));
    EXPECT_NO_THROW(player->play());
    QTest::qWait(500);
    EXPECT_LT(player->position(), 0);
}
