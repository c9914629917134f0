// The real cue player: libmpv with a null audio output, so the sound runs
// its course at real speed without a sound card.

#include "widgets/controls.h"
#include "core/errors.h"
#include "widgets/speedbutton.h"
#include "fixtures.h"
#include "playback/cues.h"
#include "playback/mpvsoundplayer.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace lirana;
using namespace lirana::test;

namespace {

// An upper limit for the waits, not a delay: each ends as soon as its condition holds.
constexpr int kWaitMs = 20000;
const QString kNullOutput = QStringLiteral("null");

// Takes the cue from the source tree, so these tests do not depend on copies placed beside the
// program.
QString builtCue(const char *name)
{
    return QStringLiteral(LIRANA_SOURCE_DIR "/src/resources/sonidos/") + QLatin1String(name);
}

// A tone long enough to be still sounding whenever a test looks at it.
void makeTone(const QString &path, int frequency)
{
    QProcess ffmpeg;
    // Arguments go as a list without a shell, so the spaces, "#" and "%" in the path need no
    // quoting. The tone lasts 60 s, three times the longest wait; the low sample rate keeps
    // encoding cheap.
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"),
                  QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                  QStringLiteral("sine=frequency=%1:duration=60").arg(frequency),
                  QStringLiteral("-ar"), QStringLiteral("8000"), QStringLiteral("-c:a"),
                  QStringLiteral("libvorbis"), path});
    ffmpeg.waitForFinished(120000);
    // A fatal assertion leaves only this helper, not its caller.
    ASSERT_EQ(ffmpeg.exitCode(), 0) << ffmpeg.readAllStandardError().toStdString();
}

// The tones are encoded once for the whole suite, while each test gets a new player and signal
// spy. The spy is declared after the player it watches, so it is built later and destroyed first.
class MpvSound : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        tones_ = new QTemporaryDir;
        makeTone(tone(1), 440);
        makeTone(tone(2), 660);
    }
    static void TearDownTestSuite()
    {
        delete tones_;
        tones_ = nullptr;
    }
    // Names with a space, "#", "%" and an accent: mpv must take them as they are.
    static QString tone(int n) { return tones_->filePath(QStringLiteral("tono #%1 100% ñ.ogg").arg(n)); }

    // The path tells which cue is loaded, and a position above 0 that its clock has really moved;
    // neither alone would show that this tone is running.
    bool sounding(const QString &path) const
    {
        return player.currentPath() == path && !player.idle() && player.position() > 0;
    }

    MpvSoundPlayer player{kNullOutput};
    QSignalSpy ends{&player, &MpvSoundPlayer::ended};

private:
    static inline QTemporaryDir *tones_ = nullptr;
};

} // namespace

TEST_F(MpvSound, IdleUntilACueIsPlayed)
{
    EXPECT_TRUE(player.idle());
    EXPECT_TRUE(player.currentPath().isEmpty());
}

TEST_F(MpvSound, ACueStartsPlayingInTheBackground)
{
    player.playFile(tone(1));
    ASSERT_SOON_WITHIN(sounding(tone(1)), kWaitMs);
    // The tone is far from over, so an ended signal here would mean it had been cut off.
    EXPECT_EQ(ends.count(), 0);
}

TEST_F(MpvSound, ASecondCueStopsTheFirst)
{
    player.playFile(tone(1));
    ASSERT_SOON_WITHIN(sounding(tone(1)), kWaitMs);
    player.playFile(tone(2));
    ASSERT_SOON_WITHIN(sounding(tone(2)), kWaitMs);
    // Exactly one: the first cue has ended and the second, still sounding, has not.
    ASSERT_SOON_WITHIN((ends.count()) == (1), kWaitMs);
    EXPECT_FALSE(ends.first().first().toBool());  // stopped, not played out
}

