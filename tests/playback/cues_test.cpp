// The cue keys on the main window, with a fake sound player that records
// the files asked for.

#include "widgets/controls.h"
#include "core/errorreport.h"
#include "core/errors.h"
#include "widgets/speedbutton.h"
#include "fixtures.h"
#include "playback/cues.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QListWidget>
#include <gtest/gtest.h>

using namespace lirana;
using namespace lirana::test;

namespace {

// The report adds no full stop after ")", whose code is below ".".
const QString kListError0 = QStringLiteral("List index out of bounds (0)");

// Index 0 is the cue that g() plays; 1 to 3 are the ones that f() goes round.
QString cueName(int index) { return QString::fromLatin1(cues::kFiles[index]); }

// The window on a program folder whose Sonidos holds the built cue files,
// less those named in `missing`; the banner shown when asked.
class CueForm {
public:
    // The folder is filled before restart(), so the cue files are in place when the form that the
    // tests look at comes up.
    explicit CueForm(bool banner = true, const QStringList &missing = {}, bool withFolder = true)
        : fx(true, false)
    {
        if (withFolder) {
            // QFile::copy makes no folders, so Sonidos has to exist before the loop copies into
            // it.
            QDir(fx.folder.path()).mkdir(QStringLiteral("Sonidos"));
            for (const char *name : cues::kFiles) {
                const QString file = QString::fromLatin1(name);
                if (!missing.contains(file))
                    QFile::copy(QStringLiteral(LIRANA_SOURCE_DIR "/src/resources/sonidos/") + file,
                                cuePath(file));
            }
        }
        fx.restart(false);
        if (banner)
            fx.form->Panel4->show();
    }
    QString cuePath(const QString &name) const { return fx.folder.file(QStringLiteral("Sonidos/") + name); }
    QString cue(int index) const { return cuePath(cueName(index)); }
    TForm1 &form() { return *fx.form; }
    // Presses as the operator would: errors go to the error report.
    void press(SpeedButton *button) { guarded([button] { button->click(); }); }
    void f() { press(form().SpeedButton9); }
    void g() { press(form().SpeedButton10); }
    void z() { press(form().SpeedButton13); }
    // Every path asked for, in order, including those the fake was told to fail.
    QStringList played() const { return fx.sound->played; }
    QStringList errors() const { return fx.dialogs->errors(); }

    FormFixture fx;
};

} // namespace

TEST(CueList, HoldsTheFourCueFilesAsFullPathsHiddenAtItsPlace)
{
    CueForm c;
    QListWidget *list = c.form().ListBox2;
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(list->isHidden());
    EXPECT_EQ(list->geometry(), QRect(63, 379, 346, 97));
    QStringList entries;
    for (int i = 0; i < list->count(); ++i)
        entries << list->item(i)->text();
    EXPECT_EQ(entries, QStringList({c.cue(0), c.cue(1), c.cue(2), c.cue(3)}));
    EXPECT_TRUE(QFileInfo(entries.first()).isAbsolute());
}

// The list ends at the first gap instead of closing it, so an entry's row is still its cue's
// number. With cues 1 and 3 missing only cue 0 is listed, although the file of cue 2 is there.
TEST(CueList, StopsAtTheFirstMissingFile)
{
    struct Case {
        QStringList missing;
        int entries;
    };
    const Case cases[] = {
        {{}, 4},
        {{cueName(0)}, 0},
        {{cueName(1)}, 1},
        {{cueName(2)}, 2},
        {{cueName(3)}, 3},
        {{cueName(1), cueName(3)}, 1},
    };
    for (const Case &k : cases) {
        CueForm c(true, k.missing);
        EXPECT_EQ(c.form().ListBox2->count(), k.entries) << k.missing.join(',').toStdString();
        // The function called directly on the same folder must give the same count as the window's
        // list.
        EXPECT_EQ(cues::cueFiles(c.fx.folder.path()).size(), k.entries);
    }
    CueForm none(true, {}, false);
    EXPECT_EQ(none.form().ListBox2->count(), 0);
}

TEST(CueKeys, ErrorCuesTakeTurnsAndZGoesBackToTheFirst)
{
    CueForm c;
    for (int i = 0; i < 5; ++i)
        c.f();
    // The counter starts at 1. Three presses play cues 1, 2 and 3 and leave it at 4; the fourth
    // finds it past the end and starts again at 1, and the fifth plays 2.
    EXPECT_EQ(c.played(), QStringList({c.cue(1), c.cue(2), c.cue(3), c.cue(1), c.cue(2)}));

    // The counter stands at 3 here, so without "z" the next "f" would play cue 3.
    c.z();
    c.f();
    EXPECT_EQ(c.played().last(), c.cue(1));
    c.g();
    EXPECT_EQ(c.played().last(), c.cue(0));
    // Five presses of "f", one more after "z", and one "g" make seven: "z" itself plays nothing.
    EXPECT_EQ(c.played().size(), 7);
    EXPECT_TRUE(c.errors().isEmpty());
}

