// Command characters, and Enter, Space and the other keys on the focus sink,
// typed as key events into the real window; the real program typed into by
// the X server.

#include "widgets/focussink.h"
#include "playback/soundpart.h"
#include "app/keymap.h"
#include "widgets/speedbutton.h"
#include "download/downloadconstants.h"
#include "download/windowpump.h"
#include "fixtures.h"
#include "playback/filelistbox.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTest>
#include <QWindow>
#include <functional>
#include <gtest/gtest.h>

using namespace lirana;
using namespace lirana::test;

namespace {

using Clicks = QMap<QString, int>;  // command character -> clicks

// The window with each command button counting its clicks instead of running
// its command; the focus sink still clicks the Next button.
class Keys : public ::testing::Test {
protected:
    void SetUp() override
    {
        TForm1 &w = *f.form;
        // Buttons without a command character keep their own handler. The pointer b is captured by
        // value, since the loop variable changes with each round.
        for (SpeedButton *b : w.commandButtons())
            if (!b->commandChar().isNull())
                b->OnClick = [this, b] { ++clicks[QString(b->commandChar())]; };
        list = w.FileListBox1;
        // A stand-in for the download log: a control of the same kind.
        log = new QPlainTextEdit(w.Panel5);
        // Being a child of Panel5, it is shown, hidden and deleted together with the panel.
        log->setGeometry(210, 90, 200, 100);
        // Keys reach a focus widget only in an active window, so the tests start once the window
        // is active and the sink, Button1, has the focus.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w, kWindowWaitMs));
        ASSERT_SOON(QApplication::focusWidget() == w.Button1);
    }

public:
    // Keys go to the window and not to a widget, so Qt routes them by the current focus, as it
    // does with real ones. That is also what makes the cases with nothing focused possible.
    QWindow *window() { return f.form->windowHandle(); }

    // A held key: the first press, then presses marked as automatic repeats.
    void hold(Qt::Key key, const QString &text, int repeats)
    {
        // The total is repeats + 1 presses and a single release: hold(..., 3) sends four presses.
        QTest::simulateEvent(window(), true, key, {}, text, false);
        for (int i = 0; i < repeats; ++i)
            QTest::simulateEvent(window(), true, key, {}, text, true);
        QTest::simulateEvent(window(), false, key, {}, text, false);
    }

protected:
    FormFixture f;
    Clicks clicks;
    QAbstractItemView *list = nullptr;
    QPlainTextEdit *log = nullptr;
};

// PathBox, List and Log live in Panel5 and can take the focus only while it is shown.
enum class Focus { Sink, Nothing, Player, PathBox, List, Log };

// The action gets the fixture for hold() and the window for plain clicks. The whole click map is
// compared with expected, so a click on a further button fails the case as well.
struct KeyCase {
    const char *what;
    Focus focus;
    std::function<void(Keys &, QWindow *)> keys;
    Clicks expected;
};

} // namespace

