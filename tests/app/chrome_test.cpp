// The window's chrome: the title bar's look and mouse rules, drag, minimise,
// maximise, tool-tips, and the exit command with its question.

#include "widgets/controls.h"
#include "widgets/focussink.h"
#include "widgets/speedbutton.h"
#include "fixtures.h"

#include <QApplication>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMessageBox>
#include <QScreen>
#include <QStyle>
#include <QTest>
#include <QTimer>
#include <QToolTip>
#include <QWindow>
#include <functional>
#include <gtest/gtest.h>

using namespace lirana;
using namespace lirana::test;

namespace {

QWidget *focused() { return QApplication::focusWidget(); }

// Dialogs that also run a check of the test's while the question is open.
class QuestionProbe : public FakeDialogs {
public:
    std::function<void()> whileAsked;
    bool question(QWidget *parent, const QString &text, const QString &caption) override
    {
        // The answer is fixed before whileAsked runs, so the check can look at the program in
        // mid-question but cannot change the outcome.
        const bool yes = FakeDialogs::question(parent, text, caption);
        if (whileAsked)
            whileAsked();
        return yes;
    }
};

class Chrome : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Set before restart(), so that the form started there already asks through the probe.
        f.dialogs = probe;
        f.restart();
        ASSERT_TRUE(QTest::qWaitForWindowActive(f.form.get(), kWindowWaitMs));
    }
    QWindow *window() { return f.form->windowHandle(); }
    // Presses on the title bar through the window, so the control under the
    // pointer takes it as it would a real press.
    void clickBar(int x, int y = 5) { QTest::mouseClick(window(), Qt::LeftButton, {}, QPoint(x, y)); }

    FormFixture f;
    std::shared_ptr<QuestionProbe> probe = std::make_shared<QuestionProbe>();
};

// Runs xdotool with the pointer commands given; waits for it.
void pointer(const QStringList &args)
{
    QProcess p;
    p.start(QStringLiteral("xdotool"), args);
    // The tool's end does not mean that Qt has handled the events: they arrive through the event
    // loop, so callers go on to wait for a visible effect.
    p.waitForFinished(20000);
}

} // namespace

// The three buttons are 23 wide and start at 803, 821 and 838, so neighbours share pixels.
// Minimise wins 821 to 825 and close wins 838 to 843, which leaves maximise only 826 to 837.
TEST_F(Chrome, WindowButtonsOverlapAsStacked)
{
    TForm1 &w = *f.form;
    QString last;
    // The real handlers are replaced, so the sweep over every pixel neither minimises nor closes
    // the window.
    for (SpeedButton *b : {w.SpeedButton8, w.SpeedButton12, w.SpeedButton4})
        b->OnClick = [&last, b] { last = b->caption(); };
    struct Span {
        int from, to;
        const char *caption;
    };
    const Span spans[] = {{803, 825, "_"}, {826, 837, "\u25A1\t"}, {838, 859, "X"}};
    for (const Span &s : spans)
        for (int x = s.from; x <= s.to; ++x) {
            // Without this, a click that reaches no button would pass on the caption left by the
            // one before.
            last.clear();
            clickBar(x);
            EXPECT_EQ(last, QString::fromUtf8(s.caption)) << "x " << x;
        }
}

TEST_F(Chrome, ClickOnTheOverlapMinimises)
{
    // 823 lies on both the minimise button (803 to 825) and the maximise button (821 to 843). The
    // real handlers are in place here, so the window itself must react.
    clickBar(823);
    EXPECT_SOON(f.form->isMinimized());
    EXPECT_EQ(f.dialogs->count(QStringLiteral("question")), 0);
}

