// The songs' volume: "," and "." move it in steps of 5 %, "m" mutes. In the
// real window on the fake player: the level, the indicator, the setting file
// and the key map's rules. On the real player, its sound written to a file
// and measured: what the keys do to the sound, and that the level and the
// mute hold from one song to the next.

#include "widgets/controls.h"
#include "library/librarypart.h"
#include "playback/soundpart.h"
#include "cdgwriter.h"
#include "download/windowpump.h"
#include "fixtures.h"
#include "library/searchbox.h"
#include "pcmaudio.h"
#include "playback/filelistbox.h"
#include "playback/mpvcore.h"
#include "playback/playbackconstants.h"
#include "playerwindow.h"
#include "realform.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>

using namespace lirana;
using namespace lirana::test;

namespace {

const QString kNivel = QString::fromLatin1(playback::kLevelSettingFile);

class VolumeWindow : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(ready()); }
    // After a start: the window has the keyboard, on the focus sink.
    bool ready()
    {
        return QTest::qWaitForWindowActive(f.form.get(), kWindowWaitMs)
               && QTest::qWaitFor([&] { return QApplication::focusWidget() == f.form->Button1; }, 10000);
    }
    QWindow *window() { return f.form->windowHandle(); }
    Panel *indicator() { return f.form->sound->PanelTono; }
    // Typed on the focus sink, one character after another.
    void type(const QString &keys)
    {
        for (const QChar c : keys)
            QTest::keyClick(window(), c.toLatin1());
    }
    QString settingPath() const { return f.folder.file(kNivel); }
    // The setting file's bytes, or "(none)".
    QByteArray saved() const
    {
        QFile file(settingPath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArrayLiteral("(none)");
    }

    FormFixture f;
};

QString times(int n, char c) { return QString(n, QLatin1Char(c)); }

} // namespace

TEST(Notice, ALineWiderThanTheWindowGoesOnBelowInsideItAndTheKeyThenFitsAgain)
{
    FormFixture f;
    lirana::Panel *notice = f.form->sound->PanelTono;
    const int oneLine = notice->height();
    const QString line = QString::fromUtf8("No se puede abrir «Dos canciones del señor.zip»: \"../x.mp4\" no es un "
                                           "nombre de archivo simple (lleva carpetas o caracteres no válidos).");
    f.form->sound->showNotice(line, 1000);
    EXPECT_EQ(notice->caption(), line) << "said whole";
    EXPECT_GE(notice->x(), 0);
    EXPECT_LE(notice->geometry().right(), f.form->width() - 1);
    EXPECT_GT(notice->height(), oneLine);
    const QRect text = notice->fontMetrics().boundingRect(QRect(0, 0, notice->width(), QWIDGETSIZE_MAX),
                                                          Qt::TextWordWrap, line);
    EXPECT_LE(text.height(), notice->height()) << "every line inside the panel";

    f.form->sound->showNotice(QStringLiteral("Tono +1"), 1000);
    EXPECT_EQ(notice->height(), oneLine);
}

TEST_F(VolumeWindow, PressesMoveTheLevelInStepsMuteAndShowIt)
{
    struct Case {
        QString keys;
        int level;
        bool muted;
        const char *caption;
        QByteArray file;  // what the setting file holds afterwards
    };
    const QByteArray none = QByteArrayLiteral("(none)");
    const Case cases[] = {
        {QStringLiteral(","), 95, false, "Volumen 95%", "95"},
        {QStringLiteral(",,,,"), 80, false, "Volumen 80%", "80"},
        {QStringLiteral(",,."), 95, false, "Volumen 95%", "95"},
        {QStringLiteral("."), 100, false, "Volumen 100%", none},  // the top: shown, nothing to save
        {QStringLiteral(",."), 100, false, "Volumen 100%", "100"},
        {times(20, ','), 0, false, "Volumen 0%", "0"},
        {times(23, ','), 0, false, "Volumen 0%", "0"},             // held at the bottom
        {times(23, ',') + QLatin1Char('.'), 5, false, "Volumen 5%", "5"},
        {QStringLiteral("m"), 100, true, "Silencio", none},
        {QStringLiteral("mm"), 100, false, "Volumen 100%", none},
        {QStringLiteral(",,m"), 90, true, "Silencio", "90"},
        {QStringLiteral("m,"), 95, false, "Volumen 95%", "95"},    // a level chosen is heard
        {QStringLiteral("m."), 100, false, "Volumen 100%", none},  // even at the top
        {times(20, ',') + QLatin1Char('m'), 0, true, "Silencio", "0"},
    };
    for (const Case &c : cases) {
        f.player->setVolume(100);
        f.player->setMuted(false);
        QFile::remove(settingPath());
        indicator()->hide();
        type(c.keys);
        const std::string what = c.keys.toStdString();
        EXPECT_EQ(f.player->volume(), c.level) << what;
        EXPECT_EQ(f.player->muted(), c.muted) << what;
        EXPECT_TRUE(indicator()->isVisible()) << what;
        EXPECT_EQ(indicator()->caption(), QString::fromUtf8(c.caption)) << what;
        EXPECT_EQ(saved(), c.file) << what;
    }
    EXPECT_TRUE(f.dialogs->shown.isEmpty());
}