TEST_F(MpvSound, AMissingFileThrowsAndStopsTheCueStillPlaying)
{
    player.playFile(tone(1));
    ASSERT_SOON_WITHIN(sounding(tone(1)), kWaitMs);
    QTemporaryDir dir;
    // The throwing call must itself stop the tone, since nothing else here does. The stop may take
    // effect a little later, hence the wait for idle below.
    EXPECT_THROW(player.playFile(dir.filePath(QStringLiteral("nada.ogg"))), Error);
    EXPECT_THROW(player.playFile(dir.path()), Error);  // a folder is no sound file
    ASSERT_SOON_WITHIN(player.idle(), kWaitMs);
}

TEST_F(MpvSound, AFileNothingCanPlayIsSilentWithoutAnError)
{
    QTemporaryDir dir;
    const QString junk = dir.filePath(QStringLiteral("roto.ogg"));
    touch(junk, QByteArray("esto no es un sonido\n").repeated(50));
    // The file exists, so there is nothing to throw about; that it cannot be played comes out
    // later, as an ended signal carrying false.
    EXPECT_NO_THROW(player.playFile(junk));
    ASSERT_SOON_WITHIN((ends.count()) == (1), kWaitMs);
    EXPECT_FALSE(ends.first().first().toBool());
    EXPECT_TRUE(player.idle());
    // The player is still good for the next cue.
    player.playFile(tone(2));
    ASSERT_SOON_WITHIN(sounding(tone(2)), kWaitMs);
}

TEST_F(MpvSound, EveryBuiltCuePlaysToItsEnd)
{
    for (const char *name : cues::kFiles) {
        // Clears the previous cue's signal, so the count of one below belongs to this cue.
        ends.clear();
        player.playFile(builtCue(name));
        ASSERT_SOON_WITHIN((ends.count()) == (1), kWaitMs);
        EXPECT_TRUE(ends.first().first().toBool()) << name;
        QFile file(builtCue(name));
        // Keeps each cue under 40,960 bytes.
        EXPECT_LT(file.size(), 40 * 1024) << name;
    }
}

TEST(MpvSoundOnTheWindow, GPlaysThePointsCueFromTheProgramFolder)
{
    FormFixture fx(true, false);
    QDir(fx.folder.path()).mkdir(QStringLiteral("Sonidos"));
    for (const char *name : cues::kFiles)
        QFile::copy(builtCue(name), fx.folder.file(QStringLiteral("Sonidos/") + QLatin1String(name)));
    FormServices s = fx.services();
    s.makeSoundPlayer = [] { return std::make_unique<MpvSoundPlayer>(kNullOutput); };
    // The fixture's own form goes before a second one is built on the same services, now with the
    // real cue player.
    fx.form.reset();
    TForm1 form(s);
    auto *player = dynamic_cast<MpvSoundPlayer *>(form.MediaPlayer1.get());
    ASSERT_NE(player, nullptr);
    // Connected before the click, so even a very short cue cannot end unnoticed.
    QSignalSpy ends(player, &MpvSoundPlayer::ended);

    form.Panel4->show();
    form.SpeedButton10->click();
    ASSERT_SOON_WITHIN((ends.count()) == (1), kWaitMs);
    EXPECT_TRUE(ends.first().first().toBool());
    EXPECT_TRUE(fx.dialogs->errors().isEmpty());
}

TEST(MpvSoundOnTheWindow, TheProgramItselfGetsARealCuePlayer)
{
    // The real services give the window a libmpv cue player (automatic output).
    FormServices s = realServices(QStringLiteral(LIRANA_PROGRAM_DIR "/"));
    // Calling an empty std::function would throw, so the factory is checked before use.
    ASSERT_TRUE(s.makeSoundPlayer);
    std::unique_ptr<SoundPlayer> made = s.makeSoundPlayer();
    EXPECT_NE(dynamic_cast<MpvSoundPlayer *>(made.get()), nullptr);
    // The build put the four cues beside the program.
    EXPECT_EQ(cues::cueFiles(s.programFolder).size(), 4);
}
