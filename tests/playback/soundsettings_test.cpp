// Tempo, the guide voice, the sound's delay and the cut of a silent end on
// real libmpv cores: sound made by ffmpeg, played into a PCM file and
// measured there; and the rules behind them.

#include "fixtures.h"
#include "pcmaudio.h"
#include "playerwindow.h"
#include "playback/audiofilters.h"
#include "playback/mpvcore.h"
#include "playback/mpvvideoplayer.h"
#include "playback/volumelevel.h"

#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <cmath>
#include <gtest/gtest.h>

using namespace lirana;
using namespace lirana::test;

namespace {

constexpr double kA4 = 440.0;
constexpr double kE5 = 660.0;

// A file made by ffmpeg from lavfi sources.
void ffmpeg(const QStringList &args)
{
    QProcess p;
    p.start(QStringLiteral("ffmpeg"), QStringList{QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y")} + args);
    p.waitForFinished(120000);
    if (p.exitCode() != 0)
        ADD_FAILURE() << "ffmpeg failed: " << p.readAllStandardError().toStdString();
}

// A tone of toneSeconds, then silence of silenceSeconds, AAC in m4a.
void makeToneThenSilence(const QString &path, double toneSeconds, double silenceSeconds)
{
    ffmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
            QStringLiteral("sine=frequency=440:duration=%1").arg(toneSeconds), QStringLiteral("-af"),
            QStringLiteral("volume=-12dB,apad=pad_dur=%1").arg(silenceSeconds), QStringLiteral("-c:a"),
            QStringLiteral("aac"), path});
}

// The stretch of a sound where it is louder than -40 dB, in seconds from
// its start: found in windows of 10 ms.
struct Loud {
    double from = -1, to = -1;
    double seconds() const { return to - from; }
};
Loud loudPart(const Pcm &pcm)
{
    Loud loud;
    const double step = 0.01 / std::max(pcm.seconds(), 0.01);
    for (double at = 0; at + step <= 1.0; at += step) {
        if (pcm.part(at, at + step).rmsDb() > -40) {
            if (loud.from < 0)
                loud.from = at * pcm.seconds();
            loud.to = (at + step) * pcm.seconds();
        }
    }
    return loud;
}

QString fileUrl(const QString &path) { return QStringLiteral("file://") + path; }

} // namespace