// The rules behind the table: with the sink, the video or nothing focused, a plain character runs
// its command. A path box, the list and the log keep plain characters for themselves and let a
// command through only with Alt. Ctrl stops a command, and Enter and Space act only on the sink,
// where they mean Next.
TEST_F(Keys, TypedCharactersFollowTheFocusAndModifierRules)
{
    const Clicks next{{QStringLiteral("s"), 1}};
    // Both helpers capture by value, because the function they return runs long after their
    // parameters are gone.
    const auto typed = [](char c, Qt::KeyboardModifiers m = {}) {
        return [c, m](Keys &, QWindow *w) { QTest::keyClick(w, c, m); };
    };
    const auto key = [](Qt::Key k, Qt::KeyboardModifiers m = {}) {
        return [k, m](Keys &, QWindow *w) { QTest::keyClick(w, k, m); };
    };
    // The held rows show when a key acts. Characters and Enter act on the press and on its
    // repeats: three repeats of s make 4 clicks, two of Enter make 3. Space acts on the release,
    // so three repeats still make one click and a press without release makes none.
    const KeyCase cases[] = {
        {"s", Focus::Sink, typed('s'), next},
        {"Shift+S", Focus::Sink, typed('S', Qt::ShiftModifier), next},
        {"Alt+s", Focus::Sink, key(Qt::Key_S, Qt::AltModifier), next},
        {"s held down", Focus::Sink,
         [](Keys &t, QWindow *) { t.hold(Qt::Key_S, QStringLiteral("s"), 3); },
         {{QStringLiteral("s"), 4}}},
        {"1 on the main row", Focus::Sink, key(Qt::Key_1), {{QStringLiteral("1"), 1}}},
        {"1 on the keypad", Focus::Sink, key(Qt::Key_1, Qt::KeypadModifier), {{QStringLiteral("1"), 1}}},
        {"0", Focus::Sink, key(Qt::Key_0), {{QStringLiteral("0"), 1}}},
        {"w and p", Focus::Sink,
         [](Keys &, QWindow *w) {
             // Neither letter belongs to a button, so the map has to stay empty.
             QTest::keyClick(w, 'w');
             QTest::keyClick(w, 'p');
         },
         {}},
        {"Ctrl+s", Focus::Sink, key(Qt::Key_S, Qt::ControlModifier), {}},
        {"s in a path box", Focus::PathBox, typed('s'), {}},
        {"Alt+s in a path box", Focus::PathBox, key(Qt::Key_S, Qt::AltModifier), next},
        {"s in the list", Focus::List, typed('s'), {}},
        {"Alt+s in the list", Focus::List, key(Qt::Key_S, Qt::AltModifier), next},
        {"1 in the log", Focus::Log, key(Qt::Key_1), {}},
        {"Alt+1 in the log", Focus::Log, key(Qt::Key_1, Qt::AltModifier), {{QStringLiteral("1"), 1}}},
        {"s with nothing focused", Focus::Nothing, typed('s'), next},
        {"Enter with nothing focused", Focus::Nothing, key(Qt::Key_Return), {}},
        {"Space with nothing focused", Focus::Nothing, key(Qt::Key_Space), {}},
        {"s with the video focused", Focus::Player, typed('s'), next},
        {"Enter with the video focused", Focus::Player, key(Qt::Key_Return), {}},
        {"Enter on the focus sink", Focus::Sink, key(Qt::Key_Return), next},
        {"keypad Enter on the focus sink", Focus::Sink, key(Qt::Key_Enter, Qt::KeypadModifier), next},
        {"Enter held on the focus sink", Focus::Sink,
         [](Keys &t, QWindow *) { t.hold(Qt::Key_Return, QStringLiteral("\r"), 2); },
         {{QStringLiteral("s"), 3}}},
        {"Shift+Enter on the focus sink", Focus::Sink, key(Qt::Key_Return, Qt::ShiftModifier), {}},
        {"Space pressed, not yet released", Focus::Sink,
         [](Keys &, QWindow *w) { QTest::keyPress(w, Qt::Key_Space); },
         {}},
        {"Space on the focus sink", Focus::Sink, key(Qt::Key_Space), next},
        {"Space held on the focus sink", Focus::Sink,
         [](Keys &t, QWindow *) { t.hold(Qt::Key_Space, QStringLiteral(" "), 3); },
         next},
        {"Escape on the focus sink", Focus::Sink, key(Qt::Key_Escape), {}},
        {"m", Focus::Sink, typed('m'), {{QStringLiteral("m"), 1}}},
        {". on the keypad", Focus::Sink, key(Qt::Key_Period, Qt::KeypadModifier), {{QStringLiteral("."), 1}}},
        {"m in a path box", Focus::PathBox, typed('m'), {}},
        {"Alt+m in a path box", Focus::PathBox, key(Qt::Key_M, Qt::AltModifier), {{QStringLiteral("m"), 1}}},
        {", in the list", Focus::List, typed(','), {}},
        {"Alt+, in the list", Focus::List, key(Qt::Key_Comma, Qt::AltModifier), {{QStringLiteral(","), 1}}},
        {". in the log", Focus::Log, typed('.'), {}},
        {"Alt+. in the log", Focus::Log, key(Qt::Key_Period, Qt::AltModifier), {{QStringLiteral("."), 1}}},
        {"Ctrl+m", Focus::Sink, key(Qt::Key_M, Qt::ControlModifier), {}},
        {"n", Focus::Sink, typed('n'), {{QStringLiteral("n"), 1}}},
        {"Shift+N", Focus::Sink, typed('N', Qt::ShiftModifier), {{QStringLiteral("n"), 1}}},
        {"n in a path box", Focus::PathBox, typed('n'), {}},
        {"Alt+n in the list", Focus::List, key(Qt::Key_N, Qt::AltModifier), {{QStringLiteral("n"), 1}}},
        {"Ctrl+n", Focus::Sink, key(Qt::Key_N, Qt::ControlModifier), {}},
    };
    for (const KeyCase &c : cases) {
        TForm1 &w = *f.form;
        // Comes before the focus is set, since a control in a hidden panel cannot take it.
        w.Panel5->setVisible(c.focus == Focus::PathBox || c.focus == Focus::List || c.focus == Focus::Log);
        switch (c.focus) {
        case Focus::Sink: w.Button1->setFocus(); break;
        case Focus::Player: f.player->setFocus(); break;
        case Focus::PathBox: w.Edit22->setFocus(); break;
        case Focus::List: list->setFocus(); break;
        case Focus::Log: log->setFocus(); break;
        case Focus::Nothing:
            // clearFocus() takes the focus only from the widget that has it, so the sink gets it
            // first and then gives it up.
            w.Button1->setFocus();
            w.Button1->clearFocus();
            break;
        }
        // Cleared after the focus has moved, so that only the keys of this row are counted.
        clicks.clear();
        c.keys(*this, window());
        EXPECT_EQ(clicks, c.expected) << c.what;
        // After the row with the unreleased Space this may click Next, but the check is already
        // done and the next row clears the map before its own keys.
        QTest::keyRelease(window(), Qt::Key_Space);  // ends a press left open
    }
}