TEST(CueKeys, CounterWrapsOnlyAtTheNextF)
{
    CueForm c;
    for (int i = 0; i < 3; ++i)
        c.f();
    EXPECT_EQ(c.form().errorCue, 4);  // stands past the last cue until the next "f"
    c.f();
    // The fourth press goes from 4 back to 1, plays cue 1 and then counts on to 2.
    EXPECT_EQ(c.form().errorCue, 2);
    EXPECT_EQ(c.played().last(), c.cue(1));
}

// Two presses leave the counter at 3. Cue 1 at the end shows that "z" set it back with the banner
// hidden, unlike "f" and "g", which look at the banner first.
TEST(CueKeys, ZActsWhileTheBannerIsHidden)
{
    CueForm c;
    c.f();
    c.f();
    c.form().Panel4->hide();
    c.z();
    c.form().Panel4->show();
    c.f();
    EXPECT_EQ(c.played().last(), c.cue(1));
}

TEST(CueKeys, GAndFDoNothingWhileTheBannerIsHidden)
{
    // Also with no cue list at all: the banner is looked at before the list.
    for (bool withFolder : {true, false}) {
        CueForm c(false, {}, withFolder);
        c.g();
        c.f();
        c.f();
        EXPECT_TRUE(c.played().isEmpty());
        EXPECT_TRUE(c.errors().isEmpty());
        // Still the starting value: a press that is turned away must not use up a cue.
        EXPECT_EQ(c.form().errorCue, 1);
    }
}

// Qt's isVisible() is false for a widget inside a window not yet shown, so the keys have to go by
// whether the banner itself was hidden, not by whether it can be seen.
TEST(CueKeys, BannerShownBeforeTheWindowIsOnScreen)
{
    CueForm c;
    ASSERT_FALSE(c.form().isVisible());
    c.g();
    EXPECT_EQ(c.played(), QStringList{c.cue(0)});
}

// Without the file of cue 0 the list is empty, even though the other three files exist. "g" then
// asks for row 0, and guarded() turns the exception into an entry in the error report.
TEST(CueKeys, MissingPointsCueReachesTheErrorReport)
{
    CueForm c(true, {cueName(0)});
    c.g();
    EXPECT_EQ(c.errors(), QStringList{kListError0});
    EXPECT_TRUE(c.played().isEmpty());
}

TEST(CueKeys, MissingErrorCueLeavesTheCounterUnchanged)
{
    // Entries 0 and 1 only: the second "f" asks for entry 2.
    CueForm c(true, {cueName(2)});
    // Plays cue 1, the last row there is, and moves the counter to 2.
    c.f();
    EXPECT_EQ(c.form().errorCue, 2);
    c.f();
    c.f();
    // The row is looked up before the counter moves. Had the failed press counted, the next one
    // would have asked for row 3 and the second error would read (3).
    EXPECT_EQ(c.form().errorCue, 2);
    EXPECT_EQ(c.played(), QStringList{c.cue(1)});
    const QString error2 = QStringLiteral("List index out of bounds (2)");
    EXPECT_EQ(c.errors(), QStringList({error2, error2}));
}

// No press() here: click() runs the handler directly, so with no guarded() around it the exception
// comes out to the caller.
TEST(CueKeys, AClickFromCodeLetsTheListErrorThrough)
{
    CueForm c(true, {}, false);
    try {
        c.form().SpeedButton10->click();
        FAIL() << "no error";
    } catch (const ListIndexError &e) {
        EXPECT_EQ(e.text(), kListError0);
    }
}

TEST(CueKeys, ACueThatCannotPlayIsSilentAndTheCounterMovesOn)
{
    CueForm c;
    // These files are in the list but the player fails on them. That differs from a missing row:
    // there is no error, and the counter goes from 1 to 2 as after a cue that was heard.
    c.fx.sound->failing = {c.cue(0), c.cue(1)};
    c.g();
    c.f();
    EXPECT_TRUE(c.errors().isEmpty());
    EXPECT_EQ(c.form().errorCue, 2);
    c.f();
    EXPECT_EQ(c.played(), QStringList({c.cue(0), c.cue(1), c.cue(2)}));
    EXPECT_TRUE(c.errors().isEmpty());
}

TEST(CueKeys, NoSoundPlayerMeansSilence)
{
    CueForm c;
    FormServices s = c.fx.services();
    s.makeSoundPlayer = nullptr;
    // The services are copied out first; then the fixture's own form goes, so that the one built
    // below stands alone.
    c.fx.form.reset();
    TForm1 form(s);
    form.Panel4->show();
    EXPECT_EQ(form.MediaPlayer1.get(), nullptr);
    guarded([&] { form.SpeedButton10->click(); });
    guarded([&] { form.SpeedButton9->click(); });
    // The counter moves on from 1 even with no player to give the file to.
    EXPECT_EQ(form.errorCue, 2);
    EXPECT_TRUE(c.errors().isEmpty());
}

TEST(CueKeys, ToolTips)
{
    CueForm c;
    EXPECT_EQ(c.form().SpeedButton10->toolTip(), QStringLiteral("Asigna puntos equipo lado derecho"));
    EXPECT_EQ(c.form().SpeedButton9->toolTip(), QStringLiteral("X ERROR!!"));
    EXPECT_EQ(c.form().SpeedButton13->toolTip(), QStringLiteral("X ERROR!!"));
}
