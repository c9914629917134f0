// Next on the window with the real libmpv player and real mp4 files.

#include "widgets/controls.h"
#include "core/errorreport.h"
#include "widgets/speedbutton.h"
#include "playback/filelistbox.h"
#include "download/downloadconstants.h"
#include "playback/mpvvideoplayer.h"

#include "fixtures.h"
#include "realform.h"

#include <QProcess>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace lirana::test;

namespace {

// Builds the form by hand with a real player and fake dialogs and sound, presses the next button
// once, and follows the song from selection to moving picture.
TEST(RealPlayer, NextPlaysTheFirstFileAndThePositionAdvances)
{
    if (!haveRealDisplay())
        GTEST_SKIP() << "needs an X display (Xvfb) for OpenGL rendering";
    TempProgramFolder folder;
    // Names that a URL would have to encode: the player must get them as they are.
    makeMp4(folder.media() + "/1 primera #canción 100%.mp4", 6);
    // A second song makes the choice of index 0 meaningful.
    makeMp4(folder.media() + "/2 segunda.mp4", 6);

    lirana::FormServices services;
    services.programFolder = folder.path();
    services.dialogs = std::make_shared<FakeDialogs>();
    // Set when the form calls the factory and used only to look at the player, so it must not be
    // used after the form is gone.
    lirana::MpvVideoPlayer *mpv = nullptr;
    services.makeVideoPlayer = [&mpv](QWidget *parent) -> lirana::VideoPlayer * {
        mpv = new lirana::MpvVideoPlayer(lirana::videoPathForThisMachine(), parent);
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
    // The player receives a plain path; an encoded one would name a file that does not exist.
    EXPECT_EQ(mpv->url(), folder.media() + "/1 primera #canción 100%.mp4");
    EXPECT_TRUE(form.Timer3->isActive());

    // Playing: the position moves on past a first reading.
    ASSERT_TRUE(QTest::qWaitFor([&] { return mpv->position() > 0.2; }, 20000));
    // One reading above zero could be a single jump, so the position must gain another half second
    // from here.
    const double first = mpv->position();
    EXPECT_TRUE(QTest::qWaitFor([&] { return mpv->position() > first + 0.5; }, 20000));
    // The cover lifts onto the playing video.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !form.Panel2->isVisible(); }, 20000));
    EXPECT_TRUE(static_cast<FakeDialogs *>(services.dialogs.get())->errors().isEmpty());
}

// Pausado and the player's own pause state must agree while the cover timer runs out. If the tick
// resumed the player or reset the flag, the next press would do the opposite of what the operator
// expects. Songs of 30 seconds do not end during the waits.
TEST(RealPlayer, EveryPauseKeyTogglesWhatTheOperatorSeesAcrossTheCoverTimer)
{
    if (!haveRealDisplay())
        GTEST_FAIL() << "needs an X display; run through scripts/test";
    RealForm f({QStringLiteral("0.mp4"), QStringLiteral("1.mp4")}, 30);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(f.form.get()));
    lirana::guarded([&] { f.form->SpeedButton1->click(); });
    ASSERT_SOON_WITHIN(f.mpv->position() > 0.2, 20000);
    QTest::qWait(3500);
    lirana::guarded([&] { f.form->SpeedButton1->click(); }); // second song; cover timer again
    ASSERT_SOON_WITHIN(f.mpv->position() > 0.2, 20000);
    // The pause has to land while the cover timer is still running, so this wait is kept short.
    QTest::qWait(1000);
    lirana::guarded([&] { f.form->SpeedButton5->click(); }); // d: pauses
    EXPECT_TRUE(f.form->Pausado);
    EXPECT_SOON(f.mpv->paused());
    QTest::qWait(2500); // the cover timer ticks meanwhile
    // An inactive timer proves that the tick came during the pause; otherwise the check below
    // would show nothing.
    EXPECT_FALSE(f.form->Timer3->isActive());
    EXPECT_TRUE(f.standsStill()) << "still paused after the tick";
    lirana::guarded([&] { f.form->SpeedButton5->click(); }); // d: resumes
    EXPECT_FALSE(f.form->Pausado);
    EXPECT_TRUE(f.advancesSoon()) << "the second d resumes";
    // A third press shows that flag and player still agree after a full pause and resume.
    lirana::guarded([&] { f.form->SpeedButton5->click(); }); // d: pauses again
    EXPECT_TRUE(f.standsStill());
    EXPECT_TRUE(f.dialogs->errors().isEmpty());
}

TEST(RealPlayer, ExitAnsweredNoLeavesTheVideoAreaBlack)
{
    if (!haveRealDisplay())
        GTEST_FAIL() << "needs an X display; run through scripts/test";
    RealForm f({QStringLiteral("0.mp4")}, 30);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(f.form.get()));
    lirana::guarded([&] { f.form->SpeedButton1->click(); });
    // Both conditions are needed: with the cover still up or no frame drawn yet, the grab would
    // not show the video.
    ASSERT_SOON_WITHIN(!f.form->Panel2->isVisible() && f.mpv->position() > 0.5, 20000);
    // Samples every fifth pixel in both directions and allows a gray level up to 8 of 255. The
    // lowest 120 pixels of the player's area are left out.
    const auto blackArea = [&] {
        const QImage img = f.form->grab(f.mpv->geometry().adjusted(0, 0, 0, -120)).toImage();
        for (int y = 0; y < img.height(); y += 5)
            for (int x = 0; x < img.width(); x += 5)
                if (qGray(img.pixel(x, y)) > 8)
                    return false;
        return true;
    };
    // The playing picture must fail the test first, or a black result after the question would
    // prove nothing.
    EXPECT_FALSE(blackArea());
    // The answer is queued before the click, because the question is asked while the click is
    // handled.
    f.dialogs->answers.enqueue(false);
    lirana::guarded([&] { f.form->SpeedButton3->click(); }); // e, answered No
    ASSERT_FALSE(f.dialogs->shown.isEmpty());
    EXPECT_EQ(f.dialogs->shown.constLast().kind, QStringLiteral("question")) << "the exit question";
    EXPECT_TRUE(f.form->isVisible());
    // The repaint may come after the click returns, so the area is grabbed again until it is black
    // or the time is up.
    EXPECT_SOON(blackArea());
}

