// Key change and even loudness on a real libmpv core: tones made by ffmpeg
// are played into a PCM file and measured there.

#include "fixtures.h"
#include "pcmaudio.h"
#include "playback/audiofilters.h"
#include "playback/titlebanner.h"

#include <QTemporaryDir>
#include <cmath>
#include <gtest/gtest.h>

using namespace lirana;
using namespace lirana::test;

namespace {

constexpr double kA4 = 440.0;

double semitonesUp(double hz, int n) { return hz * std::pow(2.0, n / 12.0); }

// One tone file per test run, made once.
struct Tones {
    QTemporaryDir dir;
    QString a440 = dir.filePath(QStringLiteral("a440.m4a"));
    QString quiet = dir.filePath(QStringLiteral("quiet.m4a"));
    QString loud = dir.filePath(QStringLiteral("loud.m4a"));
    Tones()
    {
        makeTone(a440, kA4, 4, -12);
        makeTone(quiet, kA4, 8, -24);
        makeTone(loud, kA4, 8, 12);
    }
};

const Tones &tones()
{
    static const Tones t;
    return t;
}

// The middle of the sound, away from the filters' run-in and run-out.
Pcm middle(const QString &wav) { return readWav(wav).part(0.25, 0.75); }

// What a fresh core with these settings makes of the whole file.
Pcm heard(const QString &media, int key, bool even)
{
    QTemporaryDir out;
    const QString wav = out.filePath(QStringLiteral("heard.wav"));
    PcmCore player;
    AudioFilters filters(player.core());
    filters.setKeyShift(key);
    filters.setLoudnessNormalisation(even);
    player.load(media, wav);
    EXPECT_TRUE(player.waitForEnd()) << key << even;
    player.finish();
    return readWav(wav);
}

} // namespace

TEST(AudioFilters, KeyCaptionsAndBounds)
{
    struct Case {
        int asked, kept;
        const char *caption;
    };
    const Case cases[] = {
        {0, 0, "Tono 0"},   {2, 2, "Tono +2"},   {-1, -1, "Tono -1"},
        {6, 6, "Tono +6"},  {7, 6, "Tono +6"},   {-6, -6, "Tono -6"},
        {-9, -6, "Tono -6"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(clampKeyShift(c.asked), c.kept) << c.asked;
        EXPECT_EQ(keyShiftCaption(clampKeyShift(c.asked)), QString::fromLatin1(c.caption)) << c.asked;
    }
    EXPECT_DOUBLE_EQ(pitchScale(12), 2.0);
    EXPECT_DOUBLE_EQ(pitchScale(0), 1.0);
    EXPECT_EQ(audioFilterChain(0, false), QString()) << "nothing in the way of a plain song";
    EXPECT_FALSE(audioFilterChain(0, true).contains(QLatin1String("rubberband")));
    EXPECT_TRUE(audioFilterChain(0, true).contains(QLatin1String("loudnorm")));
    EXPECT_FALSE(audioFilterChain(3, false).contains(QLatin1String("loudnorm")));
}

TEST(AudioFilters, KeyShiftMovesThePitchAndKeepsTheTempo)
{
    const double plain = heard(tones().a440, 0, false).seconds();
    ASSERT_GT(plain, 3.5);

    struct Case {
        int asked;
        int kept;
    };
    const Case cases[] = {{0, 0}, {2, 2}, {-1, -1}, {6, 6}, {9, 6}, {-6, -6}, {-7, -6}};
    for (const Case &c : cases) {
        const Pcm sound = heard(tones().a440, c.asked, false);
        const double expected = semitonesUp(kA4, c.kept);
        EXPECT_NEAR(sound.part(0.25, 0.75).frequency(), expected, expected * 0.01) << c.asked;
        EXPECT_NEAR(sound.seconds(), plain, 0.25) << "same tempo at " << c.asked;
    }
}

TEST(AudioFilters, ANewSongStartsInItsOwnKeyAndKeepsEvenLoudness)
{
    QTemporaryDir out;
    const QString first = out.filePath(QStringLiteral("first.wav"));
    const QString second = out.filePath(QStringLiteral("second.wav"));
    PcmCore player;
    AudioFilters filters(player.core());
    filters.setLoudnessNormalisation(true);
    // Two steps up before anything plays: the second finds no running
    // filter to command and goes into the chain itself.
    filters.setKeyShift(1);
    filters.setKeyShift(2);
    player.load(tones().a440, first);
    ASSERT_TRUE(player.waitForEnd());
    filters.newItem();
    EXPECT_EQ(filters.keyShift(), 0);
    EXPECT_TRUE(filters.loudnessNormalisation());
    EXPECT_TRUE(player.core().text("af").contains(QLatin1String("loudnorm")));
    player.load(tones().a440, second);
    ASSERT_TRUE(player.waitForEnd());
    player.finish();
    EXPECT_NEAR(middle(first).frequency(), semitonesUp(kA4, 2), 5);
    EXPECT_NEAR(middle(second).frequency(), kA4, 5);
}

TEST(AudioFilters, KeyMovesInARunningChain)
{
    // Paused on its first frame the song's sound chain is built: a change
    // must reach it there, by rebuilding (from 0) or by the filter's own
    // command (between two shifted keys).
    struct Case {
        int before, after;
    };
    const Case cases[] = {{0, 2}, {1, 3}, {3, 0}, {-2, -5}};
    for (const Case &c : cases) {
        QTemporaryDir out;
        const QString wav = out.filePath(QStringLiteral("run.wav"));
        PcmCore player;
        AudioFilters filters(player.core());
        filters.setKeyShift(c.before);
        player.load(tones().a440, wav, true);
        ASSERT_TRUE(player.waitForAudio());
        filters.setKeyShift(c.after);
        EXPECT_EQ(filters.keyShift(), c.after);
        player.core().setFlag("pause", false);
        ASSERT_TRUE(player.waitForEnd());
        player.finish();
        // What mpv had filtered before the change still sounds first.
        const double expected = semitonesUp(kA4, c.after);
        EXPECT_NEAR(readWav(wav).part(0.5, 0.85).frequency(), expected, expected * 0.01)
            << c.before << " to " << c.after;
    }
}

TEST(AudioFilters, EvenLoudnessBringsQuietAndLoudSongsTogether)
{
    const auto level = [](const QString &media, bool even) {
        return heard(media, 0, even).part(0.25, 0.75).rmsDb();
    };
    const double quietPlain = level(tones().quiet, false);
    const double loudPlain = level(tones().loud, false);
    ASSERT_GT(loudPlain - quietPlain, 30) << "the songs differ to begin with";
    const double quiet = level(tones().quiet, true);
    const double loud = level(tones().loud, true);
    // Same tone on both sides, so dB of RMS and LU move alike.
    EXPECT_NEAR(quiet, loud, 3.0);
    EXPECT_GT(quiet, quietPlain + 10) << "the quiet song was brought up";
    EXPECT_LT(loud, loudPlain - 5) << "the loud song was brought down";
}
