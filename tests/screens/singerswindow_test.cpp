// The list of screens, the singers' window on the chosen one with what the
// room sees, and screens unplugged and plugged back, on the window built on
// fakes.

#include "playback/backgroundmusic.h"
#include "widgets/focussink.h"
#include "playback/soundpart.h"
#include "requests/nextsingerline.h"
#include "requests/phonespart.h"
#include "screens/stagepart.h"
#include "requests/phonesscreen.h"
#include "screens/consolepicture.h"
#include "screens/singerswindow.h"

#include "fixtures.h"
#include "twoscreens.h"

#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace lirana::test;

namespace {

// Drives the main window on two real monitors and reads back where its widgets are. A pick in the
// list writes the setting and opens the singers' window; the room's widgets move into it and the
// console's picture takes the video's place. Picking "Ninguna", unplugging the television or
// moving the host's window onto it brings them home. Places takes a snapshot before the move, and
// comparing it with a later one proves that nothing was left changed. Most tests need the
// television connected at their start, which SetUp checks.
const QString kSetting = QStringLiteral("Config/Pantalla.txt");

QStringList listTexts(const TForm1 &form)
{
    QStringList texts;
    for (int i = 0; i < form.stage->ComboBoxPantalla->count(); ++i)
        texts << form.stage->ComboBoxPantalla->itemText(i);
    return texts;
}

// As the host picks a line of the list.
void choose(TForm1 &form, const QString &text)
{
    const int index = form.stage->ComboBoxPantalla->findText(text);
    ASSERT_GE(index, 0) << text.toStdString();
    form.stage->ComboBoxPantalla->setCurrentIndex(index);
    // Qt emits activated only for a pick made by the user, so setting the index is not enough and
    // the signal is sent by hand. The index goes first, so that the list already shows the new row
    // when the signal is handled.
    emit form.stage->ComboBoxPantalla->activated(index);
}

// Looked up by its whole text, size included. With the television in another mode the row reads
// differently and this entry is not found.
const QString kTelevisionEntry = QStringLiteral("DUMMY1 — 1920 × 1080");

// The television chosen, and its window up.
void chooseTelevision(TForm1 &form)
{
    // A fatal failure inside choose only leaves choose, so the window is checked here again. For
    // the same reason the tests call this function within ASSERT_NO_FATAL_FAILURE.
    choose(form, kTelevisionEntry);
    ASSERT_NE(form.stage->FormCantantes, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.stage->FormCantantes, kWindowWaitMs));
}

// The order matters twice. It is the stacking order from bottom to top, which a test compares with
// the children of the singers' window, and it numbers the entries of Places: 3 is Panel4 and 4 is
// PanelCanta. A widget put in before those shifts both indexes.
QList<QWidget *> roomWidgets(const TForm1 &form)
{
    return {form.WindowsMediaPlayer1->widget(), form.Panel2, form.phones->PanelPedidos, form.Panel4, form.phones->PanelCanta,
            form.phones->siguiente->PanelSiguiente, form.sound->PanelTono,
            form.findChild<lirana::BackgroundMusic *>()->PanelMusica};
}

// Where every widget that travels is, and how the window stacks its own.
struct Places {
    // The geometry is relative to the parent, so the two only mean something together. hidden is
    // the widget's own flag from isHidden, which does not change when a parent is hidden, as
    // isVisible would.
    struct Place {
        QWidget *parent;
        QRect geometry;
        bool hidden;
        bool operator==(const Place &o) const
        {
            return parent == o.parent && geometry == o.geometry && hidden == o.hidden;
        }
    };
    QList<Place> places;
    QList<QWidget *> stacking;

    explicit Places(const TForm1 &form)
    {
        // Button4 is not one of the room's widgets, as it stays with the host, but it must be
        // found unchanged too. It is added last so that the indexes of roomWidgets still hold.
        const QList<QWidget *> travelling = roomWidgets(form) << form.Button4;
        for (QWidget *w : travelling)
            places.append({w->parentWidget(), w->geometry(), w->isHidden()});
        // Qt keeps child widgets in stacking order, the topmost last, so the list of children
        // serves as the stacking. Windows are skipped: the singers' window is also a child of the
        // form, but it is not stacked among its widgets.
        for (QObject *o : form.children())
            if (auto *w = qobject_cast<QWidget *>(o); w && !w->isWindow())
                stacking << w;
    }
    // Compares widget pointers, so it holds only if the very same widgets came back and not new
    // ones like them.
    bool operator==(const Places &o) const { return places == o.places && stacking == o.stacking; }
};