TEST_F(Chrome, TitleBarLook)
{
    TForm1 &w = *f.form;
    EXPECT_EQ(w.Panel1->geometry(), QRect(0, 0, 860, 17));
    // QFontInfo names the font really in use, so a substitute for a missing Tahoma fails here,
    // where the requested family would still match.
    EXPECT_EQ(QFontInfo(w.font()).family(), QStringLiteral("Tahoma"));
    EXPECT_EQ(w.font().pixelSize(), 11);
    EXPECT_EQ(QFontInfo(w.Label1->font()).family(), QStringLiteral("Tahoma"));
    EXPECT_TRUE(w.Label1->font().bold());
    // The region is in the button's own coordinates: the button starts at -17 in the bar, so its
    // rows 17 to 33 are the bar's rows 0 to 16.
    EXPECT_EQ(w.Label1->pos(), QPoint(1, 0));
    // Everything on the bar is cut at its 17 pixels: of the 49-pixel-high Next
    // button, which starts 17 above the bar, only the rows within it show.
    EXPECT_EQ(w.SpeedButton1->visibleRegion().boundingRect(), QRect(0, 17, 21, 17));
    struct Tip {
        SpeedButton *button;
        const char *tip;
        bool hand;
    };
    const Tip tips[] = {
        {w.SpeedButton2, "Anterior (Tecla A)", false},
        {w.SpeedButton1, "Siguiente (Tecla S)", false},
        {w.SpeedButton3, "Exit, salir. (Tecla E)", false},
        {w.SpeedButton12, "Maximizar", true},
        {w.SpeedButton4, "Cerrar", true},
        {w.SpeedButton5, "Detener (Tecla D)", false},
        {w.SpeedButton8, "Minimizar", true},
        {w.SpeedButton25, "Tablero de control (Tecla T)", false},
    };
    for (const Tip &t : tips) {
        EXPECT_EQ(t.button->toolTip(), QString::fromUtf8(t.tip));
        EXPECT_EQ(t.button->cursor().shape(), t.hand ? Qt::PointingHandCursor : Qt::ArrowCursor)
            << t.tip;
        // A button can have the right tip and cursor and still be cut off wholly by the bar; an
        // empty region would show that.
        EXPECT_FALSE(t.button->visibleRegion().isEmpty()) << t.tip;
    }
}

TEST_F(Chrome, ChildrenAreStackedBottomToTop)
{
    TForm1 &w = *f.form;
    const QList<QWidget *> order = {w.Panel1, w.Button1, w.WindowsMediaPlayer1->widget(), w.Panel2,
                                    w.Panel4, w.Panel17, w.Memo1, w.Panel5};
    // Qt keeps a widget's children in stacking order, the topmost last, so the filtered list can
    // be compared directly. Children not named in order are passed over: only the relative order
    // counts.
    QList<QWidget *> stacked;
    for (QObject *o : w.children())
        if (order.contains(o))
            stacked << static_cast<QWidget *>(o);
    EXPECT_EQ(stacked, order);
    EXPECT_EQ(w.childAt(200, 200), w.Image1) << "the cover screen over the player and the sink";
    // The version box is 68 by 54 at (792, 546), so it reaches (859, 599) and holds this point.
    EXPECT_EQ(w.childAt(850, 590), w.Panel17) << "the version box over the cover";
}

TEST_F(Chrome, ToolTipShowsAtOnceOnAquaAndHidesByItself)
{
    if (!haveRealDisplay())
        GTEST_FAIL() << "needs an X display; run through scripts/test";
    EXPECT_EQ(QApplication::style()->styleHint(QStyle::SH_ToolTip_WakeUpDelay), 0);
    EXPECT_EQ(QToolTip::palette().color(QPalette::ToolTipBase), QColor(0, 255, 255));
    // Row 24 of the button is row 7 of the bar, since the button starts 17 above it; a row below
    // 17 would be cut off and take no hover.
    const QPoint over = f.form->SpeedButton1->mapToGlobal(QPoint(10, 24));
    pointer({QStringLiteral("mousemove"), QString::number(over.x()), QString::number(over.y())});
    EXPECT_SOON(QToolTip::isVisible());
    EXPECT_EQ(QToolTip::text(), QStringLiteral("Siguiente (Tecla S)"));
    // The pointer stays where it is, so the tip has to go by its own timeout.
    EXPECT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }, 20000));
    // The pointer is shared by the whole display: left over the button, it could bring up the tip
    // again in a later test.
    pointer({QStringLiteral("mousemove"), QStringLiteral("0"), QStringLiteral("0")});
}

