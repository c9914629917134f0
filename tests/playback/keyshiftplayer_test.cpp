// The real player with the karaoke sound settings and hardware decoding
// asked for, in a real window, its sound written to a PCM file.

#include "fixtures.h"
#include "pcmaudio.h"
#include "playerwindow.h"
#include "playback/hwdec.h"
#include "playback/mpvcore.h"
#include "playback/mpvvideopath.h"
#include "playback/mpvvideoplayer.h"

#include <QTemporaryDir>
#include <cmath>
#include <gtest/gtest.h>
#include <mpv/client.h>

using namespace lirana;
using namespace lirana::test;

// The requested option is compared before any file is loaded, but the decoder in use is read only
// once playback has passed 1 s, when mpv has settled on one.
TEST(MpvVideoPlayerFeatures, PlaysWithThisMachinesHardwareDecodingChoice)
{
    if (!haveRealDisplay())
        GTEST_FAIL() << "needs an X display; run through scripts/test";
    QTemporaryDir dir;
    const QString song = dir.filePath(QStringLiteral("song.mp4"));
    makeMp4(song, 4);
    PlayerWindow w;
    EXPECT_EQ(w.player->core().text("hwdec"), QLatin1String(hardwareDecodingFor().hwdec));
    w.player->setUrl(QStringLiteral("file://") + song);
    w.player->play();
    ASSERT_SOON_WITHIN(w.player->position() > 1.0, 30000);
    // This machine has no decoder hardware: mpv fell back to software.
    const QString current = w.player->core().text("hwdec-current");
    EXPECT_TRUE(current.isEmpty() || current == QLatin1String("no")) << current.toStdString();
    EXPECT_FALSE(w.player->frame().isNull());
}

TEST(MpvVideoPlayerFeatures, KeyMovesWhileTheSongPlaysAndTheNextSongStartsAtZero)
{
    if (!haveRealDisplay())
        GTEST_FAIL() << "needs an X display; run through scripts/test";
    QTemporaryDir dir;
    const QString song = dir.filePath(QStringLiteral("song.mp4"));  // a 440 Hz tone
    const QString next = dir.filePath(QStringLiteral("next.mp4"));
    makeMp4(song, 8);
    makeMp4(next, 8);
    const QString wav = dir.filePath(QStringLiteral("sound.wav"));
    {
        // The inner scope destroys the window and its player before the WAV is read back, so
        // nothing is still writing to it.
        PlayerWindow w;
        w.soundTo(wav);
        w.player->setLoudnessNormalisation(true);
        w.player->setUrl(QStringLiteral("file://") + song);
        w.player->play();
        ASSERT_SOON_WITHIN(w.player->position() > 1.0, 30000);
        // The operator pauses, moves the key two up and lets it play on.
        w.player->pause();
        // Sound going to a file can outrun real time, so the pause may land well past 1 s. The
        // place is kept here and checked below: under 6 s of the 8 s song, the new key is in force
        // before the stretch measured at the end.
        const double at = w.player->position();
        w.player->setKeyShift(1);
        // setKeyShift takes the whole shift, not a step, so the second move adds to the value read
        // back: 1, then 1 + 1 = 2.
        w.player->setKeyShift(w.player->keyShift() + 1);
        EXPECT_EQ(w.player->keyShift(), 2);
        w.player->play();
        ASSERT_SOON_WITHIN(w.player->position() < 0, 60000);  // played to its end
        ASSERT_LT(at, 6.0) << "the change came too late to be heard";

        // Loading alone must reset the key and drop its filter; play is not called here.
        w.player->setUrl(QStringLiteral("file://") + next);
        EXPECT_EQ(w.player->keyShift(), 0);
        const QString af = w.player->core().text("af");
        EXPECT_FALSE(af.contains(QLatin1String("rubberband"))) << af.toStdString();
        EXPECT_TRUE(af.contains(QLatin1String("loudnorm"))) << "the loudness choice stays";
    }
    const Pcm sound = readWav(wav);
    ASSERT_GT(sound.seconds(), 6.0);
    // Two semitones up is about 493.9 Hz. One semitone would give 466.2 Hz, far outside the 5 Hz
    // tolerance.
    const double up = 440.0 * std::pow(2.0, 2 / 12.0);
    // For 8 s of sound this stretch is 0.16 to 0.8 s, before the earliest pause; the next is 6.8
    // to 7.84 s.
    EXPECT_NEAR(sound.part(0.02, 0.10).frequency(), 440.0, 5.0) << "the song begins in its key";
    EXPECT_NEAR(sound.part(0.85, 0.98).frequency(), up, 5.0) << "and ends two semitones up";
}