class SingersWindowTest : public ::testing::Test {
protected:
    // Failing here keeps the body from running, so no test goes on to look for a television that
    // is not there.
    void SetUp() override
    {
        if (!twoScreens())
            GTEST_FAIL() << "needs the two monitors of tests/support/own-xorg.sh (ctest runs it)";
    }
    TelevisionBack back;
};

TEST_F(SingersWindowTest, TheListNamesNoneAndEveryScreenAndNothingElseChanges)
{
    FormFixture f;
    EXPECT_EQ(listTexts(*f.form), (QStringList{QStringLiteral("Ninguna"), QStringLiteral("DUMMY0 — 1024 × 768"),
                                               kTelevisionEntry}));
    EXPECT_EQ(f.form->stage->ComboBoxPantalla->currentIndex(), 0);
    EXPECT_EQ(f.form->stage->LabelPantalla->text(), QStringLiteral("Pantalla de cantantes"));
    // Nothing chosen: one window, nothing written.
    EXPECT_EQ(f.form->stage->FormCantantes, nullptr);
    EXPECT_FALSE(f.form->stage->PanelConsola->isVisible());
    EXPECT_EQ(f.form->WindowsMediaPlayer1->widget()->window(), f.form.get());
    // Starting without a setting must not create one; the file first appears when the host picks a
    // row.
    EXPECT_FALSE(QFile::exists(f.folder.file(kSetting)));
    // The row lies inside the panel, and the panel inside the window.
    f.form->SpeedButton25->click();
    EXPECT_TRUE(f.form->Panel5->rect().contains(placeIn(f.form->stage->ComboBoxPantalla, f.form->Panel5)));
    EXPECT_TRUE(f.form->rect().contains(f.form->Panel5->geometry()));
    EXPECT_TRUE(f.form->stage->ComboBoxPantalla->isVisible());
}

TEST_F(SingersWindowTest, TheListFollowsScreensPluggedAndUnpluggedWhileOpen)
{
    FormFixture f;
    f.form->SpeedButton25->click();
    ASSERT_TRUE(unplugTelevision());
    // With nothing chosen, the unplugged screen leaves the list altogether. Had it been the
    // choice, it would stay as a row marked "sin conectar".
    EXPECT_SOON(listTexts(*f.form) == (QStringList{QStringLiteral("Ninguna"), QStringLiteral("DUMMY0 — 1024 × 768")}));
    ASSERT_TRUE(plugTelevision());
    EXPECT_SOON(listTexts(*f.form).size() == 3);
    EXPECT_TRUE(f.dialogs->shown.isEmpty());
}