TEST_F(Keys, EveryCommandCharacterClicksItsOwnButton)
{
    // Adding, removing or changing a command character on a button means changing this string too.
    // Comparing sorted lists also catches a character given to two buttons, as seen would then be
    // longer.
    const QString characters = QStringLiteral("asdterfgzbcq1234567890+-,.m<>vn");
    QStringList seen;
    for (SpeedButton *b : f.form->commandButtons())
        if (!b->commandChar().isNull())
            seen << QString(b->commandChar());
    seen.sort();
    // Splitting at an empty separator yields empty strings at both ends, which have to be skipped.
    QStringList expected = characters.split(QString(), Qt::SkipEmptyParts);
    expected.sort();
    EXPECT_EQ(seen, expected) << "one button per character";
    for (const QChar c : characters) {
        clicks.clear();
        QTest::keyClick(window(), c.toLatin1());
        // The map must hold this one entry and nothing else, so a character that also sets off
        // another button is caught.
        EXPECT_EQ(clicks, (Clicks{{QString(c), 1}})) << c.toLatin1();
    }
    EXPECT_TRUE(f.form->SpeedButton24->visibleRegion().isEmpty()) << "0 acts though never seen";
    // A disabled button does not act, nor any while the title bar is hidden.
    clicks.clear();
    // SpeedButton24 is the button for 0. It is disabled for the first key, and Panel1 is hidden
    // for the second; the one check below covers both, as a click from either would leave an
    // entry.
    f.form->SpeedButton24->setEnabled(false);
    QTest::keyClick(window(), '0');
    f.form->Panel1->hide();
    QTest::keyClick(window(), 's');
    EXPECT_EQ(clicks, Clicks{});
}

