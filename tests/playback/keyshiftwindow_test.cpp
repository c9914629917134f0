// "+" and "-" in the real window: the key map's rules, the bounds, and the
// key indicator at the top right of the video.

#include "app/controls.h"
#include "download/windowpump.h"
#include "fixtures.h"
#include "playback/filelistbox.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QProcess>
#include <QThread>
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
    }
    QWindow *window() { return f.form->windowHandle(); }
    Panel *indicator() { return f.form->PanelTono; }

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
    ASSERT_EQ(QProcess::execute(QStringLiteral("xdotool"),
                                {QStringLiteral("windowfocus"), QStringLiteral("--sync"),
                                 QString::number(f.form->winId())}),
              0);
    // Typed by the X server while a fetch holds the window, which then gets
    // only the download's own turns and holds input as a download run does.
    auto hold = std::make_unique<InputHold>();
    QProcess typist;
    typist.start(QStringLiteral("sh"),
                 {QStringLiteral("-c"), QStringLiteral("sleep 0.3; xdotool key plus KP_Add minus plus")});
    ASSERT_TRUE(typist.waitForStarted());
    const auto fetchFor = [](const std::function<bool()> &until) {
        const QDeadlineTimer limit(60000);
        while (!until() && !limit.hasExpired()) {
            WindowPump::pumpNow();
            QThread::msleep(10);
        }
    };
    fetchFor([&] { return typist.state() == QProcess::NotRunning; });
    ASSERT_EQ(typist.state(), QProcess::NotRunning);
    const QDeadlineTimer more(500);
    fetchFor([&] { return more.hasExpired(); });
    EXPECT_EQ(typist.exitCode(), 0);
    EXPECT_EQ(f.player->keyShift(), 0) << "a key acted during the download";
    EXPECT_FALSE(indicator()->isVisible());
    // The run ends: the held keys act, in order.
    hold.reset();
    EXPECT_SOON(f.player->keyShift() == 2);
    EXPECT_EQ(indicator()->caption(), QStringLiteral("Tono +2"));
}