TEST_F(SingersWindowTest, ChoosingTheTelevisionSavesItAndCoversItWithTheRoom)
{
    FormFixture f;
    // Taken before the choice: afterwards the widgets' geometry is relative to the singers' window
    // and no longer tells where home is.
    const Places home(*f.form);
    const QRect videoArea = f.form->WindowsMediaPlayer1->widget()->geometry();
    const QRect indicator = f.form->sound->PanelTono->geometry();
    choose(*f.form, kTelevisionEntry);
    // Only the system's name of the screen is saved, without its size or a line end, so the choice
    // still holds when the mode changes.
    EXPECT_EQ(fileBytes(f.folder.file(kSetting)), QByteArray("DUMMY1"));
    ASSERT_NE(f.form->stage->FormCantantes, nullptr);
    lirana::SingersWindow *stage = f.form->stage->FormCantantes;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(stage, kWindowWaitMs));

    // Borderless, exactly on the television, no pointer, never the keyboard.
    EXPECT_EQ(stage->geometry(), kTelevisionGeometry);
    EXPECT_EQ(stage->screen()->name(), kTelevision);
    EXPECT_TRUE(stage->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(stage->windowFlags() & Qt::WindowDoesNotAcceptFocus);
    EXPECT_EQ(stage->cursor().shape(), Qt::BlankCursor);
    EXPECT_EQ(stage->parentWidget(), f.form.get()) << "it goes with the main window";

    // The room's widgets, in their stacking order, laid out for the screen.
    QList<QWidget *> children;
    for (QObject *o : stage->children())
        if (auto *w = qobject_cast<QWidget *>(o))
            children << w;
    // The children are read in stacking order, so this fails on a missing widget, on an extra one
    // and on two that have changed places.
    EXPECT_EQ(children, roomWidgets(*f.form));
    const QRect whole(QPoint(), kTelevisionGeometry.size());
    EXPECT_EQ(f.form->WindowsMediaPlayer1->widget()->geometry(), whole);
    EXPECT_EQ(f.form->Panel2->geometry(), whole);
    EXPECT_EQ(f.form->phones->PanelPedidos->geometry(), whole);
    // Panel4 keeps its distance from the corner of the video. The video starts at 0,0 on the
    // television, so what remains is the old position less the video's own.
    EXPECT_EQ(f.form->Panel4->pos(), home.places[3].geometry.topLeft() - videoArea.topLeft());
    // The banner spans the width at the bottom and still has its height from home. It has not been
    // shown on this screen yet; the test of sizes below shows it first and then expects it larger.
    EXPECT_EQ(f.form->phones->PanelCanta->geometry(),
              QRect(0, whole.height() - home.places[4].geometry.height(), whole.width(),
                    home.places[4].geometry.height()));
    // The indicator is held by its right edge: the gap between it and the video's right side is
    // the same on both screens.
    EXPECT_EQ(whole.right() - f.form->sound->PanelTono->geometry().right(), videoArea.right() - indicator.right());
    EXPECT_EQ(f.form->sound->PanelTono->y(), indicator.y() - videoArea.y());
    // The cover shows there, its button stays with the host.
    EXPECT_TRUE(f.form->Panel2->isVisible());
    EXPECT_EQ(f.form->Button4->window(), f.form.get());
    EXPECT_TRUE(f.form->Button4->isVisible());
    // The console's picture in the video's place on the host's window.
    EXPECT_TRUE(f.form->stage->PanelConsola->isVisible());
    EXPECT_EQ(f.form->stage->PanelConsola->geometry(), videoArea);
    // The host's window keeps the keyboard.
    EXPECT_SOON(QApplication::activeWindow() == f.form.get());
    EXPECT_EQ(QApplication::focusWidget(), f.form->Button1);

    choose(*f.form, QStringLiteral("Ninguna"));
    // "Ninguna" empties the file instead of removing it. Existence is checked apart, as empty
    // contents alone would not tell the two cases from each other.
    EXPECT_TRUE(QFile::exists(f.folder.file(kSetting)));
    EXPECT_EQ(fileBytes(f.folder.file(kSetting)), QByteArray());
    EXPECT_EQ(f.form->stage->FormCantantes, nullptr);
    EXPECT_FALSE(f.form->stage->PanelConsola->isVisible());
    EXPECT_TRUE(Places(*f.form) == home) << "every widget back where it was, stacked as it was";
    EXPECT_TRUE(f.form->Panel2->isVisible());
    EXPECT_TRUE(f.dialogs->shown.isEmpty());
}

TEST_F(SingersWindowTest, BackHomeAfterTheWindowChangedSizeEveryWidgetIsWhereItWouldBe)
{
    FormFixture f;
    const Places before(*f.form);
    const QRect original = f.form->geometry();
    ASSERT_NO_FATAL_FAILURE(chooseTelevision(*f.form));
    // The cover is lifted and the title banner shown meanwhile.
    f.form->Panel2->hide();
    f.form->Panel4->show();
    // The size changes while the room's widgets are away, so they cannot follow it as children of
    // the form. On the way home they must be laid out for the new size and not put back at the
    // remembered places.
    f.form->resize(1000, 700);
    choose(*f.form, QStringLiteral("Ninguna"));
    ASSERT_EQ(f.form->stage->FormCantantes, nullptr);
    // The video begins at 17 and fills the rest: 700 - 17 = 683.
    EXPECT_EQ(f.form->WindowsMediaPlayer1->widget()->geometry(), QRect(0, 17, 1000, 683));
    EXPECT_EQ(f.form->Panel2->geometry(), QRect(0, 17, 1000, 683));
    // QRect counts the last row inside the rectangle, so a banner touching the bottom of a window
    // 700 high ends at 699.
    EXPECT_EQ(f.form->phones->PanelCanta->geometry().bottom(), 699);
    // Held to the right edge, the indicator moves by as much as the window has widened, 140
    // pixels, while Panel4 on the next line does not move at all.
    EXPECT_EQ(f.form->sound->PanelTono->x(), before.places[roomWidgets(*f.form).indexOf(f.form->sound->PanelTono)].geometry.x() + 140);
    EXPECT_EQ(f.form->Panel4->geometry(), before.places[3].geometry);
    EXPECT_TRUE(f.form->Panel2->isHidden());
    EXPECT_TRUE(f.form->Panel4->isVisible());
    EXPECT_FALSE(f.form->Button4->isVisible()) << "with its cover";
    // And back to the first size: exactly as at the start, bar what was shown or hidden.
    f.form->Panel2->show();
    f.form->Panel4->hide();
    f.form->setGeometry(original);
    EXPECT_TRUE(Places(*f.form) == before);
}