TEST(SoundRules, TempoStepsBoundsAndCaptions)
{
    struct Case {
        int asked, kept;
        const char *caption;
    };
    const Case cases[] = {
        {100, 100, "Tempo 100%"}, {95, 95, "Tempo 95%"}, {80, 80, "Tempo 80%"},
        {75, 80, "Tempo 80%"},    {120, 120, "Tempo 120%"}, {125, 120, "Tempo 120%"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(clampTempo(c.asked), c.kept) << c.asked;
        EXPECT_EQ(tempoCaption(clampTempo(c.asked)), QString::fromLatin1(c.caption)) << c.asked;
    }
}

TEST(SoundRules, TheGuideVoiceCyclesThroughChannelsThenTracks)
{
    struct Case {
        int tracks;
        std::vector<const char *> captions;  // from the song as recorded, "v" by "v", back to it
    };
    const Case cases[] = {
        {1, {"Voz: original", "Voz: izquierda", "Voz: derecha", "Voz: original"}},
        {0, {"Voz: original", "Voz: izquierda", "Voz: derecha", "Voz: original"}},  // none listed yet
        {2, {"Voz: original", "Voz: izquierda", "Voz: derecha", "Voz: pista 2", "Voz: original"}},
        {3, {"Voz: original", "Voz: izquierda", "Voz: derecha", "Voz: pista 2", "Voz: pista 3", "Voz: original"}},
    };
    for (const Case &c : cases) {
        int voice = 0;
        for (const char *caption : c.captions) {
            EXPECT_EQ(voiceCaption(voice), QString::fromUtf8(caption)) << c.tracks << " tracks, voice " << voice;
            voice = nextVoice(voice, c.tracks);
        }
    }
    EXPECT_EQ(voiceChoice(1).channels, Channels::Left);
    EXPECT_EQ(voiceChoice(2).channels, Channels::Right);
    EXPECT_EQ(voiceChoice(3).track, 2);
    EXPECT_EQ(voiceChoice(3).channels, Channels::Both);
}

TEST(SoundRules, WhichSilenceEndsASong)
{
    struct Case {
        double start, duration;
        bool ends;
    };
    const Case cases[] = {
        {200, 230, true},    // 30 s before the end
        {170, 230, true},    // exactly 60 s before
        {169, 230, false},   // earlier: a break in the song
        {2, 12, true},       // a short song's end
        {0, 12, false},      // a quiet start is no end
        {0.5, 30, false},
        {200, 0, false},     // no length known: never cut
    };
    for (const Case &c : cases)
        EXPECT_EQ(silenceEndsSong(c.start, c.duration), c.ends) << c.start << " of " << c.duration;
}

TEST(SoundRules, TheDelaySettingText)
{
    struct Case {
        QString text;
        int ms;
    };
    const Case cases[] = {
        {QStringLiteral("300"), 300},  {QStringLiteral("-250"), -250}, {QStringLiteral(" 40 \r\n"), 40},
        {QStringLiteral("0"), 0},      {QStringLiteral("500"), 500},   {QStringLiteral("-500"), -500},
        {QStringLiteral("501"), 0},    {QStringLiteral("-501"), 0},    {QStringLiteral("+300"), 0},
        {QStringLiteral("30.5"), 0},   {QStringLiteral("-"), 0},       {QStringLiteral("--3"), 0},
        {QStringLiteral("tarde"), 0},  {QString(), 0},                 {QStringLiteral("99999999999"), 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(audioDelayOfSettingText(c.text), c.ms) << c.text.toStdString();
    EXPECT_EQ(clampAudioDelay(900), 500);
    EXPECT_EQ(clampAudioDelay(-900), -500);
}

TEST(SoundRules, TheChainHoldsWhatIsChosenAndNothingElse)
{
    EXPECT_EQ(audioFilterChain(0, false, Channels::Both, false), QString());
    const QString all = audioFilterChain(2, true, Channels::Left, true);
    // The silence is judged on the song as recorded, before any filter.
    EXPECT_TRUE(all.startsWith(QLatin1String("@lirana-silence:lavfi=[silencedetect=n=-50dB:d=4]"))) << all.toStdString();
    EXPECT_TRUE(all.contains(QLatin1String("c0=c0|c1=c0"))) << all.toStdString();
    EXPECT_TRUE(audioFilterChain(0, false, Channels::Right).contains(QLatin1String("c0=c1|c1=c1")));
    EXPECT_LT(all.indexOf(QLatin1String("pan=")), all.indexOf(QLatin1String("loudnorm")));
}

// ---- on a real core, into a PCM file

// The song slowed or hurried: as long as the tempo says, in its own key (or
// the key chosen), even loudness or not.
TEST(SoundOnACore, TempoStretchesTheSongAndKeepsItsKey)
{
    QTemporaryDir dir;
    const QString tone = dir.filePath(QStringLiteral("tone.m4a"));
    makeTone(tone, kA4, 10, -12);
    struct Case {
        int tempo, key;
        bool even;
    };
    const Case cases[] = {{100, 0, false}, {90, 0, false}, {120, 0, false}, {80, 2, true}};
    for (const Case &c : cases) {
        const QString wav = dir.filePath(QStringLiteral("t%1.wav").arg(c.tempo));
        PcmCore player;
        AudioFilters filters(player.core());
        filters.setLoudnessNormalisation(c.even);
        filters.setKeyShift(c.key);
        filters.setTempo(c.tempo);
        player.load(tone, wav);
        ASSERT_TRUE(player.waitForEnd()) << c.tempo;
        player.finish();
        const Pcm sound = readWav(wav);
        const Loud loud = loudPart(sound);
        EXPECT_NEAR(loud.seconds(), 10.0 * 100 / c.tempo, 10.0 * 100 / c.tempo * 0.01) << c.tempo;
        const double hz = kA4 * std::pow(2.0, c.key / 12.0);
        EXPECT_NEAR(sound.part(0.3, 0.7).frequency(), hz, hz * 0.01) << c.tempo;
    }
}

// A file with the guide voice on the left and nothing on the right: "v"
// puts the left on both speakers, then the right (silence).
TEST(SoundOnACore, AChannelOnBothSpeakers)
{
    QTemporaryDir dir;
    const QString song = dir.filePath(QStringLiteral("multiplex.m4a"));
    ffmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
            QStringLiteral("aevalsrc=0.25*sin(2*PI*440*t)|0:s=48000:d=3:c=stereo"), QStringLiteral("-c:a"),
            QStringLiteral("aac"), song});
    struct Case {
        int voice;
        bool left, right;  // the tone heard on each side
    };
    const Case cases[] = {{0, true, false}, {1, true, true}, {2, false, false}};
    for (const Case &c : cases) {
        const QString wav = dir.filePath(QStringLiteral("v%1.wav").arg(c.voice));
        PcmCore player(true);
        AudioFilters filters(player.core());
        filters.setVoice(c.voice);
        player.load(song, wav);
        ASSERT_TRUE(player.waitForEnd()) << c.voice;
        player.finish();
        for (int side : {0, 1}) {
            const Pcm heard = readWav(wav, side).part(0.2, 0.8);
            const bool tone = side == 0 ? c.left : c.right;
            if (tone) {
                EXPECT_NEAR(heard.frequency(), kA4, kA4 * 0.01) << c.voice << " side " << side;
                EXPECT_GT(heard.rmsDb(), -20) << c.voice << " side " << side;
            } else {
                EXPECT_LT(heard.rmsDb(), -60) << c.voice << " side " << side;
            }
        }
    }
}

// Two sound tracks (the song with its guide voice, then without): the
// track count comes from mpv, "v" reaches the second, a new song starts on
// the first again.
TEST(SoundOnACore, TheSecondSoundTrack)
{
    QTemporaryDir dir;
    const QString song = dir.filePath(QStringLiteral("two.mkv"));
    ffmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"), QStringLiteral("sine=frequency=440:duration=4"),
            QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"), QStringLiteral("sine=frequency=660:duration=4"),
            QStringLiteral("-map"), QStringLiteral("0"), QStringLiteral("-map"), QStringLiteral("1"),
            QStringLiteral("-c:a"), QStringLiteral("aac"), song});
    const QString first = dir.filePath(QStringLiteral("first.wav"));
    const QString again = dir.filePath(QStringLiteral("again.wav"));
    PcmCore player;
    AudioFilters filters(player.core());
    player.load(song, first, true);
    ASSERT_TRUE(player.waitForAudio());
    ASSERT_TRUE(QTest::qWaitFor([&] { return filters.soundTracks() == 2; }, 10000)) << filters.soundTracks();
    int voice = 0;
    while (voiceChoice(voice).track != 2)
        voice = nextVoice(voice, filters.soundTracks());
    EXPECT_EQ(voice, 3);
    filters.setVoice(voice);
    player.core().setFlag("pause", false);
    ASSERT_TRUE(player.waitForEnd());
    filters.newItem();
    EXPECT_EQ(filters.voice(), 0);
    player.load(song, again);
    ASSERT_TRUE(player.waitForEnd());
    player.finish();
    EXPECT_NEAR(readWav(first).part(0.6, 0.95).frequency(), kE5, kE5 * 0.01) << "the second track";
    EXPECT_NEAR(readWav(again).part(0.2, 0.9).frequency(), kA4, kA4 * 0.01) << "as recorded again";
}

