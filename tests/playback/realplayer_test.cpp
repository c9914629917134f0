// Next on the window with the real libmpv player and real mp4 files.

#include "app/controls.h"
#include "app/errorreport.h"
#include "app/speedbutton.h"
#include "playback/filelistbox.h"
#include "playback/mpvvideoplayer.h"

#include "fixtures.h"

#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace lirana::test;

namespace {

TEST(RealPlayer, NextPlaysTheFirstFileAndThePositionAdvances)
{
    if (!haveRealDisplay())
        GTEST_SKIP() << "needs an X display (Xvfb) for OpenGL rendering";
    TempProgramFolder folder;
    // Names that a URL would have to encode: the player must get them as they are.
    makeMp4(folder.media() + "/1 primera #canción 100%.mp4", 6);
    makeMp4(folder.media() + "/2 segunda.mp4", 6);

    lirana::FormServices services;
    services.programFolder = folder.path();
    services.dialogs = std::make_shared<FakeDialogs>();
    lirana::MpvVideoPlayer *mpv = nullptr;
    services.makeVideoPlayer = [&mpv](QWidget *parent) -> lirana::VideoPlayer * {
        mpv = new lirana::MpvVideoPlayer(parent);
        return mpv;
    };
    services.makeSoundPlayer = [] { return std::make_unique<FakeSoundPlayer>(); };
    services.instanceLockPath = folder.file("instance.lock");

    TForm1 form(services);
    form.showFirst();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    ASSERT_NE(mpv, nullptr);

    lirana::guarded([&] { form.SpeedButton1->click(); });
    EXPECT_EQ(form.FileListBox1->ItemIndex(), 0);
    EXPECT_EQ(mpv->url(), folder.media() + "/1 primera #canción 100%.mp4");
    EXPECT_TRUE(form.Timer3->isActive());

    // Playing: the position moves on past a first reading.
    ASSERT_TRUE(QTest::qWaitFor([&] { return mpv->position() > 0.2; }, 20000));
    const double first = mpv->position();
    EXPECT_TRUE(QTest::qWaitFor([&] { return mpv->position() > first + 0.5; }, 20000));
    // The cover lifts onto the playing video.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !form.Panel2->isVisible(); }, 20000));
    EXPECT_TRUE(static_cast<FakeDialogs *>(services.dialogs.get())->errors().isEmpty());
}

} // namespace