TEST_F(SingersWindowTest, TheRoomsBannerAndNoticeTakeTheSizeOfTheScreenTheyAreOn)
{
    FormFixture f;
    lirana::PhonesPart &phones = *f.form->phones;
    lirana::SoundPart &sound = *f.form->sound;
    // Called again after each change of screen, so that both are measured as they come out when
    // shown on the screen they are on.
    const auto showBoth = [&] {
        phones.showSinger(QStringLiteral("Ana"), QStringLiteral("Cielito Lindo"));
        sound.showNotice(QStringLiteral("Volumen 80%"), 2000);
    };
    // In the host's window, as they always were.
    showBoth();
    const int bannerPixels = phones.PanelCanta->font().pixelSize();
    const int noticePixels = sound.PanelTono->font().pixelSize();
    const QRect banner = phones.PanelCanta->geometry();
    const QRect notice = sound.PanelTono->geometry();
    EXPECT_EQ(banner, QRect(0, f.form->height() - 44, f.form->width(), 44));
    EXPECT_EQ(notice.height(), 38);
    EXPECT_EQ(bannerPixels, noticePixels);

    // On the television, 1080 pixels high: 1.8 times as large.
    ASSERT_NO_FATAL_FAILURE(chooseTelevision(*f.form));
    showBoth();
    const QSize tv = kTelevisionGeometry.size();
    EXPECT_EQ(phones.PanelCanta->font().pixelSize(), qRound(bannerPixels * 1.8));
    // 44 x 1.8 = 79.2, rounded to 79, so the banner takes the rows from 1001 to 1079. The notice
    // below is 38 x 1.8 = 68.4, rounded to 68.
    EXPECT_EQ(phones.PanelCanta->geometry(), QRect(0, tv.height() - qRound(44 * 1.8), tv.width(), qRound(44 * 1.8)));
    EXPECT_EQ(sound.PanelTono->font().pixelSize(), qRound(noticePixels * 1.8));
    EXPECT_EQ(sound.PanelTono->height(), qRound(38 * 1.8));
    // The gap to the right edge is the same number of pixels on both screens; it does not grow
    // with the text. The 1 is there because right() is the last column inside.
    EXPECT_EQ(tv.width() - 1 - sound.PanelTono->geometry().right(), f.form->width() - 1 - notice.right())
        << "at the same right edge";
    // The larger text must still fit: a notice that kept its old width would cut it off.
    EXPECT_GE(sound.PanelTono->width(), QFontMetrics(sound.PanelTono->font()).horizontalAdvance("Volumen 80%"));

    // Home again: the host's sizes.
    choose(*f.form, QStringLiteral("Ninguna"));
    showBoth();
    EXPECT_EQ(phones.PanelCanta->font().pixelSize(), bannerPixels);
    EXPECT_EQ(phones.PanelCanta->geometry(), banner);
    EXPECT_EQ(sound.PanelTono->font().pixelSize(), noticePixels);
    EXPECT_EQ(sound.PanelTono->geometry(), notice);
}

TEST_F(SingersWindowTest, AKeyThatReachesTheSingersWindowActsOnTheConsole)
{
    FormFixture f;
    ASSERT_NO_FATAL_FAILURE(chooseTelevision(*f.form));
    // The key is sent to the widget itself, as the window takes no focus and would not get it from
    // the keyboard in the usual way.
    QTest::keyClick(f.form->stage->FormCantantes, Qt::Key_T, Qt::NoModifier);
    EXPECT_TRUE(f.form->Panel5->isVisible()) << "t: the control panel, on the console";
    EXPECT_EQ(f.form->Panel5->window(), f.form.get());
    EXPECT_EQ(QApplication::activeWindow(), f.form.get());
    EXPECT_EQ(QApplication::focusWidget(), f.form->Button1);
}

