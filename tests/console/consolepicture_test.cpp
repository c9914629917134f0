// The host's console picture on a stand-in singers' window made of plain
// widgets (the video a red panel, its mirror a blue one): the picture keeps
// the stage's proportions, the room's banners lie over the video where the
// room sees them, what the room does not see is not drawn, a cover hides
// the video, and each change reaches the console.

#include "fixtures.h"
#include "screens/consolepicture.h"
#include "screens/screensconstants.h"

#include <QLabel>
#include <QPointer>
#include <QTest>
#include <gtest/gtest.h>

using namespace lirana;
using namespace lirana::test;

namespace {

// Builds two small windows from plain coloured widgets, a singers' stage and a host window holding
// a ConsolePicture, and judges the picture by grabbing it and reading pixels. Stage puts both on
// screen and starts the watching; the tests then change the stage's children and compare the
// grabbed colours and the mirror's state with what the stage now shows. The video's panel is red
// and its mirror blue, so a blue pixel proves that the mirror fills that spot. Until a test
// resizes the stage, a stage point (x, y) lands at (0.625 x, 37 + 0.625 y) in the picture.
QWidget *panel(QWidget *parent, const QColor &colour, const QRect &geometry)
{
    auto *w = new QWidget(parent);
    QPalette p = w->palette();
    p.setColor(QPalette::Window, colour);
    w->setPalette(p);
    w->setAutoFillBackground(true);
    w->setGeometry(geometry);
    return w;
}

// The bound is strict and per channel: a difference of 23 passes, 24 fails. The palette colours
// compared here differ by 255 in at least one channel, so the slack cannot confuse two of them.
bool near(QRgb pixel, const QColor &expected)
{
    return std::abs(qRed(pixel) - expected.red()) < 24 && std::abs(qGreen(pixel) - expected.green()) < 24
        && std::abs(qBlue(pixel) - expected.blue()) < 24;
}

// A 640 × 360 singers' window (16:9) and a 400 × 300 console (4:3): the
// picture is 400 × 225, 37 pixels from the top.
struct Stage {
    Stage()
    {
        stage.resize(640, 360);
        stage.move(0, 0);
        QPalette black = stage.palette();
        black.setColor(QPalette::Window, Qt::black);
        stage.setPalette(black);
        // Siblings stack in the order they are created, the later one above. Moving these calls
        // would change which panel covers which, and with it the colours the tests expect.
        beneath = panel(&stage, Qt::magenta, QRect(20, 20, 100, 60));  // stacked under the video
        video = panel(&stage, Qt::red, QRect(0, 0, 640, 360));
        hidden = panel(&stage, Qt::green, QRect(100, 100, 100, 100));
        // Lies above the video, so it would show green at its place if hidden children were drawn.
        hidden->hide();
        banner = new QLabel(QStringLiteral("Canta: Ana"), &stage);
        banner->setGeometry(0, 300, 640, 60);
        QPalette yellow = banner->palette();
        yellow.setColor(QPalette::Window, Qt::yellow);
        yellow.setColor(QPalette::WindowText, Qt::black);
        banner->setPalette(yellow);
        banner->setAutoFillBackground(true);
        stage.show();

        host.resize(400, 300);
        host.move(700, 0);
        console = new ConsolePicture(&host);
        console->setGeometry(host.rect());
        // Starts without a parent and with an empty geometry, so the place and size the tests find
        // later come from the console picture.
        mirror = panel(nullptr, Qt::blue, QRect());
        console->watch(&stage, video, mirror);
        host.show();
        // ASSERT macros return from the function and cannot be used in a constructor; a window
        // that is not exposed is recorded as a failure and the test goes on.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&stage));
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&host));
    }
    // Renders the console afresh on each call, so a condition that is tried again sees the present
    // picture.
    QImage shot() const { return console->grab().toImage(); }
    QRgb at(int x, int y) const { return shot().pixel(x, y); }

    // Members are destroyed in reverse order: host goes first and takes its child, the console,
    // with it, while the stage being watched still exists.
    QWidget stage, host;
    QWidget *beneath, *video, *hidden;
    QLabel *banner;
    ConsolePicture *console;
    // Turns null when the widget is deleted, which is how the last test tells whether the mirror
    // is still there.
    QPointer<QWidget> mirror;
};