TEST_F(Chrome, DragOnTheBareBarMovesTheWindowAndOnTheLabelDoesNot)
{
    if (!haveRealDisplay())
        GTEST_FAIL() << "needs an X display; run through scripts/test";
    TForm1 &w = *f.form;
    const QPoint start = w.pos();
    // Leaves the button held, so that the window's place can be checked in mid-drag; each call
    // needs a release() after it.
    const auto drag = [](QPoint from, QPoint by) {
        pointer({QStringLiteral("mousemove"), QString::number(from.x()), QString::number(from.y()),
                 QStringLiteral("mousedown"), QStringLiteral("1")});
        // The move waits until Qt has seen the press, so that it counts as a drag from the
        // starting point.
        ASSERT_SOON(QGuiApplication::mouseButtons() & Qt::LeftButton);
        const QPoint to = from + by;
        pointer({QStringLiteral("mousemove"), QString::number(to.x()), QString::number(to.y())});
    };
    const auto release = [] {
        pointer({QStringLiteral("mouseup"), QStringLiteral("1")});
        EXPECT_SOON(QGuiApplication::mouseButtons() == Qt::NoButton);
    };
    // The label goes first, and its offset differs from the second drag's. Had it moved the window
    // by (60, 40), the next drag would end at start + (-10, 85) and miss the expected place.
    drag(w.Label1->mapToGlobal(w.Label1->rect().center()), QPoint(60, 40));
    release();
    const QPoint by(-70, 45);
    drag(w.mapToGlobal(QPoint(500, 8)), by);
    EXPECT_SOON(w.pos() == start + by);
    release();
    EXPECT_EQ(w.pos(), start + by) << "the label's drag moved nothing";
    pointer({QStringLiteral("mousemove"), QStringLiteral("0"), QStringLiteral("0")});
}

TEST_F(Chrome, MaximiseStretchesTheWindowAndKeepsTheEdges)
{
    TForm1 &w = *f.form;
    const QRect work = w.screen()->availableGeometry();
    // 830 is in the part of the maximise button that neither neighbour covers, 826 to 837.
    clickBar(830);
    EXPECT_SOON(w.geometry() == work);
    const int width = work.width(), height = work.height();
    EXPECT_EQ(w.Panel1->geometry(), QRect(0, 0, width, 17));
    EXPECT_EQ(w.WindowsMediaPlayer1->widget()->geometry(), QRect(0, 17, width, height - 17));
    EXPECT_EQ(w.Panel2->geometry(), QRect(0, 17, width, height - 17));
    // The window buttons keep their distance from the right edge: in a work area 1920 wide, this
    // one starts at 1920 - 860 + 803 = 1863.
    EXPECT_EQ(w.SpeedButton8->geometry(), QRect(width - 860 + 803, -14, 23, 26));
    EXPECT_EQ(w.SpeedButton12->geometry(), QRect(width - 860 + 821, -10, 23, 26));
    EXPECT_EQ(w.SpeedButton4->geometry(), QRect(width - 860 + 838, -5, 23, 23));
    EXPECT_EQ(w.SpeedButton1->geometry(), QRect(87, -17, 21, 49)) << "letter buttons stay left";
    // The version box's centre keeps its fraction of the window.
    const QPointF centre = QRectF(w.Panel17->geometry()).center();
    // QRectF keeps the true centre, 792 + 34 = 826 of 860; QRect's whole-number centre would give
    // 825. The tolerance is one pixel of the stretched window, as the box can only stand on whole
    // pixels.
    EXPECT_NEAR(centre.x() / width, (792 + 34) / 860.0, 1.0 / width);
    EXPECT_NEAR(centre.y() / height, (546 + 27) / 600.0, 1.0 / height);
    EXPECT_EQ(w.Panel17->size(), QSize(68, 54));
    // Minimise covers the button's first 5 pixels and close begins 17 in, so 8 hits the button
    // itself at any width.
    clickBar(w.SpeedButton12->x() + 8);
    // Nothing is expected to change, so there is no condition to wait for, only a fixed time in
    // which a wrong change would show.
    QTest::qWait(1500);  // longer than the window system is given
    EXPECT_EQ(w.geometry(), work) << "again changes nothing";
    EXPECT_TRUE(w.isMaximized());
}