// Unlike the key, the level belongs to no song: it changes and shows with
// nothing loaded, for the next song. It shows where the key does, as the
// key does.
TEST_F(VolumeWindow, TheLevelShowsInTheKeysPlaceEvenWithNoSong)
{
    TForm1 &w = *f.form;
    ASSERT_FALSE(f.player->hasSong());
    const QRect keyPlace = indicator()->geometry();
    type(QStringLiteral(","));
    EXPECT_EQ(f.player->volume(), 95);
    EXPECT_TRUE(indicator()->isVisible());
    EXPECT_EQ(indicator()->caption(), QStringLiteral("Volumen 95%"));

    // The widest text fits, the indicator keeping its right edge, top and
    // height, and its look, above the cover screen.
    type(QStringLiteral("."));
    const QRect r = indicator()->geometry();
    EXPECT_EQ(indicator()->caption(), QStringLiteral("Volumen 100%"));
    EXPECT_EQ(r.right(), w.width() - 1);
    EXPECT_EQ(r.right(), keyPlace.right());
    EXPECT_EQ(r.top(), keyPlace.top());
    EXPECT_EQ(r.height(), keyPlace.height());
    EXPECT_LT(indicator()->fontMetrics().horizontalAdvance(indicator()->caption()), r.width());
    EXPECT_EQ(indicator()->font(), w.Panel4->font());
    EXPECT_EQ(w.childAt(r.topLeft() + QPoint(2, r.height() / 2)), indicator());

    // The key, shown next, has its own width again.
    f.player->setUrl(QStringLiteral("file:///canciones/uno.mp4"));
    f.player->play();
    type(QStringLiteral("+"));
    EXPECT_EQ(indicator()->caption(), QStringLiteral("Tono +1"));
    EXPECT_EQ(indicator()->geometry(), keyPlace);

    // Each press shows it for the full two seconds again.
    QTest::qWait(1200);
    type(QStringLiteral("m"));
    EXPECT_GT(w.sound->TimerTono->remainingTime(), 1500);
    EXPECT_SOON(!indicator()->isVisible());
}

TEST_F(VolumeWindow, TheLevelIsSavedAtOnceAndHeldAtTheNextStartButTheMuteIsNot)
{
    type(QStringLiteral(",,m"));
    EXPECT_EQ(saved(), QByteArrayLiteral("90"));
    EXPECT_TRUE(f.player->muted());
    f.restart();
    ASSERT_TRUE(ready());
    EXPECT_EQ(f.player->volume(), 90);
    EXPECT_FALSE(f.player->muted()) << "a start is never silent";
    EXPECT_EQ(f.player->calls.filter(QStringLiteral("setVolume")), QStringList{QStringLiteral("setVolume 90")});
    EXPECT_EQ(f.player->calls.filter(QStringLiteral("setMuted")), QStringList());
    EXPECT_FALSE(indicator()->isVisible()) << "nothing shown at start";
    type(QStringLiteral("."));
    EXPECT_EQ(saved(), QByteArrayLiteral("95"));
}