// ---- the real player in a window

namespace {

bool needsDisplay()
{
    if (haveRealDisplay())
        return false;
    ADD_FAILURE() << "needs an X display; run through scripts/test";
    return true;
}

// What the player makes of one song with the cut on or off: how far into
// the song its sound went (seen every 20 ms), how many ends it said, and,
// played into a PCM file (faster than real time), its sound. A cut needs
// the sound played in real time: the null output, at `speed` times it.
struct Played {
    Pcm sound;
    double reached = -1;
    int ends = 0;
};
Played playWithCut(const QString &song, bool cut, const QTemporaryDir &dir, double speed = 0)
{
    Played out;
    const QString wav = dir.filePath(QStringLiteral("cut%1.wav").arg(cut ? 1 : 0));
    {
        PlayerWindow w;
        if (speed > 0) {
            w.player->core().setText("ao", "null");
            w.player->core().setText("speed", QByteArray::number(speed).constData());
        } else {
            w.soundTo(wav);
        }
        w.player->OnSongEnd = [&out] { ++out.ends; };
        w.player->setSilenceTrim(cut);
        w.player->setUrl(fileUrl(song));
        w.player->core().setText("speed", QByteArray::number(speed > 0 ? speed : 1).constData());
        w.player->play();
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&] { out.reached = std::max(out.reached, w.player->position()); });
        watch.start(20);
        EXPECT_SOON_WITHIN(out.ends > 0 && !w.player->hasSong(), 120000) << cut;
        QTest::qWait(100);  // nothing more is said
    }
    if (speed <= 0)
        out.sound = readWav(wav);
    return out;
}

} // namespace