TEST_F(Chrome, ExitStopsThePlayerThenAsksAndNoLeavesTheVideoStopped)
{
    TForm1 &w = *f.form;
    int next = 0;
    // Counts the Next command instead of running it, for the check after the loop that keys still
    // work.
    w.SpeedButton1->OnClick = [&] { ++next; };
    struct Way {
        const char *what;
        QWidget *focus;
        std::function<void()> run;
    };
    const Way ways[] = {
        {"e on the focus sink", w.Button1, [&] { QTest::keyClick(window(), 'e'); }},
        {"Alt+e in a path box", w.Edit22, [&] { QTest::keyClick(window(), Qt::Key_E, Qt::AltModifier); }},
        {"a click on X", w.Button1, [&] { clickBar(850); }},
    };
    w.Panel5->show();
    for (const Way &way : ways) {
        way.focus->setFocus();
        ASSERT_SOON(focused() == way.focus);
        // Both records start empty for each way, so the single question and the single stop below
        // belong to this way alone.
        f.player->calls.clear();
        f.dialogs->shown.clear();
        QStringList callsWhenAsked;
        // Copies the player's calls at the moment of asking. The copy proves that stop came before
        // the question; the full list, checked afterwards, proves that nothing followed the No.
        probe->whileAsked = [&] { callsWhenAsked = f.player->calls; };
        way.run();
        ASSERT_EQ(f.dialogs->shown.size(), 1) << way.what;
        EXPECT_EQ(f.dialogs->shown[0].kind, QStringLiteral("question"));
        EXPECT_EQ(f.dialogs->shown[0].text, QStringLiteral("¿Desea salir del juego?"));
        EXPECT_EQ(f.dialogs->shown[0].caption, QStringLiteral("Advertencia"));
        EXPECT_EQ(callsWhenAsked, QStringList{QStringLiteral("stop")}) << way.what;
        EXPECT_EQ(f.player->calls, QStringList{QStringLiteral("stop")}) << "not resumed: " << way.what;
        EXPECT_TRUE(w.isVisible());
        EXPECT_EQ(focused(), way.focus) << way.what;
    }
    w.Panel5->hide();
    w.Button1->setFocus();
    QTest::keyClick(window(), 's');
    EXPECT_EQ(next, 1);
}

TEST_F(Chrome, YesClosesTheWindow)
{
    // Queued before the key, because the question is asked and answered while keyClick is still
    // running.
    f.dialogs->answers << true;
    QTest::keyClick(window(), 'e');
    EXPECT_EQ(f.dialogs->count(QStringLiteral("question")), 1);
    EXPECT_SOON(!f.form->isVisible());
}

TEST_F(Chrome, NoCommandRunsWhileTheQuestionIsOpen)
{
    TForm1 &w = *f.form;
    int next = 0;
    w.SpeedButton1->OnClick = [&] { ++next; };
    bool checked = false;
    // The fake question opens no window and so blocks nothing; a real modal box is opened inside
    // it to put Qt's own blocking to the test.
    probe->whileAsked = [&] {
        QMessageBox box(QMessageBox::Question, QStringLiteral("Advertencia"),
                        QStringLiteral("¿Desea salir del juego?"), QMessageBox::Yes | QMessageBox::No, &w);
        // Queued before exec() blocks, so it runs in the box's own event loop.
        QTimer::singleShot(0, &box, [&] {
            if (QTest::qWaitForWindowActive(&box, kWindowWaitMs)) {
                QTest::keyClick(window(), 's');         // as the window system would
                QTest::keyClick(w.Button1, 's');        // straight to the control
                QTest::keyClick(window(), Qt::Key_Return);
                // Set only after the keys were sent: if the box never became active, next would be
                // 0 without having proved anything.
                checked = true;
            }
            // Outside the if, so that exec() returns even when the box never became active.
            box.done(QMessageBox::No);
        });
        box.exec();
    };
    QTest::keyClick(window(), 'e');
    EXPECT_TRUE(checked) << "the box did not come up";
    EXPECT_EQ(next, 0);
    // The last key needs the focus back on the sink. That it then counts 1 shows that the earlier
    // keys were held back by the box, not lost for some other reason.
    EXPECT_SOON(focused() == w.Button1);
    QTest::keyClick(window(), 's');
    EXPECT_EQ(next, 1);
}

TEST_F(Chrome, FailingStopIsReportedAndNothingIsAsked)
{
    // Exit stops the player before it asks, so a failing stop ends the command there: one error is
    // reported, no question follows and the window stays.
    f.player->failing << QStringLiteral("stop");
    QTest::keyClick(window(), 'e');
    EXPECT_EQ(f.dialogs->errors(), QStringList{QStringLiteral("fallo del reproductor: stop.")});
    EXPECT_EQ(f.dialogs->count(QStringLiteral("question")), 0);
    EXPECT_TRUE(f.form->isVisible());
}

TEST_F(Chrome, CloseRequestOfTheWindowSystemClosesWithoutAsking)
{
    // Closes through the QWindow, not through the e key or the X button, so neither the stop nor
    // the question belongs to this path.
    ASSERT_TRUE(window()->close());
    EXPECT_SOON(!f.form->isVisible());
    EXPECT_EQ(f.dialogs->count(QStringLiteral("question")), 0);
    EXPECT_FALSE(f.player->calls.contains(QStringLiteral("stop")));
}