TEST_F(SingersWindowTest, TheConsolesOwnScreenGivesOneWindow)
{
    FormFixture f;
    ASSERT_EQ(f.form->screen()->name(), kLaptop);
    choose(*f.form, QStringLiteral("DUMMY0 — 1024 × 768"));
    // The choice is saved even though it opens no window. The setting holds what the host picked,
    // not what could be done with it.
    EXPECT_EQ(fileBytes(f.folder.file(kSetting)), QByteArray("DUMMY0"));
    EXPECT_EQ(f.form->stage->FormCantantes, nullptr);
    EXPECT_EQ(f.form->WindowsMediaPlayer1->widget()->window(), f.form.get());
}

TEST_F(SingersWindowTest, TheSavedScreenIsAppliedAtStart)
{
    FormFixture f(true, false);
    // Written before restart, because the form reads the setting as it starts. The line end shows
    // that a file ending in one still names the screen.
    touch(f.folder.file(kSetting), "DUMMY1\r\n");
    f.restart();
    ASSERT_NE(f.form->stage->FormCantantes, nullptr);
    EXPECT_EQ(f.form->stage->FormCantantes->geometry(), kTelevisionGeometry);
    EXPECT_EQ(f.form->stage->ComboBoxPantalla->currentText(), kTelevisionEntry);
    EXPECT_EQ(f.form->WindowsMediaPlayer1->widget()->window(), f.form->stage->FormCantantes);
    EXPECT_TRUE(f.form->stage->PanelConsola->isVisible());
    EXPECT_SOON(QApplication::activeWindow() == f.form.get());
    EXPECT_TRUE(f.dialogs->shown.isEmpty());
}

TEST_F(SingersWindowTest, ASavedScreenNotConnectedMeansOneWindowUntilItIsPlugged)
{
    // Unplugged before the form exists, so the saved name meets a missing screen at the very start
    // and not through a later change.
    ASSERT_TRUE(unplugTelevision());
    FormFixture f(true, false);
    touch(f.folder.file(kSetting), "DUMMY1");
    f.restart();
    EXPECT_EQ(f.form->stage->FormCantantes, nullptr);
    EXPECT_EQ(f.form->stage->ComboBoxPantalla->currentText(), QStringLiteral("DUMMY1 — sin conectar"));
    EXPECT_EQ(f.form->WindowsMediaPlayer1->widget()->window(), f.form.get());
    ASSERT_TRUE(plugTelevision());
    ASSERT_SOON(f.form->stage->FormCantantes != nullptr);
    EXPECT_SOON(f.form->stage->FormCantantes->geometry() == kTelevisionGeometry);
    EXPECT_EQ(f.form->stage->ComboBoxPantalla->currentText(), kTelevisionEntry);
    EXPECT_EQ(fileBytes(f.folder.file(kSetting)), QByteArray("DUMMY1")) << "the file is left as it was";
}

TEST_F(SingersWindowTest, UnpluggedTheRoomComesBackAtOncePluggedTheWindowReturns)
{
    FormFixture f;
    const Places home(*f.form);
    ASSERT_NO_FATAL_FAILURE(chooseTelevision(*f.form));
    ASSERT_TRUE(unplugTelevision());
    // None of these checks waits: the window must be gone and the widgets home once
    // unplugTelevision returns. The return of the window further down is polled.
    EXPECT_EQ(f.form->stage->FormCantantes, nullptr);
    EXPECT_TRUE(Places(*f.form) == home);
    EXPECT_FALSE(f.form->stage->PanelConsola->isVisible());
    // The chosen screen keeps its row while it is away, so the list still shows the host's choice
    // and the file stays as it was.
    EXPECT_EQ(f.form->stage->ComboBoxPantalla->currentText(), QStringLiteral("DUMMY1 — sin conectar"));
    EXPECT_TRUE(f.dialogs->shown.isEmpty()) << "no message";
    EXPECT_EQ(fileBytes(f.folder.file(kSetting)), QByteArray("DUMMY1"));
    ASSERT_TRUE(plugTelevision());
    ASSERT_SOON(f.form->stage->FormCantantes != nullptr);
    EXPECT_SOON(f.form->stage->FormCantantes->geometry() == kTelevisionGeometry);
    EXPECT_EQ(f.form->Panel2->window(), f.form->stage->FormCantantes);
}