// Written by hand or by another program: anything but a whole number from
// 0 to 100 means full volume, as before the level was kept, and is not said.
TEST_F(VolumeWindow, WhatTheSettingFileHoldsAtStart)
{
    struct Case {
        const char *what;
        QByteArray bytes;
        int level;
    };
    const Case cases[] = {
        {"a level", "80", 80},
        {"blanks and a line break", " 80 \r\n", 80},
        {"silent", "0", 0},
        {"full", "100", 100},
        {"a level off the steps", "83", 83},
        {"leading zeros", "080", 80},
        {"UTF-8 with its mark", "\xEF\xBB\xBF" "75", 75},
        {"UTF-16 with its mark", QByteArray("\xFF\xFE" "6\0" "0\0", 6), 60},
        {"a word", "fuerte", 100},
        {"a percentage", "80%", 100},
        {"a fraction", "80.5", 100},
        {"a sign", "+80", 100},
        {"below the bottom", "-5", 100},
        {"above the top", "150", 100},
        {"too many digits", "99999999999", 100},
        {"two numbers", "80 90", 100},
        {"empty", "", 100},
        {"a long file", QByteArray(100000, '5'), 100},
        {"a zero byte", QByteArray("8\0" "0", 3), 100},
    };
    for (const Case &c : cases) {
        QFile file(settingPath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(c.bytes);
        file.close();
        f.restart();
        EXPECT_EQ(f.player->volume(), c.level) << c.what;
        EXPECT_FALSE(f.player->muted()) << c.what;
        if (c.level == 100) {
            EXPECT_EQ(f.player->calls.filter(QStringLiteral("setVolume")), QStringList()) << c.what;
        }
    }
    const std::pair<const char *, std::function<void()>> odd[] = {
        {"no file", [&] { QFile::remove(settingPath()); }},
        {"a folder in its place", [&] { QDir().mkpath(settingPath()); }},
    };
    for (const auto &[what, make] : odd) {
        make();
        f.restart();
        EXPECT_EQ(f.player->volume(), 100) << what;
        EXPECT_EQ(f.player->calls.filter(QStringLiteral("setVolume")), QStringList()) << what;
    }
    EXPECT_TRUE(f.dialogs->shown.isEmpty());
}

TEST_F(VolumeWindow, ASaveThatFailsIsSaidOnceAndTheSoundChangesAllTheSame)
{
    const QString config = f.folder.file(QStringLiteral("Config"));
    ASSERT_TRUE(QDir(config).removeRecursively());
    type(QStringLiteral(",,"));
    EXPECT_EQ(f.player->volume(), 90);
    EXPECT_EQ(indicator()->caption(), QStringLiteral("Volumen 90%"));
    ASSERT_EQ(f.dialogs->errors().size(), 1) << "said once, not at every press";
    EXPECT_TRUE(f.dialogs->errors().constFirst().contains(QStringLiteral("Nivel.txt")))
        << f.dialogs->errors().constFirst().toStdString();

    ASSERT_TRUE(QDir().mkdir(config));
    type(QStringLiteral(","));
    EXPECT_EQ(saved(), QByteArrayLiteral("85"));
    ASSERT_TRUE(QDir(config).removeRecursively());
    type(QStringLiteral(","));
    EXPECT_EQ(f.dialogs->errors().size(), 2) << "said again after a save that worked";
    EXPECT_EQ(f.player->volume(), 80);
}

TEST_F(VolumeWindow, APlayerThatRefusesKeepsItsLevelAndTheIndicatorSaysSo)
{
    f.player->failing.insert(QStringLiteral("setVolume"));
    type(QStringLiteral(","));
    EXPECT_EQ(f.player->volume(), 100);
    EXPECT_EQ(indicator()->caption(), QStringLiteral("Volumen 100%"));
    EXPECT_EQ(saved(), QByteArrayLiteral("(none)")) << "nothing changed, nothing saved";
    f.player->failing = {QStringLiteral("setMuted")};
    type(QStringLiteral("m"));
    EXPECT_FALSE(f.player->muted());
    EXPECT_EQ(indicator()->caption(), QStringLiteral("Volumen 100%"));
    EXPECT_TRUE(f.dialogs->shown.isEmpty());
}

TEST_F(VolumeWindow, TheKeysFollowTheCommandKeyRules)
{
    enum class Focus { Sink, PathBox, Search, List };
    struct Case {
        const char *what;
        Focus focus;
        Qt::Key key;
        const char *text;
        Qt::KeyboardModifiers mods;
        int level;  // from 50
        bool muted;
    };
    const Case cases[] = {
        {",", Focus::Sink, Qt::Key_Comma, ",", {}, 45, false},
        {".", Focus::Sink, Qt::Key_Period, ".", {}, 55, false},
        {". on the keypad", Focus::Sink, Qt::Key_Period, ".", Qt::KeypadModifier, 55, false},
        {"m", Focus::Sink, Qt::Key_M, "m", {}, 50, true},
        {"Shift+M", Focus::Sink, Qt::Key_M, "M", Qt::ShiftModifier, 50, true},
        {", in a path box", Focus::PathBox, Qt::Key_Comma, ",", {}, 50, false},
        {"m in the search box", Focus::Search, Qt::Key_M, "m", {}, 50, false},
        {". in the playlist", Focus::List, Qt::Key_Period, ".", {}, 50, false},
        {"Alt+, in a path box", Focus::PathBox, Qt::Key_Comma, ",", Qt::AltModifier, 45, false},
        {"Alt+. without its text", Focus::Search, Qt::Key_Period, "", Qt::AltModifier, 55, false},
        {"Alt+m in the playlist", Focus::List, Qt::Key_M, "m", Qt::AltModifier, 50, true},
        {"Ctrl+m", Focus::Sink, Qt::Key_M, "m", Qt::ControlModifier, 50, false},
        {"Ctrl+,", Focus::Sink, Qt::Key_Comma, ",", Qt::ControlModifier, 50, false},
    };
    TForm1 &w = *f.form;
    for (const Case &c : cases) {
        f.player->setVolume(50);
        f.player->setMuted(false);
        f.player->calls.clear();
        indicator()->hide();
        w.library->EditBuscar->clear();
        w.Panel5->setVisible(c.focus != Focus::Sink);
        switch (c.focus) {
        case Focus::Sink: w.Button1->setFocus(); break;
        case Focus::PathBox: w.Edit22->setFocus(); break;
        case Focus::Search: w.library->EditBuscar->setFocus(); break;
        case Focus::List: w.FileListBox1->setFocus(); break;
        }
        QTest::sendKeyEvent(QTest::Press, window(), c.key, QString::fromLatin1(c.text), c.mods);
        QTest::sendKeyEvent(QTest::Release, window(), c.key, QString::fromLatin1(c.text), c.mods);
        EXPECT_EQ(f.player->volume(), c.level) << c.what;
        EXPECT_EQ(f.player->muted(), c.muted) << c.what;
        const bool acted = c.level != 50 || c.muted;
        EXPECT_EQ(indicator()->isVisible(), acted) << c.what;
        if (!acted) {
            EXPECT_EQ(f.player->calls, QStringList()) << c.what << ": the player is not touched";
        }
    }
    // The search box takes the character as text.
    w.Panel5->show();
    w.library->EditBuscar->clear();
    w.library->EditBuscar->setFocus();
    QTest::keyClick(window(), 'm');
    EXPECT_EQ(w.library->EditBuscar->text(), QStringLiteral("m"));
}

TEST_F(VolumeWindow, KeysTypedWhileADownloadWaitsActOnlyAfterIt)
{
    if (!haveRealDisplay())
        GTEST_FAIL() << "needs an X display; run through scripts/test";
    // Typed by the X server while a fetch holds the window, as a download run does.
    auto hold = std::make_unique<InputHold>();
    ASSERT_TRUE(typeWhileFetching(f.form.get(), QStringLiteral("comma comma m period")));
    EXPECT_EQ(f.player->volume(), 100) << "a key acted during the download";
    EXPECT_FALSE(f.player->muted());
    EXPECT_FALSE(indicator()->isVisible());
    EXPECT_EQ(saved(), QByteArrayLiteral("(none)"));
    // The run ends: the held keys act, in order (down, down, mute, up).
    hold.reset();
    EXPECT_SOON(f.player->volume() == 95 && !f.player->muted());
    EXPECT_EQ(indicator()->caption(), QStringLiteral("Volumen 95%"));
    EXPECT_EQ(saved(), QByteArrayLiteral("95"));
}

// ---- the real player's sound

namespace {

// mpv's volume is cubic: 80 % is 0.8³ of the amplitude.
double levelDb(int percent) { return 60 * std::log10(percent / 100.0); }

constexpr double kSilentDb = -90;   // a muted player writes zeros
constexpr double kNearDb = 0.6;     // one level from another: 5 % is 1.3 dB or more

// The last `seconds` of the sound.
Pcm tail(const Pcm &pcm, double seconds)
{
    return pcm.seconds() > seconds ? pcm.part(1 - seconds / pcm.seconds(), 1) : pcm;
}

// The sound as a string of its steady stretches: in tenths of a second,
// each 'F' at the full level, 'L' at the lowered one, 'S' silent, '?'
// anything else (a tenth across a change); then each run of a second or
// more as one letter.
QString stretches(const Pcm &pcm, double fullDb, double lowDb)
{
    const double tenth = 0.1 / pcm.seconds();
    QString letters;
    for (double at = 0; at + tenth <= 1.0; at += tenth) {
        const double db = pcm.part(at, at + tenth).rmsDb();
        letters += db < kSilentDb                        ? QLatin1Char('S')
                   : std::abs(db - fullDb) < kNearDb     ? QLatin1Char('F')
                   : std::abs(db - lowDb) < kNearDb      ? QLatin1Char('L')
                                                         : QLatin1Char('?');
    }
    QString runs;
    for (qsizetype i = 0; i < letters.size();) {
        qsizetype j = i;
        while (j < letters.size() && letters[j] == letters[i])
            ++j;
        if (j - i >= 10 && letters[i] != QLatin1Char('?') && !runs.endsWith(letters[i]))
            runs += letters[i];
        i = j;
    }
    return runs;
}

// Its sound at the player's own full volume, from a core that plays it alone.
double fullLevelOf(const QString &media, const QTemporaryDir &dir)
{
    const QString wav = dir.filePath(QStringLiteral("full.wav"));
    PcmCore core;
    core.load(media, wav);
    EXPECT_TRUE(core.waitForEnd());
    core.finish();
    const Pcm pcm = readWav(wav);
    return pcm.part(0.2, 0.8).rmsDb();
}

} // namespace

// The keys typed into the real window, the real player's sound written as
// it plays: "m" silences the song, "m" again brings it back as it was, and
// "," four times takes it down to 80 %, 0.8³ of the amplitude.
TEST(VolumeRealPlayer, TheKeysSilenceTheSongBringItBackAndLowerIt)
{
    if (!haveRealDisplay())
        GTEST_FAIL() << "needs an X display; run through scripts/test";
    RealForm f({QStringLiteral("tono.mp4")}, 16);
    QTemporaryDir dir;
    const QString wav = dir.filePath(QStringLiteral("sound.wav"));
    soundToWav(f.mpv, wav);
    f.form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(f.form.get(), kWindowWaitMs));
    ASSERT_SOON(QApplication::focusWidget() == f.form->Button1);
    QWindow *w = f.form->windowHandle();
    Panel *indicator = f.form->sound->PanelTono;

    // Each stretch lasts three seconds of the song, whatever the machine's pace.
    QTest::keyClick(w, 's');
    ASSERT_SOON_WITHIN(f.mpv->position() > 2.5, 30000);
    QTest::keyClick(w, 'm');
    EXPECT_EQ(indicator->caption(), QStringLiteral("Silencio"));
    EXPECT_TRUE(f.mpv->core().flag("mute", false));
    ASSERT_SOON_WITHIN(f.mpv->position() > 5.5, 30000);
    QTest::keyClick(w, 'm');
    EXPECT_EQ(indicator->caption(), QStringLiteral("Volumen 100%"));
    ASSERT_SOON_WITHIN(f.mpv->position() > 8.5, 30000);
    for (int i = 0; i < 4; ++i)
        QTest::keyClick(w, ',');
    EXPECT_EQ(indicator->caption(), QStringLiteral("Volumen 80%"));
    EXPECT_EQ(f.mpv->core().number("volume", -1), 80.0);
    EXPECT_SOON(f.mpv->volume() == 80 && !f.mpv->muted()) << "as mpv reports them";
    ASSERT_SOON_WITHIN(!f.mpv->hasSong(), 30000);  // played to its end: the file is complete
    EXPECT_SOON(QFileInfo(wav).size() > 0);

    const Pcm sound = readWav(wav);
    ASSERT_GT(sound.seconds(), 12.0);
    const double full = sound.part(0.02, 0.08).rmsDb();
    EXPECT_GT(full, -40.0) << "the song is heard at first";
    EXPECT_EQ(stretches(sound, full, full + levelDb(80)), QStringLiteral("FSFL"))
        << "full, silent, full again, then at 80 %";
    EXPECT_NEAR(tail(sound, 2.0).part(0, 0.5).rmsDb() - full, levelDb(80), 0.3);
    QFile saved(f.folder.file(kNivel));
    EXPECT_TRUE(saved.open(QIODevice::ReadOnly) && saved.readAll() == "80");
    EXPECT_TRUE(f.dialogs->shown.isEmpty());
}