TEST_F(Keys, TabAndArrowsTakeTheFocusAwayFromTheSinkAndEnterStopsActing)
{
    TForm1 &w = *f.form;
    // The open panel offers other controls for the focus to move to.
    w.Panel5->show();
    for (const Qt::Key k : {Qt::Key_Tab, Qt::Key_Right, Qt::Key_Down, Qt::Key_Left, Qt::Key_Up}) {
        // The key of the previous round took the focus away, so the sink has to get it back first.
        w.Button1->setFocus();
        EXPECT_SOON(QApplication::focusWidget() == w.Button1);
        QTest::keyClick(window(), k);
        EXPECT_SOON(QApplication::focusWidget() != w.Button1);
    }
    w.Button1->setFocus();
    QTest::keyClick(window(), Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_SOON(QApplication::focusWidget() != w.Button1);
    clicks.clear();
    // The focus now rests on some other control. Enter and Space must not reach Next from there,
    // which shows that the sink handles them and not the window.
    QTest::keyClick(window(), Qt::Key_Return);
    QTest::keyClick(window(), Qt::Key_Space);
    EXPECT_EQ(clicks, Clicks{});
}

TEST_F(Keys, HidingTheFocusedControlLeavesTheFocusToTheWindow)
{
    TForm1 &w = *f.form;
    w.Panel5->show();
    list->setFocus();
    ASSERT_SOON(QApplication::focusWidget() == list);
    w.Panel5->hide();
    // The focus must not pass on to another control when its owner disappears. If it fell to the
    // sink, an Enter meant for the list would run Next.
    EXPECT_EQ(QApplication::focusWidget(), nullptr);
    EXPECT_TRUE(w.isActiveWindow());
    clicks.clear();
    QTest::keyClick(window(), Qt::Key_Return);
    QTest::keyClick(window(), Qt::Key_Space);
    EXPECT_EQ(clicks, Clicks{}) << "Enter and Space wait for the focus sink";
    // Characters need no focus widget, unlike Enter and Space, so s still works here.
    QTest::keyClick(window(), 's');
    EXPECT_EQ(clicks, (Clicks{{QStringLiteral("s"), 1}}));
}

// Escape closes the open control panel while the panel has the keyboard,
// which goes back to the focus sink; with the keyboard elsewhere it does
// what it did before: nothing.
TEST_F(Keys, EscapeClosesTheControlPanelWhileItHasTheKeyboard)
{
    TForm1 &w = *f.form;
    // closes says whether Escape shuts the panel from this focus: true for the controls inside it,
    // false for the places outside.
    struct Case {
        const char *what;
        std::function<void()> focus;
        bool closes;
    } const cases[] = {
        {"the folder path box", [&] { w.Edit22->setFocus(); }, true},
        {"the cover path box", [&] { w.Edit18->setFocus(); }, true},
        {"the playlist", [&] { list->setFocus(); }, true},
        {"the check box", [&] { w.sound->CheckBoxVolumen->setFocus(); }, true},
        {"the focus sink", [&] { w.Button1->setFocus(); }, false},
        {"the video", [&] { f.player->setFocus(); }, false},
        {"nothing focused", [&] {
             w.Button1->setFocus();
             w.Button1->clearFocus();
         }, false},
    };
    for (const Case &c : cases) {
        // The rows that close the panel leave it hidden, so it is opened again before the focus is
        // set.
        w.Panel5->show();
        c.focus();
        // Read after c.focus(), as the rows that do not close the panel expect exactly this focus
        // to remain, which is null when nothing is focused.
        QWidget *const focused = QApplication::focusWidget();
        clicks.clear();
        QTest::keyClick(window(), Qt::Key_Escape);
        EXPECT_EQ(w.Panel5->isVisible(), !c.closes) << c.what;
        EXPECT_EQ(QApplication::focusWidget(), c.closes ? w.Button1 : focused) << c.what;
        EXPECT_EQ(clicks, Clicks{}) << c.what;
    }
    // Shut, the panel leaves the sink's keys alone: Enter is Next again.
    w.Panel5->show();
    // The map is not cleared here: the last row left it empty, so the single s below comes from
    // Enter alone.
    list->setFocus();
    QTest::keyClick(window(), Qt::Key_Escape);
    QTest::keyClick(window(), Qt::Key_Return);
    EXPECT_EQ(clicks, (Clicks{{QStringLiteral("s"), 1}}));
}

// During a download Escape cancels it, as ever, even with the keyboard in
// the control panel, which stays open; once the download is over Escape
// closes the panel again.
TEST_F(Keys, EscapeDuringADownloadCancelsItAndLeavesTheControlPanelOpen)
{
    // The key is typed through the X server, not sent as a Qt event, so a real display is needed.
    if (!haveRealDisplay())
        GTEST_FAIL() << "needs an X display; run through scripts/test";
    TForm1 &w = *f.form;
    w.Panel5->show();
    list->setFocus();
    ASSERT_SOON(QApplication::focusWidget() == list);
    // Held by pointer so that reset() can end it in the middle of the test, before the second
    // Escape.
    auto hold = std::make_unique<InputHold>();
    ASSERT_TRUE(typeWhileFetching(&w, QStringLiteral("Escape")));
    EXPECT_TRUE(InputHold::cancelled()) << "the download is cancelled";
    hold.reset();
    // Leaves time for a late Escape to arrive. Without the wait, a panel that closes a moment
    // later would still pass as open.
    QTest::qWait(300);
    EXPECT_TRUE(w.Panel5->isVisible());
    EXPECT_EQ(QApplication::focusWidget(), list);

    // The same key and the same focus as before, but with the hold gone it closes the panel.
    xdotool({QStringLiteral("key"), QStringLiteral("Escape")});
    EXPECT_SOON(!w.Panel5->isVisible());
}

// Here the buttons keep their real handlers, and the fake player's record shows which command ran.
TEST(KeysToCommands, TypedCharactersRunTheRealCommands)
{
    FormFixture f(true, false);
    // Twenty entries 00.mp4 to 19.mp4; for the fake player they need only exist.
    const auto entry = [&](int i) {
        // Pads the number to two digits, so entry(3) ends in /03.mp4 and the order by name is also
        // the order by number.
        return f.folder.media() + QStringLiteral("/%1.mp4").arg(i, 2, 10, QLatin1Char('0'));
    };
    for (int i = 0; i < 20; ++i)
        touch(entry(i));
    // Comes after the files are made, so that the restarted form finds all twenty.
    f.restart();
    ASSERT_TRUE(QTest::qWaitForWindowActive(f.form.get(), kWindowWaitMs));
    QWindow *window = f.form->windowHandle();
    QTest::keyClick(window, 's');
    // The whole list is compared: s must have started one file and no more.
    EXPECT_EQ(f.player->played, QStringList{entry(0)});
    QTest::keyClick(window, 'd');
    EXPECT_EQ(f.player->calls.constLast(), QStringLiteral("pause"));
    EXPECT_TRUE(f.form->Pausado);
    struct Jump {
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        int playTestWith;
    };
    // Key 1 selects entry 0 and steps on, so 01.mp4 plays and not 00.mp4. Key 0 runs with 19,
    // selects entry 18 and ends on 19.mp4, the last of the twenty; with fewer files it would have
    // nowhere to land. The keypad must give the same result as the main row.
    const Jump jumps[] = {{Qt::Key_1, {}, 1}, {Qt::Key_1, Qt::KeypadModifier, 1},
                          {Qt::Key_0, {}, 19}, {Qt::Key_0, Qt::KeypadModifier, 19}};
    for (const Jump &j : jumps) {
        QTest::keyClick(window, j.key, j.mods);
        // playTest with n selects entry n - 1 and steps on to the next.
        EXPECT_EQ(f.player->played.constLast(), entry(j.playTestWith)) << int(j.mods);
    }
}

// Tests the comparison alone, without window or focus. Case does not matter, even beyond ASCII, as
// with É and é. Ctrl and Meta block a match even when the text is a plain s. Alt may come without
// text, and the key then supplies the character. The typed character counts and not the key's
// place: < never matches a comma, though both share a key on a US keyboard. A null command, as on
// a button without a character, matches nothing, not even Space.
TEST(KeyMatch, TypedTextAgainstCommandCharacters)
{
    struct Case {
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        QString text;
        QChar command;
        bool matches;
    };
    const Case cases[] = {
        {Qt::Key_S, {}, QStringLiteral("s"), QLatin1Char('s'), true},
        {Qt::Key_S, Qt::ShiftModifier, QStringLiteral("S"), QLatin1Char('s'), true},
        {Qt::Key_S, Qt::AltModifier, QString(), QLatin1Char('s'), true},  // Alt without text
        {Qt::Key_7, Qt::KeypadModifier, QStringLiteral("7"), QLatin1Char('7'), true},
        {Qt::Key_S, Qt::ControlModifier, QStringLiteral("\x13"), QLatin1Char('s'), false},
        {Qt::Key_S, Qt::ControlModifier, QStringLiteral("s"), QLatin1Char('s'), false},
        {Qt::Key_S, Qt::MetaModifier, QStringLiteral("s"), QLatin1Char('s'), false},
        {Qt::Key_A, {}, QStringLiteral("a"), QLatin1Char('s'), false},
        {Qt::Key_Space, {}, QStringLiteral(" "), QChar(), false},
        {Qt::Key_Eacute, Qt::ShiftModifier, QStringLiteral("É"), QChar(0xE9), true},
        {Qt::Key_Less, Qt::ShiftModifier, QStringLiteral("<"), QLatin1Char('<'), true},   // Shift+, (US)
        {Qt::Key_Greater, Qt::ShiftModifier, QStringLiteral(">"), QLatin1Char('>'), true},
        {Qt::Key_Less, Qt::AltModifier, QString(), QLatin1Char('<'), true},  // Alt without text
        {Qt::Key_Greater, Qt::AltModifier, QString(), QLatin1Char('>'), true},
        {Qt::Key_Less, {}, QStringLiteral("<"), QLatin1Char(','), false},
    };
    for (const Case &c : cases) {
        const QKeyEvent e(QEvent::KeyPress, c.key, c.mods, c.text);
        EXPECT_EQ(sameCommandChar(typedCommandText(e), c.command), c.matches) << c.text.toStdString();
    }
}

// The first three are the kinds of control that keep plain characters for themselves: path box,
// log and list. The null pointer is the case of nothing focused, where commands must still run.
// The parent deletes the children at the end.
TEST(KeyMatch, ControlsThatTakeTypedCharacters)
{
    QWidget parent;
    EXPECT_TRUE(takesTypedCharacters(new QLineEdit(&parent)));
    EXPECT_TRUE(takesTypedCharacters(new QPlainTextEdit(&parent)));
    EXPECT_TRUE(takesTypedCharacters(new QListWidget(&parent)));
    EXPECT_FALSE(takesTypedCharacters(new FocusSink(QStringLiteral("Button1"), &parent)));
    EXPECT_FALSE(takesTypedCharacters(new QWidget(&parent)));
    EXPECT_FALSE(takesTypedCharacters(nullptr));
}

namespace {

// Runs xdotool against the test's display; its output, trimmed.
QString xdo(const QStringList &args, int timeoutMs = 30000)
{
    // The exit code is not looked at. A failed or killed call shows up as empty output, which is
    // why the callers check for an empty window id.
    QProcess p;
    p.start(QStringLiteral("xdotool"), args);
    if (!p.waitForFinished(timeoutMs))
        p.kill();
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

// The first visible window of the process with exactly this title.
QString windowOf(qint64 pid, const QString &title)
{
    // With --sync the search waits until a window appears, so the timeout in xdo() is what ends it
    // if none does. --all demands that every condition holds, where the default is any one of
    // them. The title becomes part of a regular expression, so it should be plain words.
    return xdo({QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--all"), QStringLiteral("--onlyvisible"),
                QStringLiteral("--pid"), QString::number(pid), QStringLiteral("--name"),
                QLatin1Char('^') + title + QLatin1Char('$')})
        .section(QLatin1Char('\n'), 0, 0);
}

// The window's picture as the X server has it.
QImage shot(const QString &window)
{
    // ImageMagick's import writes the PNG to standard output. Without usable data the result is a
    // null image.
    QProcess p;
    p.start(QStringLiteral("import"), {QStringLiteral("-window"), window, QStringLiteral("png:-")});
    p.waitForFinished(30000);
    return QImage::fromData(p.readAllStandardOutput(), "PNG");
}

// True when the picture changes between two looks a little apart: a video plays.
bool moving(const QString &window)
{
    // A first picture that fails counts as standing still, so callers must know that shot() works
    // before they trust a false.
    const QImage before = shot(window);
    QTest::qWait(300);
    return !before.isNull() && shot(window) != before;
}

} // namespace

TEST(RealProgram, KeysTypedIntoTheWindowRunCommandsAndExitThroughTheQuestion)
{
    if (!haveRealDisplay())
        GTEST_FAIL() << "needs an X display; run through scripts/test";
    TempProgramFolder folder;
    makeMp4(folder.media() + QStringLiteral("/uno.mp4"), 30);
    makeMp4(folder.media() + QStringLiteral("/dos.mp4"), 30);
    // The sample marker present: no download offer at start-up takes the keys.
    makeMp4(folder.media() + QLatin1Char('/')
                + QString::fromUtf8(download::kCatalogue[download::kSampleMarker]), 30);
    QProcess program;
    ASSERT_TRUE(startProgram(program, folder, QDir::tempPath()));
    const qint64 pid = program.processId();

    const QString window = windowOf(pid, QStringLiteral("Fandel"));
    ASSERT_FALSE(window.isEmpty()) << "the main window";
    xdo({QStringLiteral("windowfocus"), QStringLiteral("--sync"), window});
    // Without this, a failing screenshot would pass below as a cover that stands still.
    ASSERT_FALSE(shot(window).isNull());
    // The still cover is the baseline: only after it does a moving picture prove that s started a
    // video.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !moving(window); }, 30000)) << "the cover stands still";

    xdo({QStringLiteral("key"), QStringLiteral("s")});
    EXPECT_TRUE(QTest::qWaitFor([&] { return moving(window); }, 30000)) << "s plays the first file";

    xdo({QStringLiteral("key"), QStringLiteral("d")});
    EXPECT_TRUE(QTest::qWaitFor([&] { return !moving(window); }, 30000)) << "d pauses it";
    // Two equal pictures could be a short stall in playback, so the stillness is checked again a
    // second later.
    QTest::qWait(1000);
    EXPECT_FALSE(moving(window)) << "and it stays paused";

    xdo({QStringLiteral("key"), QStringLiteral("e")});
    const QString question = windowOf(pid, QStringLiteral("Advertencia"));
    ASSERT_FALSE(question.isEmpty()) << "e asks before leaving";
    // xdotool types into the window that has the focus, so the question box needs it before Return
    // is sent.
    xdo({QStringLiteral("windowfocus"), QStringLiteral("--sync"), question});
    xdo({QStringLiteral("key"), QStringLiteral("Return")});  // Yes is the default
    ASSERT_TRUE(program.waitForFinished(30000));
    // A crash is told apart from a regular end here, before the exit code is compared.
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
}
