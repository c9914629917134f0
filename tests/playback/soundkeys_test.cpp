// "<", ">" and "v" in the real window on the fake player: the key map's
// rules, the steps and bounds, what the indicator says; the switch that
// cuts a silent end and the sound's delay on the control panel, saved at
// once and put in force at the next start.

#include "widgets/controls.h"
#include "playback/soundpart.h"
#include "fixtures.h"
#include "playback/playbackconstants.h"
#include "widgets/panelpages.h"
#include "playback/filelistbox.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

using namespace lirana;
using namespace lirana::test;

namespace {

// Sends keys to the window and reads the outcome in three places: the fake player's tempo, voice
// and call log, the indicator's caption, and the setting files on disk. Keys reach whichever
// widget has the focus, so SetUp settles that first, and startSong must run before "<", ">" or "v"
// has anything to act on. The two panel tests work the controls directly, then restart the form to
// see what was kept.
class SoundKeys : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Keys sent before the window is active, or with the focus in a box or list, would not
        // count as commands. A fatal failure here keeps the test body from running.
        ASSERT_TRUE(QTest::qWaitForWindowActive(f.form.get()));
        ASSERT_SOON(QApplication::focusWidget() == f.form->Button1);
    }
    // Starting a song, even the same one again, puts tempo back to 100 and voice to 0; the tests
    // rely on this to begin each case clean.
    void startSong()
    {
        f.player->setUrl(QStringLiteral("file:///canciones/uno.mp4"));
        f.player->play();
    }
    QWindow *window() { return f.form->windowHandle(); }
    // Looked up at each call, never kept, so it follows the current form after a restart.
    Panel *indicator() { return f.form->sound->PanelTono; }
    void type(const QString &keys)
    {
        for (const QChar c : keys)
            QTest::keyClick(window(), c.toLatin1());
    }
    // A file that can't be opened reads as "(none)", which keeps "never written" distinct from
    // "written empty".
    QByteArray saved(const char *file) const
    {
        QFile f2(f.folder.file(QString::fromLatin1(file)));
        return f2.open(QIODevice::ReadOnly) ? f2.readAll() : QByteArrayLiteral("(none)");
    }

    FormFixture f;
};

// Where the keyboard is when a key arrives: Button1, Edit22 or FileListBox1. On Button1 a plain
// key is a command; in the other two it needs Alt.
enum class Focus { Sink, PathBox, List };

} // namespace

TEST_F(SoundKeys, TempoMovesInStepsWithinItsRangeAndShows)
{
    struct Case {
        QString keys;
        int tempo;
    };
    // Each press moves 5. Six presses of "<" would reach 70 but stop at 80, and six of ">" would
    // reach 130 but stop at 120.
    const Case cases[] = {
        {QStringLiteral("<"), 95},  {QStringLiteral("<<"), 90},   {QStringLiteral(">"), 105},
        {QStringLiteral("<>"), 100}, {QStringLiteral("<<<<<<"), 80}, {QStringLiteral(">>>>>>"), 120},
    };
    for (const Case &c : cases) {
        startSong();
        // Hidden first, so that finding it visible below proves this case's keys showed it.
        indicator()->hide();
        type(c.keys);
        EXPECT_EQ(f.player->tempo(), c.tempo) << c.keys.toStdString();
        EXPECT_TRUE(indicator()->isVisible()) << c.keys.toStdString();
        EXPECT_EQ(indicator()->caption(), QStringLiteral("Tempo %1%").arg(c.tempo)) << c.keys.toStdString();
    }
    // Every new song at its own tempo.
    startSong();
    EXPECT_EQ(f.player->tempo(), 100);
    EXPECT_SOON(!indicator()->isVisible());
}

TEST_F(SoundKeys, VoiceStepsThroughChannelsAndTracks)
{
    startSong();
    // With one track the voice goes 0, 1, 2, then 0 again; the fourth press shows that the cycle
    // wraps.
    const QStringList single = {QStringLiteral("Voz: izquierda"), QStringLiteral("Voz: derecha"),
                                QStringLiteral("Voz: original"), QStringLiteral("Voz: izquierda")};
    for (const QString &caption : single) {
        type(QStringLiteral("v"));
        EXPECT_EQ(indicator()->caption(), caption);
    }
    // The loop above ended on voice 1 (left), so the 0 expected after the next start can only come
    // from a reset.
    f.player->tracks = 3;
    startSong();
    EXPECT_EQ(f.player->voice(), 0) << "a new song as recorded";
    // Track 1 has no step of its own, being what "original" plays: voices 3 and 4 are tracks 2 and
    // 3, and the fifth press returns to 0. The capital "V" counts as "v".
    const QStringList three = {QStringLiteral("Voz: izquierda"), QStringLiteral("Voz: derecha"),
                               QStringLiteral("Voz: pista 2"),   QStringLiteral("Voz: pista 3"),
                               QStringLiteral("Voz: original")};
    for (const QString &caption : three) {
        type(QStringLiteral("V"));
        EXPECT_EQ(indicator()->caption(), caption);
    }
}

