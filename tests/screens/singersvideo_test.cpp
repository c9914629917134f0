// A real song with the real libmpv player on either video path, on the
// singers' screen and back: what each screen shows is read off the X server.

#include "core/errorreport.h"
#include "screens/stagepart.h"
#include "widgets/speedbutton.h"
#include "playback/mpvvideopath.h"
#include "playback/mpvvideoplayer.h"
#include "screens/consolepicture.h"
#include "screens/singerswindow.h"

#include "fixtures.h"
#include "twoscreens.h"

#include <QApplication>
#include <QComboBox>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace lirana::test;
using lirana::VideoPath;

namespace {

// A song of one bright colour, so that any pixel of it is known at sight;
// as wide as a television, which it fills.
void makeGreenSong(const QString &path)
{
    // The directory is static, so ffmpeg encodes the song once for the whole run and later calls
    // only copy it. It is removed when the program ends.
    static QTemporaryDir cache;
    const QString master = cache.filePath(QStringLiteral("verde.mp4"));
    if (!QFile::exists(master)) {
        QProcess ffmpeg;
        // 40 seconds of pure green at 25 frames a second, 640x360, which has the television's 16:9
        // shape and so can fill it without bars. The sine gives the file a sound track like a real
        // song's.
        ffmpeg.start(QStringLiteral("ffmpeg"),
                     {"-v", "error", "-y", "-f", "lavfi", "-i", "color=c=0x00ff00:size=640x360:rate=25", "-f",
                      "lavfi", "-i", "sine=frequency=440", "-t", "40", "-c:v", "mpeg4", "-q:v", "2", "-c:a", "aac",
                      "-shortest", master});
        // The result of the wait is not looked at: the file's existence decides, and ffmpeg's own
        // error text goes into the failure.
        ffmpeg.waitForFinished(120000);
        ASSERT_TRUE(QFile::exists(master)) << ffmpeg.readAllStandardError().toStdString();
    }
    QFile::copy(master, path);
}

struct RoomForm {
    // Builds the main window around the real player, with dialogs and sound faked. The song and
    // every service are set before TForm1 is made from them. The factory lambda captures this, so
    // a RoomForm must stay where it was built for as long as its form lives.
    explicit RoomForm(VideoPath path)
    {
        makeGreenSong(folder.media() + QStringLiteral("/verde.mp4"));
        services.programFolder = folder.path();
        services.dialogs = dialogs;
        // Keeps a second pointer to the player for the tests to question. It is null until the
        // form calls this factory.
        services.makeVideoPlayer = [this, path](QWidget *parent) -> lirana::VideoPlayer * {
            mpv = new lirana::MpvVideoPlayer(path, parent);
            return mpv;
        };
        services.makeSoundPlayer = [] { return std::make_unique<FakeSoundPlayer>(); };
        services.instanceLockPath = folder.file(QStringLiteral("instance.lock"));
        services.scratchBase = folder.path();
        form = std::make_unique<TForm1>(services);
        form->showFirst();
        form->activateWindow();
    }
    void choose(const QString &text) const
    {
        const int index = form->stage->ComboBoxPantalla->findText(text);
        ASSERT_GE(index, 0);
        form->stage->ComboBoxPantalla->setCurrentIndex(index);
        // setCurrentIndex does not emit activated, which Qt keeps for a pick made by the user, so
        // the signal is sent by hand after the index is set.
        emit form->stage->ComboBoxPantalla->activated(index);
    }
    // Playing is proved by the clock: the position must grow by more than half a second within
    // ten. paused() alone would not show a player that has stalled.
    bool advancesSoon() const
    {
        const double before = mpv->position();
        return QTest::qWaitFor([&] { return mpv->position() > before + 0.5; }, 10000);
    }
    // The video area of the host's window as the laptop's screen shows it.
    QImage consoleVideoArea() const
    {
        // The video starts 17 pixels below the top of the form. The laptop lies at the desktop's
        // origin, so global coordinates can be used directly on its picture.
        const QRect area(form->mapToGlobal(QPoint(0, 17)), QSize(form->width(), form->height() - 17));
        return screenPicture(kLaptop).copy(area);
    }
    // Members are destroyed in reverse order: the form goes first, while the services, the dialogs
    // and the program folder it was given still exist.
    TempProgramFolder folder;
    std::shared_ptr<FakeDialogs> dialogs = std::make_shared<FakeDialogs>();
    lirana::FormServices services;
    lirana::MpvVideoPlayer *mpv = nullptr;
    std::unique_ptr<TForm1> form;
};

double greenShare(const QImage &picture)
{
    return shareOf(picture, picture.rect(), isGreen);
}

class SingersVideo : public ::testing::TestWithParam<VideoPath> {
protected:
    // A fatal failure in SetUp keeps the test body from running, so without two monitors the test
    // fails instead of being skipped.
    void SetUp() override
    {
        if (!twoScreens())
            GTEST_FAIL() << "needs the two monitors of tests/support/own-xorg.sh (ctest runs it)";
    }
    TelevisionBack back;
};

TEST_P(SingersVideo, TheSongGoesToTheTelevisionAndBackWithoutAPause)
{
    RoomForm f(GetParam());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(f.form.get(), kWindowWaitMs));
    lirana::guarded([&] { f.form->SpeedButton1->click(); });
    ASSERT_SOON_WITHIN(f.mpv->position() > 0.2, 20000);
    ASSERT_SOON_WITHIN(!f.form->Panel2->isVisible(), 20000) << "the cover lifts";
    ASSERT_SOON_WITHIN(greenShare(f.consoleVideoArea()) > 0.6, 20000) << "the song in the one window";