// Two seconds of a tone, then ten of silence.
TEST(SoundInThePlayer, ASilentEndIsCutOnlyWhenAsked)
{
    if (needsDisplay())
        return;
    QTemporaryDir dir;
    const QString song = dir.filePath(QStringLiteral("silent-end.m4a"));
    makeToneThenSilence(song, 2, 10);
    const Played on = playWithCut(song, true, dir, 1);
    EXPECT_EQ(on.ends, 1) << "ended as a song that played to its end";
    EXPECT_LT(on.reached, 2.0 + 5.0) << "ends within 5 s of the silence";
    EXPECT_GT(on.reached, 2.0 + kSilenceSeconds - 0.5) << "not before the silence has lasted";
    const Played off = playWithCut(song, false, dir);
    EXPECT_EQ(off.ends, 1);
    EXPECT_NEAR(loudPart(off.sound).to, 2.0, 0.1);
    EXPECT_GT(off.sound.seconds(), 11.8) << "played to its end";
}

// Silence in the middle of a long song, more than a minute before its end,
// is a break, not the end. Played at ten times its speed: the silence
// watch hears the song's own time.
TEST(SoundInThePlayer, ASilenceLongBeforeTheEndIsNotCut)
{
    if (needsDisplay())
        return;
    QTemporaryDir dir;
    const QString song = dir.filePath(QStringLiteral("break.m4a"));
    ffmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
            QStringLiteral("aevalsrc=if(between(t\\,2\\,8)\\,0\\,0.25*sin(2*PI*440*t)):s=48000:d=70"),
            QStringLiteral("-c:a"), QStringLiteral("aac"), song});
    const Played played = playWithCut(song, true, dir, 10);
    EXPECT_EQ(played.ends, 1);
    // Cut at the break it would stop near 8 s; the last second or so of
    // the song drains from the output after the position was last seen.
    EXPECT_GT(played.reached, 60.0);
}

// A click and a flash at the same moment of the file: the sound's delay
// moves the click against the flash. The PCM file's clock is the
// picture's: the sound's first 300 ms go, so the click comes 300 ms early.
// A late sound (a positive delay) leaves the PCM file as it is, since mpv
// starts the output later rather than writing silence; it is checked on
// mpv's own setting.
TEST(SoundInThePlayer, TheDelayMovesTheSoundAgainstThePicture)
{
    if (needsDisplay())
        return;
    QTemporaryDir dir;
    const QString song = dir.filePath(QStringLiteral("click.mp4"));
    ffmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"), QStringLiteral("color=black:s=160x120:r=25:d=3"),
            QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
            QStringLiteral("aevalsrc=if(between(t\\,1\\,1.005)\\,0.8\\,0):s=48000:d=3:c=stereo"),
            QStringLiteral("-vf"), QStringLiteral("drawbox=enable='between(t,1,1.2)':c=white:t=fill"),
            QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-c:a"), QStringLiteral("aac"), song});
    const auto clickAt = [&](int ms) {
        const QString wav = dir.filePath(QStringLiteral("d%1.wav").arg(ms + 1000));
        {
            PlayerWindow w;
            w.soundTo(wav);
            w.player->setAudioDelay(ms);
            EXPECT_NEAR(w.player->core().number("audio-delay", 9), clampAudioDelay(ms) / 1000.0, 1e-6) << ms;
            w.player->setUrl(fileUrl(song));
            w.player->play();
            EXPECT_SOON_WITHIN(w.player->position() > 0.5, 30000);
            EXPECT_SOON_WITHIN(!w.player->hasSong(), 60000);
        }
        const Pcm sound = readWav(wav);
        for (std::size_t i = 0; i < sound.samples.size(); ++i)
            if (std::abs(sound.samples[i]) > 0.25)
                return double(i) / sound.rate;
        return -1.0;
    };
    const double plain = clickAt(0);
    EXPECT_NEAR(plain, 1.0, 0.02) << "with the flash";
    EXPECT_NEAR(clickAt(-300), plain - 0.3, 0.02);
    clickAt(300);
}