// The real program on a machine whose OpenGL cannot serve: it starts, plays
// on the software path and leaves through the question.
TEST(RealProgram, StartsAndExitsWithoutUsableOpenGL)
{
    if (!haveRealDisplay())
        GTEST_FAIL() << "needs an X display; run through scripts/test";
    const QList<QStringList> environments = {
        {QStringLiteral("MESA_GL_VERSION_OVERRIDE=1.4"), QStringLiteral("MESA_GLSL_VERSION_OVERRIDE=110")},
        {QStringLiteral("QT_XCB_GL_INTEGRATION=none")},
        // Forced onto OpenGL that cannot serve: the software path takes over.
        {QStringLiteral("MESA_GL_VERSION_OVERRIDE=1.4"), QStringLiteral("MESA_GLSL_VERSION_OVERRIDE=110"),
         QStringLiteral("LIRANA_VIDEO=gl")},
    };
    // Each environment gets its own program folder, songs and runtime directory, so nothing
    // carries over from one run to the next.
    for (const QStringList &vars : environments) {
        SCOPED_TRACE(vars.join(QLatin1Char(' ')).toStdString());
        TempProgramFolder folder;
        makeMp4(folder.media() + QStringLiteral("/uno.mp4"), 30);
        // The sample marker present: no download offer at start-up.
        makeMp4(folder.media() + QLatin1Char('/')
                    + QString::fromUtf8(lirana::download::kCatalogue[lirana::download::kSampleMarker]), 2);
        // The XDG base directory rules want a runtime directory that only its owner can access,
        // hence the permissions.
        QTemporaryDir runtime;
        QFile::setPermissions(runtime.path(),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
        // A value inherited from the caller's shell would choose the video path for every run;
        // only the last environment is meant to set it.
        env.remove(QStringLiteral("LIRANA_VIDEO"));
        // Splits at the first equals sign: "QT_XCB_GL_INTEGRATION=none" gives the name and "none",
        // and any later sign would stay in the value.
        for (const QString &v : vars)
            env.insert(v.section(QLatin1Char('='), 0, 0), v.section(QLatin1Char('='), 1));
        QProcess program;
        program.setProcessEnvironment(env);
        program.start(folder.installProgram(), {});
        ASSERT_TRUE(program.waitForStarted());
        const QString window = windowOfProcess(program.processId(), QStringLiteral("Fandel"));
        ASSERT_FALSE(window.isEmpty()) << "the main window";
        // Key presses go to the focused window, so the focus must have arrived before the key is
        // sent.
        xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), window});
        xdotool({QStringLiteral("key"), QStringLiteral("s")});
        QTest::qWait(4000); // the song plays and the cover lifts
        // The exit needs a living process, so a crash during playback stops the test here and
        // shows what the program wrote to its error output.
        ASSERT_EQ(program.state(), QProcess::Running) << program.readAllStandardError().toStdString();
        EXPECT_TRUE(exitThroughTheQuestion(program));
    }
}

} // namespace
