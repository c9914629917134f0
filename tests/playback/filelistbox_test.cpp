/*
 * Checks a list box that shows a folder's video files, mostly on a small folder of three videos
 * and one text file. The box reads a folder in the background, so after ApplyFilePath() a test
 * waits for reading() to turn false before it looks at the lines. The selection can be seen in two
 * places, the box's own ItemIndex() and Qt's current index, and the tests check that they agree
 * whether it is set from code, cleared or kept. Mouse and key tests show the window first, as the
 * events need a real line on screen. The last test uses a very long folder, where layout lags
 * behind reading.
 */
#include "core/errors.h"
#include "playback/filelistbox.h"

#include "fixtures.h"
#include "folderfixture.h"

#include <QApplication>
#include <QKeyEvent>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using lirana::FileListBox;

namespace {

class FileListBoxTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // The text file is there to be left out: the tests expect three lines, not four.
        lirana::test::populate(dir.path(), {"alfa.mp4", "beta.mp4", "gamma.mp4", "nota.txt"});
        box.resize(411, 223);
        box.ApplyFilePath(dir.path());
        ASSERT_SOON(!box.reading());
    }

    QStringList lines() const
    {
        QStringList out;
        for (int i = 0; i < box.lineCount(); ++i)
            out << box.lineText(i);
        return out;
    }

    // In the viewport's coordinates, which is why the clicks are sent to viewport() and not to the
    // box.
    QPoint centreOf(int row) { return box.lineRect(row).center(); }

    // Declared before the box, so it is destroyed after it: the folder outlives the box that shows
    // it.
    QTemporaryDir dir;
    FileListBox box;
};

TEST_F(FileListBoxTest, ShowsTheEntriesWithNothingSelected)
{
    EXPECT_EQ(lines(), QStringList({"alfa.mp4", "beta.mp4", "gamma.mp4"}));
    EXPECT_EQ(box.Directory(), dir.path());
    EXPECT_EQ(box.ItemIndex(), -1);
    EXPECT_EQ(box.currentIndex().row(), -1);
    EXPECT_EQ(box.Items(2), "gamma.mp4");
    // -1 is what ItemIndex() gives with nothing selected, so a caller has to check for it before
    // asking for the entry.
    EXPECT_THROW(box.Items(-1), lirana::ListIndexError);
}

TEST_F(FileListBoxTest, SettingTheSelectionMovesTheHighlight)
{
    box.setItemIndex(1);
    EXPECT_EQ(box.currentIndex().row(), 1);
    EXPECT_TRUE(box.lineSelected(1));
    box.setItemIndex(7); // past the end clears
    EXPECT_EQ(box.ItemIndex(), -1);
    EXPECT_EQ(box.currentIndex().row(), -1);
    EXPECT_TRUE(box.selectionModel()->selectedIndexes().isEmpty());
}

TEST_F(FileListBoxTest, ClickingALineSelectsItsEntry)
{
    box.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
    QTest::mouseClick(box.viewport(), Qt::LeftButton, {}, centreOf(2));
    EXPECT_EQ(box.ItemIndex(), 2);
}

TEST_F(FileListBoxTest, DoubleClickSelectsThenSignals)
{
    box.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
    QSignalSpy spy(&box, &FileListBox::dblClick);
    // The index seen when the signal comes is the one a handler will play.
    int seen = -2;
    QObject::connect(&box, &FileListBox::dblClick, [&] { seen = box.ItemIndex(); });
    QTest::mouseClick(box.viewport(), Qt::LeftButton, {}, centreOf(1));
    QTest::mouseDClick(box.viewport(), Qt::LeftButton, {}, centreOf(1));
    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ(seen, 1);
}

TEST_F(FileListBoxTest, TypedCharactersStayWithTheList)
{
    box.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
    box.setFocus();
    // Characters are claimed before any shortcut can take them...
    QKeyEvent override(QEvent::ShortcutOverride, Qt::Key_S, Qt::NoModifier, "s");
    QApplication::sendEvent(&box, &override);
    EXPECT_TRUE(override.isAccepted());
    // Ctrl+S carries text too, a control character, so having text is not enough to make a key a
    // typed one.
    QKeyEvent ctrl(QEvent::ShortcutOverride, Qt::Key_S, Qt::ControlModifier, "\x13");
    // A new event counts as accepted. The flag is cleared first, so finding it still clear shows
    // that the box left the key to the shortcuts.
    ctrl.ignore();
    QApplication::sendEvent(&box, &ctrl);
    EXPECT_FALSE(ctrl.isAccepted());
    // ...and used to find a line by its first letter, which selects the entry.
    QTest::keyClick(&box, Qt::Key_G, Qt::NoModifier);
    EXPECT_EQ(box.ItemIndex(), 2);
}

TEST_F(FileListBoxTest, ChangingFolderShowsTheNewEntries)
{
    // Row 0 exists in the new folder as well, so the -1 below shows that the selection is cleared,
    // not carried over by number.
    box.setItemIndex(0);
    QTemporaryDir other;
    lirana::test::populate(other.path(), {"zeta.mp4"});
    box.ApplyFilePath(other.path());
    ASSERT_SOON(!box.reading());
    EXPECT_EQ(lines(), QStringList({"zeta.mp4"}));
    EXPECT_EQ(box.ItemIndex(), -1);
    EXPECT_EQ(box.currentIndex().row(), -1);
}

TEST_F(FileListBoxTest, AFailedFolderChangeKeepsLinesAndSelection)
{
    box.setItemIndex(1);
    // The error comes out of the call itself, and by then nothing shown may have been changed.
    EXPECT_THROW(box.ApplyFilePath(dir.path() + "/falta"), lirana::Error);
    EXPECT_EQ(lines(), QStringList({"alfa.mp4", "beta.mp4", "gamma.mp4"}));
    EXPECT_EQ(box.ItemIndex(), 1);
    EXPECT_EQ(box.currentIndex().row(), 1);
}

// A long list is laid out over several turns: a selection far down, shown
// anew when a song is copied in, is scrolled into view once its line is laid out.
TEST(LongFileList, TheSelectionIsScrolledIntoViewWhenTheListIsShownAnew)
{
    QTemporaryDir dir;
    QStringList names;
    // Padded to five digits, so that order by name is order by number and row 24000 is 24000.mp4.
    for (int i = 0; i < 25000; ++i)
        names << QStringLiteral("%1.mp4").arg(i, 5, 10, QLatin1Char('0'));
    lirana::test::populate(dir.path(), names);
    FileListBox box;
    box.resize(411, 223);
    box.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
    box.ApplyFilePath(dir.path());
    ASSERT_SOON(!box.reading());
    box.setItemIndex(24000);
    const auto selectionInView = [&box] {
        return box.viewport()->rect().contains(box.lineRect(box.ItemIndex()));
    };
    ASSERT_SOON(selectionInView());

    // Sorts after 24999.mp4, so it is added at the end and the selected row keeps its number.
    // ApplyFilePath() is not called again: the box has to notice the file by itself.
    lirana::test::touch(dir.path() + "/99999.mp4");
    ASSERT_SOON(box.lineCount() == 25001);
    EXPECT_EQ(box.ItemIndex(), 24000);
    EXPECT_SOON(selectionInView());
}

} // namespace