TEST(ConsolePicture, ShowsTheStageInItsProportionsWithTheBannerOverTheVideoAndNothingUnseen)
{
    // GTEST_FAIL returns from the test, so no window is built without a display, and the run
    // counts as failed, not skipped.
    if (!haveRealDisplay())
        GTEST_FAIL() << "needs an X display; run through scripts/test";
    Stage s;
    EXPECT_EQ(s.console->pictureRect(), QRect(0, 37, 400, 225));
    ASSERT_SOON(s.mirror->isVisible());
    EXPECT_EQ(s.mirror->geometry(), s.console->pictureRect()) << "the video fills the stage";
    const QImage shot = s.shot();
    struct Point {
        int x, y;
        QColor colour;
        const char *what;
    };
    // The hidden child spans 100 to 200 both ways on the stage, which is about 62 to 125 across
    // and 100 to 162 down in the picture, so (90, 130) lies inside it. The panel beneath the video
    // spans about 12 to 75 and 50 to 87, around (40, 60).
    const Point points[] = {
        {200, 10, Qt::black, "bar above"},
        {200, 290, Qt::black, "bar below"},
        {200, 100, Qt::blue, "the video's mirror"},
        {380, 245, Qt::yellow, "the banner, at the stage's 300 to 360 scaled: 225 to 262"},
        {380, 221, Qt::blue, "just above the banner"},
        {40, 60, Qt::blue, "what the video covers on the stage"},
        {90, 130, Qt::blue, "a hidden child"},
    };
    for (const Point &p : points)
        EXPECT_TRUE(near(shot.pixel(p.x, p.y), p.colour)) << p.what << ": " << std::hex << shot.pixel(p.x, p.y);
    // The banner's text is drawn too, scaled.
    bool text = false;
    // The rows stay inside the banner's 225 to 262. Yellow has a grey value of 215 and passes as
    // background, but the video's blue has 39 and would be taken for text.
    for (int y = 230; y < 256; ++y)
        for (int x = 0; x < 100; ++x)
            text = text || qGray(shot.pixel(x, y)) < 128;
    EXPECT_TRUE(text);
}

TEST(ConsolePicture, FollowsWhatChangesOnTheStage)
{
    if (!haveRealDisplay())
        GTEST_FAIL() << "needs an X display; run through scripts/test";
    Stage s;
    ASSERT_SOON(near(s.at(380, 245), Qt::yellow));

    s.hidden->show();
    EXPECT_SOON(near(s.at(90, 130), Qt::green));
    // The panel now spans about 187 to 250 across, so (215, 130) enters it and (90, 130) goes back
    // to the video.
    s.hidden->move(300, 100);
    EXPECT_SOON(near(s.at(90, 130), Qt::blue) && near(s.at(215, 130), Qt::green));
    s.hidden->hide();
    EXPECT_SOON(near(s.at(215, 130), Qt::blue));

    // A new text on the banner, longer than the one before.
    const QImage before = s.shot().copy(0, 225, 400, 37);
    s.banner->setText(QStringLiteral("Canta: Ana María de los Ángeles — La canción más larga"));
    EXPECT_SOON(s.shot().copy(0, 225, 400, 37) != before);

    // A child that lets the video through: its text over the video, and its
    // changes too, a moment later.
    auto *caption = new QLabel(QStringLiteral("Tono +2"), &s.stage);
    // Scaled, the label covers 275 to 400 across and about 50 to 75 down, which is captionArea
    // below. It has no filled background, so the video shows between its letters.
    caption->setGeometry(440, 20, 200, 40);
    QFont big = caption->font();
    big.setPixelSize(36);
    caption->setFont(big);
    QPalette white = caption->palette();
    white.setColor(QPalette::WindowText, Qt::white);
    caption->setPalette(white);
    caption->show();
    const QRect captionArea(275, 50, 125, 25);
    const auto whiteIn = [&](const QImage &shot) {
        for (int y = captionArea.top(); y <= captionArea.bottom(); ++y)
            for (int x = captionArea.left(); x <= captionArea.right(); ++x)
                if (qRed(shot.pixel(x, y)) > 160)  // the video is blue
                    return true;
        return false;
    };
    EXPECT_SOON(whiteIn(s.shot()));
    // QLabel sets its text at the left by default, so this spot near the label's bottom right
    // corner stays free of letters.
    EXPECT_TRUE(near(s.at(398, 73), Qt::blue)) << "the video shows around the text";
    const QImage captionBefore = s.shot().copy(captionArea);
    caption->setText(QStringLiteral("Tono -5"));
    EXPECT_SOON(s.shot().copy(captionArea) != captionBefore);

    // The cover: the video needs no copying under it.
    QWidget *cover = panel(&s.stage, Qt::cyan, s.stage.rect());
    cover->show();
    EXPECT_SOON(!s.mirror->isVisible());
    EXPECT_TRUE(near(s.at(200, 100), Qt::cyan));
    cover->hide();
    EXPECT_SOON(s.mirror->isVisible());
    EXPECT_SOON(near(s.at(200, 100), Qt::blue));

    // No video: what lies beneath it shows.
    s.video->hide();
    EXPECT_SOON(!s.mirror->isVisible());
    EXPECT_SOON(near(s.at(40, 60), Qt::magenta));
    EXPECT_TRUE(near(s.at(200, 100), Qt::black));
    s.video->show();
    EXPECT_SOON(s.mirror->isVisible());

    // Another screen size: a 4:3 stage fills the 4:3 console.
    s.stage.resize(480, 360);
    EXPECT_SOON(s.console->pictureRect() == QRect(0, 0, 400, 300));
    EXPECT_SOON(s.mirror->geometry() == QRect(0, 0, 400, 300)) << "what of the video lies inside the stage";
    EXPECT_SOON(near(s.at(390, 290), Qt::yellow) && near(s.at(200, 240), Qt::blue));
}

