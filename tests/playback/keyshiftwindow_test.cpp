// "+" and "-" in the real window: the key map's rules, the bounds, and the
// key indicator at the top right of the video.

#include "widgets/controls.h"
#include "playback/soundpart.h"
#include "app/layout.h"
#include "download/windowpump.h"
#include "fixtures.h"
#include "playback/mpvcore.h"
#include "realform.h"
#include "playback/filelistbox.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

using namespace lirana;
using namespace lirana::test;

namespace {

class KeyShiftWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(QTest::qWaitForWindowActive(f.form.get()));
        ASSERT_SOON(QApplication::focusWidget() == f.form->Button1);
        // A song is loaded: there is a key to move.
        f.player->setUrl(QStringLiteral("file:///canciones/uno.mp4"));
        f.player->play();
    }
    QWindow *window() { return f.form->windowHandle(); }
    Panel *indicator() { return f.form->sound->PanelTono; }

    FormFixture f;
};

enum class Focus { Sink, PathBox, List };

} // namespace

TEST_F(KeyShiftWindow, PlusAndMinusFollowTheCommandKeyRules)
{
    struct Case {
        const char *what;
        Focus focus;
        std::function<void(QWindow *)> keys;
        int key;  // the key in force afterwards, from 0
    };
    const auto typed = [](Qt::Key k, const char *text, Qt::KeyboardModifiers m = {}) {
        return [=](QWindow *w) {
            QTest::sendKeyEvent(QTest::Press, w, k, QString::fromLatin1(text), m);
            QTest::sendKeyEvent(QTest::Release, w, k, QString::fromLatin1(text), m);
        };
    };
    const Case cases[] = {
        {"+ on the main row", Focus::Sink, typed(Qt::Key_Plus, "+", Qt::ShiftModifier), 1},
        {"+ on the keypad", Focus::Sink, typed(Qt::Key_Plus, "+", Qt::KeypadModifier), 1},
        {"- on the main row", Focus::Sink, typed(Qt::Key_Minus, "-"), -1},
        {"- on the keypad", Focus::Sink, typed(Qt::Key_Minus, "-", Qt::KeypadModifier), -1},
        {"+ in a path box", Focus::PathBox, typed(Qt::Key_Plus, "+"), 0},
        {"- in the playlist", Focus::List, typed(Qt::Key_Minus, "-"), 0},
        {"Alt++ in a path box", Focus::PathBox, typed(Qt::Key_Plus, "", Qt::AltModifier), 1},
        {"Alt+- in the playlist", Focus::List, typed(Qt::Key_Minus, "-", Qt::AltModifier), -1},
        {"Ctrl++", Focus::Sink, typed(Qt::Key_Plus, "+", Qt::ControlModifier), 0},
    };
    TForm1 &w = *f.form;
    for (const Case &c : cases) {
        f.player->setKeyShift(0);
        f.player->calls.clear();
        indicator()->hide();
        w.Panel5->setVisible(c.focus != Focus::Sink);
        switch (c.focus) {
        case Focus::Sink: w.Button1->setFocus(); break;
        case Focus::PathBox: w.Edit22->setFocus(); break;
        case Focus::List: w.FileListBox1->setFocus(); break;
        }
        c.keys(window());
        EXPECT_EQ(f.player->keyShift(), c.key) << c.what;
        EXPECT_EQ(indicator()->isVisible(), c.key != 0) << c.what;
        if (c.key == 0) {
            EXPECT_EQ(f.player->calls, QStringList()) << c.what << ": the player is not touched";
        }
    }
    if (::testing::Test::HasFailure())
        return;
    w.Edit22->setFocus();
    const QString before = w.Edit22->text();
    QTest::keyClick(window(), '+');
    EXPECT_EQ(w.Edit22->text(), before) << "a read-only path box keeps its text";
}