// Volume and mute are the core's own, so nothing the player does between
// songs undoes them: a first song, one put in place of a playing one, one
// stopped and played again, an MP3+G song, one played to its end and again.
// Each way is taken twice, muted and then heard, and what it adds to the
// sound file is measured. (Written to a file, an MP3+G song's sound comes
// much faster than it plays, so the new sound is what is measured, not a
// stretch of time.)
TEST(VolumeRealPlayer, LevelAndMuteHoldAcrossEveryWayASongStarts)
{
    if (!haveRealDisplay())
        GTEST_FAIL() << "needs an X display; run through scripts/test";
    QTemporaryDir dir;
    const QString first = dir.filePath(QStringLiteral("first.mp4"));
    const QString second = dir.filePath(QStringLiteral("second.mp4"));
    const QString shortSong = dir.filePath(QStringLiteral("short.mp4"));
    const QString cdg = dir.filePath(QStringLiteral("karaoke.cdg"));
    const QString mp3 = dir.filePath(QStringLiteral("karaoke.mp3"));
    makeMp4(first, 12);
    makeMp4(second, 12);
    makeMp4(shortSong, 6);
    ASSERT_TRUE(saveCdg(cdg, cdgScreen(12, {QColor(Qt::red)})));
    makeMp3(mp3, 12);
    const double videoFull = fullLevelOf(first, dir);
    const double mp3Full = fullLevelOf(mp3, dir);

    PlayerWindow w;
    MpvVideoPlayer *p = w.player;
    const QString wav = dir.filePath(QStringLiteral("sound.wav"));
    w.soundTo(wav);
    // Set before any song, as the start does from the setting file.
    p->setVolume(80);
    const auto url = [](const QString &path) { return QStringLiteral("file://") + path; };
    // The sound file's bytes past its header; the output may begin it anew
    // when it opens again.
    const auto written = [&] { return std::max<qint64>(0, QFileInfo(wav).size() - 44); };
    struct Case {
        const char *what;
        std::function<void()> before;  // what leads to the start; its sound is not measured
        std::function<void()> start;
        double full;
    };
    const auto nothing = [] {};
    const Case cases[] = {
        {"the first song", nothing, [&] { p->setUrl(url(first)); p->play(); }, videoFull},
        {"a song in place of a playing one", nothing, [&] { p->setUrl(url(second)); p->play(); }, videoFull},
        {"a song stopped and played again", nothing, [&] { p->stop(); p->play(); }, videoFull},
        {"an MP3+G song", nothing, [&] { p->setUrl(url(cdg)); p->play(); }, mp3Full},
        {"a song played to its end and again",
         [&] {
             p->setUrl(url(shortSong));
             p->play();
             EXPECT_TRUE(QTest::qWaitFor([&] { return !p->hasSong(); }, 30000)) << "the end";
         },
         [&] { p->play(); }, videoFull},
    };
    for (const bool muted : {true, false}) {
        p->setMuted(muted);
        for (const Case &c : cases) {
            const std::string what = std::string(c.what) + (muted ? ", muted" : ", heard");
            c.before();
            qint64 mark = written();
            c.start();
            // The player reports the song a moment after it is asked for it
            // (longer on a slow machine): until then it has none to end.
            ASSERT_TRUE(QTest::qWaitFor([&] { return p->hasSong() || written() > mark; }, 30000)) << what;
            // Three seconds of new sound (16-bit mono at 44.1 kHz), or the song's end.
            const qint64 enough = 3 * 2 * 44100;
            ASSERT_TRUE(QTest::qWaitFor([&] {
                const qint64 now = written();
                if (now < mark)
                    mark = 0;  // a file begun anew
                return now >= mark + enough || !p->hasSong();
            }, 30000)) << what;
            EXPECT_EQ(p->volume(), 80) << what;
            EXPECT_EQ(p->muted(), muted) << what;
            EXPECT_EQ(p->core().number("volume", -1), 80.0) << what;
            EXPECT_EQ(p->core().flag("mute", !muted), muted) << what;
            // What came after the mark, less the first half second (the
            // song before may still end in it).
            const Pcm all = readWav(wav);
            const double from = double(mark / 2 + all.rate / 2) / double(all.samples.size());
            ASSERT_LT(from, 0.95) << what;
            const Pcm added = all.part(from, 1.0);
            if (muted)
                EXPECT_LT(added.rmsDb(), kSilentDb) << what;
            else
                EXPECT_NEAR(added.rmsDb() - c.full, levelDb(80), 0.3) << what << ": 0.8³ of full";
        }
    }
}