    // Moved while it plays.
    f.choose(QStringLiteral("DUMMY1 — 1920 × 1080"));
    // Not waited for: the singers' window must exist as soon as the choice has been handled.
    ASSERT_NE(f.form->stage->FormCantantes, nullptr);
    EXPECT_EQ(f.mpv->path(), GetParam()) << "the same view, not a fallback";
    EXPECT_SOON(greenShare(screenPicture(kTelevision)) > 0.99) << "the song fills the television";
    EXPECT_FALSE(f.mpv->paused());
    EXPECT_TRUE(f.advancesSoon());
    EXPECT_EQ(f.mpv->window(), f.form->stage->FormCantantes);
    // The host's window shows no video of its own: black around the picture.
    const QImage console = f.consoleVideoArea();
    // pictureRect is measured inside PanelConsola, which fills the video area, so its top is also
    // the height of the black strip above it. More than 10 pixels are asked for, or there would be
    // hardly any strip to measure, and the last 2 rows are left out to keep clear of the picture's
    // edge.
    const QRect picture = f.form->stage->PanelConsola->pictureRect();
    EXPECT_GT(picture.top(), 10);
    EXPECT_EQ(shareOf(console, QRect(0, 0, console.width(), picture.top() - 2), isBlack), 1.0);

    // The host's things stay on the console, and so does the keyboard.
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : f.form.get(), Qt::Key_T);
    ASSERT_TRUE(f.form->Panel5->isVisible()) << "t";
    f.form->Panel3->show();
    QMessageBox box(QMessageBox::Information, QStringLiteral("Lirana"), QStringLiteral("Un mensaje"), QMessageBox::Ok,
                    f.form.get());
    box.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&box, kWindowWaitMs));
    // Gives anything that strays onto the television time to be drawn before its picture is read.
    QTest::qWait(500);
    EXPECT_TRUE(kLaptopGeometry.contains(box.frameGeometry()));
    EXPECT_TRUE(kLaptopGeometry.contains(f.form->geometry()));
    EXPECT_EQ(greenShare(screenPicture(kTelevision)), 1.0) << "not one pixel of theirs on the television";
    EXPECT_NE(QApplication::activeWindow(), f.form->stage->FormCantantes);
    box.close();
    f.form->Panel3->hide();
    f.form->Label58Click();
    EXPECT_SOON(QApplication::activeWindow() == f.form.get());
    EXPECT_EQ(QApplication::focusWidget(), f.form->Button1);

    // Unplugged: back in the one window at once, playing on, no message.
    ASSERT_TRUE(unplugTelevision());
    // Checked without waiting: by the time unplugTelevision returns, the window must be gone and
    // the player back. Only the pixels are polled, as frames take time to arrive.
    EXPECT_EQ(f.form->stage->FormCantantes, nullptr);
    EXPECT_EQ(f.mpv->window(), f.form.get());
    EXPECT_FALSE(f.mpv->paused());
    EXPECT_TRUE(f.advancesSoon());
    EXPECT_SOON(greenShare(f.consoleVideoArea()) > 0.6) << "frames shown in the main window";
    EXPECT_TRUE(f.dialogs->shown.isEmpty());

    // Plugged back: the singers' window returns with the song.
    ASSERT_TRUE(plugTelevision());
    // Here the return is waited for, and nothing is chosen again: the earlier choice is enough to
    // bring the window back.
    ASSERT_SOON(f.form->stage->FormCantantes != nullptr);
    EXPECT_SOON(greenShare(screenPicture(kTelevision)) > 0.99);
    EXPECT_FALSE(f.mpv->paused());
    EXPECT_TRUE(f.advancesSoon());
    EXPECT_TRUE(f.dialogs->shown.isEmpty());
}

// The host's small live picture of the room. Its content is the mirror's.
TEST_P(SingersVideo, ConsolePictureShowsTheRoom)
{
    // The other order from the test above: the screen is chosen first and the song starts straight
    // on the television.
    RoomForm f(GetParam());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(f.form.get(), kWindowWaitMs));
    f.choose(QStringLiteral("DUMMY1 — 1920 × 1080"));
    ASSERT_NE(f.form->stage->FormCantantes, nullptr);
    lirana::guarded([&] { f.form->SpeedButton1->click(); });
    ASSERT_SOON_WITHIN(f.mpv->position() > 0.2 && !f.form->Panel2->isVisible(), 20000);
    // The television is checked first, so a failure further down concerns the console's picture
    // and not a song that is late.
    ASSERT_SOON(greenShare(screenPicture(kTelevision)) > 0.99);
    // pictureRect is relative to PanelConsola. Adding the panel's position gives form coordinates,
    // which mapToGlobal can then turn into screen ones.
    const QRect picture = f.form->stage->PanelConsola->pictureRect().translated(f.form->stage->PanelConsola->pos());
    // Grabs the screen anew on each call, so EXPECT_SOON sees fresh pixels every time it tries.
    const auto consolePicture = [&] {
        return screenPicture(kLaptop).copy(QRect(f.form->mapToGlobal(picture.topLeft()), picture.size()));
    };
    EXPECT_SOON(greenShare(consolePicture()) > 0.9);
}

// Runs each TEST_P above once per video path and puts the path's name at the end of the test's
// name.
INSTANTIATE_TEST_SUITE_P(BothPaths, SingersVideo, ::testing::Values(VideoPath::OpenGL, VideoPath::Software),
                         [](const ::testing::TestParamInfo<VideoPath> &p) {
                             return p.param == VideoPath::OpenGL ? "OpenGL" : "Software";
                         });

} // namespace