TEST_F(KeyShiftWindow, TheKeyStopsAtSixEitherWayAndShowsForAMoment)
{
    for (int i = 0; i < 8; ++i)
        QTest::keyClick(window(), '+');
    EXPECT_EQ(f.player->keyShift(), 6);
    EXPECT_EQ(indicator()->caption(), QStringLiteral("Tono +6"));
    QTest::keyClick(window(), '-');
    EXPECT_EQ(indicator()->caption(), QStringLiteral("Tono +5"));
    for (int i = 0; i < 14; ++i)
        QTest::keyClick(window(), '-');
    EXPECT_EQ(f.player->keyShift(), -6);
    EXPECT_EQ(indicator()->caption(), QStringLiteral("Tono -6"));
    for (int i = 0; i < 6; ++i)
        QTest::keyClick(window(), '+');
    EXPECT_EQ(indicator()->caption(), QStringLiteral("Tono 0"));
    EXPECT_TRUE(indicator()->isVisible()) << "the key back at 0 shows too";

    // Top right of the video, above the player and the cover screen.
    TForm1 &w = *f.form;
    EXPECT_EQ(indicator()->geometry().right(), w.width() - 1);
    EXPECT_EQ(indicator()->y(), w.Panel4->y());
    const QPoint inside = indicator()->geometry().center();
    EXPECT_EQ(w.childAt(inside), indicator());
    EXPECT_SOON(!indicator()->isVisible());
    EXPECT_TRUE(w.Panel2->isAncestorOf(w.childAt(inside))) << "hidden, the cover is seen again";
}

TEST_F(KeyShiftWindow, AFailingPlayerLeavesTheKeyAsItWasAndSaysSo)
{
    f.player->setKeyShift(2);
    f.player->failing.insert(QStringLiteral("setKeyShift"));
    QTest::keyClick(window(), '+');
    EXPECT_EQ(f.player->keyShift(), 2);
    EXPECT_EQ(indicator()->caption(), QStringLiteral("Tono +2"));
    EXPECT_TRUE(f.dialogs->errors().isEmpty());
}

TEST_F(KeyShiftWindow, KeysTypedWhileADownloadWaitsActOnlyAfterIt)
{
    if (!haveRealDisplay())
        GTEST_FAIL() << "needs an X display; run through scripts/test";
    // Typed by the X server while a fetch holds the window, which then gets
    // only the download's own turns and holds input as a download run does.
    auto hold = std::make_unique<InputHold>();
    ASSERT_TRUE(typeWhileFetching(f.form.get(), QStringLiteral("plus KP_Add minus plus")));
    EXPECT_EQ(f.player->keyShift(), 0) << "a key acted during the download";
    EXPECT_FALSE(indicator()->isVisible());
    // The run ends: the held keys act, in order.
    hold.reset();
    EXPECT_SOON(f.player->keyShift() == 2);
    EXPECT_EQ(indicator()->caption(), QStringLiteral("Tono +2"));
}

namespace {

// "+", "-" and Alt with "+" as the operator types them on the focus sink.
void typeEveryKeyChange(QWindow *w)
{
    QTest::keyClick(w, '+');
    QTest::keyClick(w, '-');
    QTest::sendKeyEvent(QTest::Press, w, Qt::Key_Plus, QStringLiteral("+"), Qt::AltModifier);
    QTest::sendKeyEvent(QTest::Release, w, Qt::Key_Plus, QStringLiteral("+"), Qt::AltModifier);
}

} // namespace