// (Qt 6.4 on X does not report a monitor's mode switched while it stays
// on, so the new size is met the way it comes from a cable plugged in.)
TEST_F(SingersWindowTest, TheTelevisionBackWithAnotherSizeGetsAWindowOfThatSize)
{
    FormFixture f;
    ASSERT_NO_FATAL_FAILURE(chooseTelevision(*f.form));
    ASSERT_TRUE(unplugTelevision());
    // Plugs the television in again by hand with a smaller mode, in place of plugTelevision, after
    // which the full size is expected.
    ASSERT_TRUE(xrandr({QStringLiteral("--output"), kTelevision, QStringLiteral("--mode"), QStringLiteral("1280x720"),
                        QStringLiteral("--right-of"), kLaptop}));
    // The television stands to the right of the laptop, so its left edge is at the laptop's width,
    // 1024.
    const QRect smaller(1024, 0, 1280, 720);
    // The pointer is tested before the geometry, because it is null until the screen has been
    // noticed and the window made.
    ASSERT_SOON(f.form->stage->FormCantantes && f.form->stage->FormCantantes->geometry() == smaller);
    EXPECT_EQ(f.form->WindowsMediaPlayer1->widget()->geometry(), QRect(0, 0, 1280, 720));
    EXPECT_EQ(f.form->phones->PanelCanta->geometry().bottom(), 719);
    EXPECT_EQ(f.form->stage->ComboBoxPantalla->currentText(), QStringLiteral("DUMMY1 — 1280 × 720"));
    ASSERT_TRUE(unplugTelevision());
    ASSERT_TRUE(plugTelevision());
    EXPECT_SOON(f.form->stage->FormCantantes && f.form->stage->FormCantantes->geometry() == kTelevisionGeometry);
}

TEST_F(SingersWindowTest, TheHostsWindowMovedOntoTheTelevisionTakesTheRoomBack)
{
    FormFixture f;
    const QPoint home = f.form->pos();
    ASSERT_NO_FATAL_FAILURE(chooseTelevision(*f.form));
    // The singers' window would cover the console there.
    f.form->move(kTelevisionGeometry.topLeft() + QPoint(100, 100));
    // The move is carried out by the X server, so the form's screen changes a moment later.
    // Waiting for it makes sure that the next check is about the console being on the television.
    ASSERT_SOON(f.form->screen()->name() == kTelevision);
    EXPECT_SOON(f.form->stage->FormCantantes == nullptr);
    EXPECT_EQ(f.form->WindowsMediaPlayer1->widget()->window(), f.form.get());
    f.form->move(home);
    // Moving back is enough: the choice was kept, so the singers' window opens again without a new
    // pick.
    EXPECT_SOON(f.form->stage->FormCantantes != nullptr);
}


TEST_F(SingersWindowTest, ThePlayersMenuOpensOnTheConsolesPictureNeverOnTheTelevision)
{
    FormFixture f;
    ASSERT_NO_FATAL_FAILURE(chooseTelevision(*f.form));
    // Delivers the event straight to the widget, with its centre in both local and global
    // coordinates, as a real right click there would carry.
    const auto rightClick = [](QWidget *on) {
        const QPoint at = on->rect().center();
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, on->mapToGlobal(at));
        QApplication::sendEvent(on, &event);
    };
    rightClick(f.form->WindowsMediaPlayer1->widget());
    // That no menu appears cannot be polled for, so a fixed time is given in which one could have
    // opened.
    QTest::qWait(300);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr) << "no menu on the singers' screen";

    rightClick(f.form->stage->PanelConsola);
    QMenu *menu = nullptr;
    // The single = is meant: each try stores the open popup in menu, and the wait ends once it is
    // not null, leaving the pointer ready for the lines below.
    ASSERT_SOON(menu = qobject_cast<QMenu *>(QApplication::activePopupWidget()));
    EXPECT_TRUE(kLaptopGeometry.contains(menu->geometry()));
    // Forgets what the player was asked while the window was set up, so the list compared at the
    // end holds only what the menu caused: exactly one pause.
    f.player->calls.clear();
    for (QAction *a : menu->actions())
        if (a->text() == QStringLiteral("Pausa"))
            a->trigger();
    menu->close();
    EXPECT_EQ(f.player->calls, QStringList{QStringLiteral("pause")});
}

} // namespace