// As the key: nothing to move without a song, and a player that refuses
// keeps what it has, said on the indicator, never in a box.
TEST_F(SoundKeys, WithoutASongOrWithAFailingPlayer)
{
    type(QStringLiteral("<>v"));
    EXPECT_FALSE(indicator()->isVisible());
    EXPECT_EQ(f.player->calls.filter(QStringLiteral("setTempo")), QStringList());
    EXPECT_EQ(f.player->calls.filter(QStringLiteral("setVoice")), QStringList());
    startSong();
    f.player->failing = {QStringLiteral("setTempo"), QStringLiteral("setVoice")};
    type(QStringLiteral("<"));
    // A successful step would read 95%; the caption shows the tempo the player still has, not the
    // one asked for.
    EXPECT_EQ(indicator()->caption(), QStringLiteral("Tempo 100%"));
    type(QStringLiteral("v"));
    EXPECT_EQ(indicator()->caption(), QStringLiteral("Voz: original"));
    EXPECT_TRUE(f.dialogs->shown.isEmpty());
}

// "<" and ">" come as their own keys on Spanish keyboards (">" with Shift)
// and as Shift with "," and "." on US ones: the text decides.
TEST_F(SoundKeys, TheKeysFollowTheCommandKeyRules)
{
    struct Case {
        const char *what;
        Focus focus;
        Qt::Key key;
        const char *text;
        Qt::KeyboardModifiers mods;
        int tempo;
        int voice;
    };
    // Tempo 100 with voice 0 marks a key that must do nothing. The row with empty text has only
    // its key code to go by, and must still act under Alt.
    const Case cases[] = {
        {"< on its own key", Focus::Sink, Qt::Key_Less, "<", {}, 95, 0},
        {"> with Shift", Focus::Sink, Qt::Key_Greater, ">", Qt::ShiftModifier, 105, 0},
        {"Shift+, on a US keyboard", Focus::Sink, Qt::Key_Less, "<", Qt::ShiftModifier, 95, 0},
        {"v", Focus::Sink, Qt::Key_V, "v", {}, 100, 1},
        {"< in a path box", Focus::PathBox, Qt::Key_Less, "<", {}, 100, 0},
        {"v in the playlist", Focus::List, Qt::Key_V, "v", {}, 100, 0},
        {"Alt+< in a path box", Focus::PathBox, Qt::Key_Less, "<", Qt::AltModifier, 95, 0},
        {"Alt+> without its text", Focus::List, Qt::Key_Greater, "", Qt::AltModifier, 105, 0},
        {"Alt+v in the playlist", Focus::List, Qt::Key_V, "v", Qt::AltModifier, 100, 1},
        {"Ctrl+<", Focus::Sink, Qt::Key_Less, "<", Qt::ControlModifier, 100, 0},
        {"Ctrl+v", Focus::Sink, Qt::Key_V, "v", Qt::ControlModifier, 100, 0},
    };
    TForm1 &w = *f.form;
    for (const Case &c : cases) {
        startSong();
        // Cleared after the song starts, so the log holds only what the key itself caused.
        f.player->calls.clear();
        indicator()->hide();
        // The path box and the playlist can take the focus only while their panel is shown.
        w.Panel5->setVisible(c.focus != Focus::Sink);
        switch (c.focus) {
        case Focus::Sink: w.Button1->setFocus(); break;
        case Focus::PathBox: w.Edit22->setFocus(); break;
        case Focus::List: w.FileListBox1->setFocus(); break;
        }
        // sendKeyEvent lets key, text and modifiers be set apart from each other, which the
        // empty-text row needs.
        QTest::sendKeyEvent(QTest::Press, window(), c.key, QString::fromLatin1(c.text), c.mods);
        QTest::sendKeyEvent(QTest::Release, window(), c.key, QString::fromLatin1(c.text), c.mods);
        EXPECT_EQ(f.player->tempo(), c.tempo) << c.what;
        EXPECT_EQ(f.player->voice(), c.voice) << c.what;
        const bool acted = c.tempo != 100 || c.voice != 0;
        EXPECT_EQ(indicator()->isVisible(), acted) << c.what;
        if (!acted) {
            EXPECT_EQ(f.player->calls, QStringList()) << c.what << ": the player is not touched";
        }
    }
}