// With no song loaded there is no key to move: nothing changes and nothing
// shows, before the first song and after the exit question stopped one.
TEST_F(KeyShiftWindow, WithNoSongLoadedTheKeysDoNothing)
{
    const QString song = f.folder.media() + QStringLiteral("/uno.mp4");
    touch(song);
    f.restart(); // a new player, with no song
    ASSERT_TRUE(QTest::qWaitForWindowActive(f.form.get()));
    ASSERT_SOON(QApplication::focusWidget() == f.form->Button1);
    ASSERT_FALSE(f.player->hasSong());
    typeEveryKeyChange(window());
    EXPECT_FALSE(indicator()->isVisible()) << "before the first song";
    EXPECT_EQ(f.player->calls.filter(QStringLiteral("setKeyShift")), QStringList());

    QTest::keyClick(window(), 's');
    ASSERT_EQ(f.player->played, QStringList{song});
    QTest::keyClick(window(), '+');
    EXPECT_EQ(indicator()->caption(), QStringLiteral("Tono +1")) << "a song plays";
    indicator()->hide();

    f.dialogs->answers.enqueue(false);
    QTest::keyClick(window(), 'e'); // the exit question stops the song; answered No
    ASSERT_TRUE(f.dialogs->shown.size() > 0
                && f.dialogs->shown.constLast().text == QString::fromUtf8(layout::kExitQuestion));
    ASSERT_FALSE(f.player->hasSong());
    f.player->calls.clear();
    typeEveryKeyChange(window());
    EXPECT_FALSE(indicator()->isVisible()) << "after a stop";
    EXPECT_EQ(f.player->calls.filter(QStringLiteral("setKeyShift")), QStringList());
}

// The same with the real player, the song ending by itself too; each next
// song starts in its own key, and the first "+" on it shows "Tono +1".
TEST(KeyShiftRealPlayer, NoSongNoKeyAndEachSongStartsInItsOwnKey)
{
    if (!haveRealDisplay())
        GTEST_FAIL() << "needs an X display; run through scripts/test";
    RealForm f({QStringLiteral("0.mp4")}, 2);
    f.form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(f.form.get(), kWindowWaitMs));
    ASSERT_SOON(QApplication::focusWidget() == f.form->Button1);
    makeMp4(f.folder.media() + QStringLiteral("/1.mp4"), 30);
    f.form->refreshPlaylist();
    QWindow *w = f.form->windowHandle();
    Panel *indicator = f.form->sound->PanelTono;
    const auto noKeyChange = [&](const char *when) {
        const int before = f.mpv->keyShift();
        typeEveryKeyChange(w);
        EXPECT_FALSE(indicator->isVisible()) << when;
        EXPECT_EQ(f.mpv->keyShift(), before) << when;
    };
    const auto inItsOwnKey = [&](const char *which) {
        EXPECT_EQ(f.mpv->keyShift(), 0) << which;
        EXPECT_FALSE(f.mpv->core().text("af").contains(QLatin1String("rubberband"))) << which;
    };

    noKeyChange("before the first song");
    QTest::keyClick(w, 's');
    ASSERT_SOON_WITHIN(f.mpv->position() > 0.2, 30000);
    inItsOwnKey("the first song");
    QTest::keyClick(w, '+');
    EXPECT_EQ(indicator->caption(), QStringLiteral("Tono +1"));
    EXPECT_EQ(f.mpv->keyShift(), 1);
    indicator->hide();
    ASSERT_SOON_WITHIN(!f.mpv->hasSong(), 30000);
    noKeyChange("after the song ended");

    QTest::keyClick(w, 's');
    ASSERT_SOON_WITHIN(f.mpv->position() > 0.2, 30000);
    inItsOwnKey("the second song");
    QTest::keyClick(w, '+');
    EXPECT_EQ(indicator->caption(), QStringLiteral("Tono +1")) << "from its own key";
    indicator->hide();
    f.dialogs->answers.enqueue(false);
    QTest::keyClick(w, 'e'); // the exit question stops the song; answered No
    ASSERT_TRUE(f.dialogs->shown.size() > 0
                && f.dialogs->shown.constLast().text == QString::fromUtf8(layout::kExitQuestion));
    EXPECT_SOON(!f.mpv->hasSong());
    noKeyChange("after a stop");

    QTest::keyClick(w, 'd'); // the stopped song again, from its start
    ASSERT_SOON_WITHIN(f.mpv->position() > 0.2, 30000);
    inItsOwnKey("the song played again");
    EXPECT_TRUE(f.dialogs->errors().isEmpty());
}