TEST_F(Chrome, FocusSinkClickRunsNext)
{
    int next = 0;
    f.form->SpeedButton1->OnClick = [&] { ++next; };
    // The sink is clicked directly, without mouse or key, and must end in the Next button's own
    // handler.
    f.form->Button1->click();
    EXPECT_EQ(next, 1);
}

// Only the bare title bar (and the window background) is a drag handle: a
// press on anything lying over the window, with either button, moves nothing.
TEST_F(Chrome, PressesOnTheCoverTheVersionBoxAndTheVideoMoveNothing)
{
    if (!haveRealDisplay())
        GTEST_FAIL() << "needs an X display; run through scripts/test";
    TForm1 &w = *f.form;
    const QPoint start = w.pos();
    const auto pressAndDrag = [&](const char *what, QPoint at, const char *button) {
        const QPoint from = w.mapToGlobal(at);
        const QPoint to = from + QPoint(60, 40);
        pointer({QStringLiteral("mousemove"), QString::number(from.x()), QString::number(from.y()),
                 QStringLiteral("mousedown"), QString::fromLatin1(button)});
        // Any button will do, as the right one is tried too; waiting here makes sure that the
        // press was seen before the pointer moves off.
        ASSERT_SOON(QGuiApplication::mouseButtons() != Qt::NoButton) << what;
        pointer({QStringLiteral("mousemove"), QString::number(to.x()), QString::number(to.y()),
                 QStringLiteral("mouseup"), QString::fromLatin1(button)});
        EXPECT_SOON(QGuiApplication::mouseButtons() == Qt::NoButton) << what;
        EXPECT_EQ(w.pos(), start) << what;
        // A right press can leave a menu open, which would swallow the next press.
        if (QWidget *menu = QApplication::activePopupWidget())
            menu->close();
    };
    // The same point serves for the cover and the video, so what lies under it is checked before
    // each pair of presses.
    ASSERT_EQ(w.childAt(400, 300), w.Image1);
    pressAndDrag("left press on the cover", {400, 300}, "1");
    pressAndDrag("right press on the cover", {400, 300}, "3");
    pressAndDrag("left press on the version box", w.Panel17->geometry().center(), "1");
    // The cover is stacked over the player; with it hidden, the point belongs to the video.
    w.Panel2->hide();
    w.Panel17->hide();
    ASSERT_EQ(w.childAt(400, 300), w.WindowsMediaPlayer1->widget());
    pressAndDrag("left press on the video", {400, 300}, "1");
    pressAndDrag("right press on the video", {400, 300}, "3");
    pointer({QStringLiteral("mousemove"), QStringLiteral("0"), QStringLiteral("0")});
}

TEST_F(Chrome, TheVideoKeepsItsOwnMenuActingOnThePlayer)
{
    TForm1 &w = *f.form;
    w.Panel2->hide();
    QWidget *video = w.WindowsMediaPlayer1->widget();
    const struct {
        const char *text;
        const char *call;
    } items[] = {{"Reproducir", "play"}, {"Pausa", "pause"}, {"Detener", "stop"}};
    for (const auto &item : items) {
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(300, 200),
                                video->mapToGlobal(QPoint(300, 200)));
        // Sent straight to the video widget, so this test needs neither a real pointer nor an X
        // display.
        QApplication::sendEvent(video, &event);
        QMenu *menu = nullptr;
        // The single "=" is meant: each try stores the popup found so far, and the wait ends once
        // it is a menu.
        ASSERT_SOON(menu = qobject_cast<QMenu *>(QApplication::activePopupWidget()));
        QStringList texts;
        for (QAction *a : menu->actions())
            texts << a->text();
        EXPECT_EQ(texts, QStringList({"Reproducir", "Pausa", "Detener"}));
        // Cleared with the menu already open, so that only the call made by the chosen entry is
        // compared.
        f.player->calls.clear();
        for (QAction *a : menu->actions())
            if (a->text() == QString::fromUtf8(item.text))
                a->trigger();
        // Closed after each entry, so that the next round finds its own menu and not this one.
        menu->close();
        EXPECT_EQ(f.player->calls, QStringList{QString::fromLatin1(item.call)}) << item.text;
    }
    EXPECT_TRUE(f.dialogs->errors().isEmpty());
}