TEST_F(SoundKeys, TheSilenceSwitchIsSavedAtOnceAndHeldAtTheNextStart)
{
    const char *file = playback::kSilenceTrimSettingFile;
    QCheckBox *box = f.form->sound->CheckBoxSilencio;
    EXPECT_EQ(box->text(), QStringLiteral("Cortar silencio final"));
    EXPECT_FALSE(box->isChecked()) << "off until the host turns it on";
    EXPECT_EQ(f.player->calls.filter(QStringLiteral("setSilenceTrim")), QStringList()) << "nothing told";
    f.form->Panel5->show();
    showPageOf(box);
    ASSERT_SOON(box->isVisible());
    // Clicks near the left edge, on the tick square; the middle of a wide box may lie beyond its
    // label, where a click does not toggle it.
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
    EXPECT_TRUE(box->isChecked());
    EXPECT_EQ(f.player->calls.filter(QStringLiteral("setSilenceTrim")), QStringList{QStringLiteral("setSilenceTrim 1")});
    EXPECT_EQ(saved(file), QByteArrayLiteral("1"));
    f.restart();
    EXPECT_TRUE(f.form->sound->CheckBoxSilencio->isChecked());
    // The log begins anew with the restart, so this one entry comes from the saved "1" being read
    // and passed on.
    EXPECT_EQ(f.player->calls.filter(QStringLiteral("setSilenceTrim")), QStringList{QStringLiteral("setSilenceTrim 1")});
}

TEST_F(SoundKeys, TheDelayIsSavedAtOnceAndPutInForceAtTheNextStart)
{
    const char *file = playback::kAudioDelaySettingFile;
    QSpinBox *box = f.form->sound->SpinBoxRetraso;
    EXPECT_EQ(box->value(), 0);
    EXPECT_EQ(box->minimum(), -500);
    EXPECT_EQ(box->maximum(), 500);
    EXPECT_EQ(f.form->sound->LabelRetraso->text(), QStringLiteral("Retraso del sonido"));
    EXPECT_EQ(f.player->calls.filter(QStringLiteral("setAudioDelay")), QStringList()) << "nothing told";
    EXPECT_EQ(saved(file), QByteArrayLiteral("(none)"));

    f.form->Panel5->show();
    showPageOf(box);
    ASSERT_SOON(box->isVisible());
    box->setFocus();
    // Selected so that the typed number replaces the 0 instead of joining it.
    box->selectAll();
    QTest::keyClicks(box, QStringLiteral("-120"));
    EXPECT_EQ(saved(file), QByteArrayLiteral("(none)")) << "not while the number is typed";
    QTest::keyClick(box, Qt::Key_Return);
    EXPECT_EQ(box->value(), -120);
    EXPECT_EQ(saved(file), QByteArrayLiteral("-120"));
    EXPECT_EQ(f.player->calls.filter(QStringLiteral("setAudioDelay")), QStringList{QStringLiteral("setAudioDelay -120")});
    // One arrow step is 10, from -120 to -110, and is saved without Return.
    QTest::keyClick(box, Qt::Key_Up);
    EXPECT_EQ(saved(file), QByteArrayLiteral("-110"));

    f.restart();
    EXPECT_EQ(f.form->sound->SpinBoxRetraso->value(), -110);
    EXPECT_EQ(f.player->calls.filter(QStringLiteral("setAudioDelay")), QStringList{QStringLiteral("setAudioDelay -110")});
    EXPECT_EQ(saved(file), QByteArrayLiteral("-110")) << "not written again at start";

    // Anything but a number in range is no delay, and is not said.
    QFile written(f.folder.file(QString::fromLatin1(file)));
    ASSERT_TRUE(written.open(QIODevice::WriteOnly | QIODevice::Truncate));
    written.write("900");
    // Closing flushes the text to disk before the restart reads it.
    written.close();
    f.restart();
    // 900 is beyond the 500 limit: a saved value out of range falls back to 0, not to the nearest
    // bound, and a delay of 0 is not sent to the player.
    EXPECT_EQ(f.form->sound->SpinBoxRetraso->value(), 0);
    EXPECT_EQ(f.player->calls.filter(QStringLiteral("setAudioDelay")), QStringList());
    EXPECT_TRUE(f.dialogs->shown.isEmpty());
}