TEST(ConsolePicture, AVideoThatComesIntoTheStageLaterIsMirrored)
{
    if (!haveRealDisplay())
        GTEST_FAIL() << "needs an X display; run through scripts/test";
    Stage s;
    QWidget elsewhere;
    s.video->setParent(&elsewhere);
    EXPECT_SOON(!s.mirror->isVisible()) << "the stage shows no video";
    // Changing the parent hides a widget, hence the show() after the new geometry.
    s.video->setParent(&s.stage);
    s.video->setGeometry(0, 0, 320, 180);  // the top left quarter
    s.video->show();
    EXPECT_SOON(s.mirror->isVisible() && s.mirror->geometry() == QRect(0, 37, 200, 113));
    // Row 150 is (150 - 37) / 0.625 = 180.8 on the stage, just past the video's bottom edge at
    // 180.
    EXPECT_TRUE(near(s.at(100, 150), Qt::black)) << "the stage's black beside the video";
}

TEST(ConsolePicture, UnwatchedOrWithTheStageGoneItIsBlack)
{
    if (!haveRealDisplay())
        GTEST_FAIL() << "needs an X display; run through scripts/test";
    struct Case {
        const char *what;
        bool deleteStage;
    };
    for (const Case c : {Case{"unwatched", false}, Case{"the stage deleted", true}}) {
        SCOPED_TRACE(c.what);
        auto s = std::make_unique<Stage>();
        ASSERT_SOON(near(s->at(200, 100), Qt::blue));
        // Kept apart because s is reset in one of the cases while the console lives on.
        ConsolePicture *console = s->console;
        if (c.deleteStage) {
            // The host's window outlives the singers' one.
            QWidget host;
            // The console must leave the Stage's own host before the reset, or it would be deleted
            // along with it.
            console->setParent(&host);
            console->setGeometry(0, 0, 400, 300);
            host.show();
            QPointer<QWidget> mirror = s->mirror;
            s.reset();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
            for (const QPoint p : {QPoint(200, 100), QPoint(380, 245)})
                EXPECT_SOON(near(console->grab().toImage().pixel(p), Qt::black));
            EXPECT_NE(mirror, nullptr) << "the mirror is the player's to delete";
            delete mirror.data();
        } else {
            console->unwatch();
            // Checked without waiting: the mirror has to be gone by the time unwatch() returns.
            EXPECT_EQ(s->mirror, nullptr) << "a mirror left is deleted";
            for (const QPoint p : {QPoint(200, 100), QPoint(380, 245)})
                EXPECT_SOON(near(s->at(p.x(), p.y()), Qt::black));
        }
    }
}

} // namespace
