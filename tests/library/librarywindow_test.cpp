// The song library on the window: the search box, the subfolders check box,
// the count line and the list read off the window's thread. A fake player
// records what is played; the songs are real files in a temporary folder.

#include "core/errorreport.h"
#include "library/librarypart.h"
#include "widgets/focussink.h"
#include "widgets/speedbutton.h"
#include "library/searchbox.h"
#include "playback/filelistbox.h"
#include "core/settingfile.h"

#include "../playback/folderfixture.h"
#include "fixtures.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QPainter>
#include <QTest>

#include <gtest/gtest.h>

using namespace lirana;
using namespace lirana::test;

namespace {

QStringList lines(const FileListBox &box)
{
    QStringList out;
    for (int i = 0; i < box.lineCount(); ++i)
        out << box.lineText(i);
    return out;
}

class LibraryWindow : public ::testing::Test {
public:
    void SetUp() override
    {
        populate(fx.folder.media(), {"Él y Ella.mp4", "Última canción.cdg", "Última canción.mp3",
                                     "Zeta.mkv", "amor.webm", "Disco/", "Disco/Amor eterno.mp4"});
        fx.restart();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&form(), kWindowWaitMs));
        ASSERT_SOON(QApplication::focusWidget() == form().Button1);
    }

    TForm1 &form() { return *fx.form; }
    FileListBox &list() { return *form().FileListBox1; }
    QString media(const QString &name) const { return fx.folder.media() + "/" + name; }
    QWindow *window() { return form().windowHandle(); }
    void type(const QString &text)
    {
        for (QChar c : text)
            QTest::keyClicks(QApplication::focusWidget(), QString(c));
    }
    void key(Qt::Key k) { QTest::keyClick(QApplication::focusWidget(), k); }
    void press(SpeedButton *b) { guarded([b] { b->click(); }); }

    FormFixture fx{true, false};
};

TEST_F(LibraryWindow, SearchNarrowsPlaysTheFoundSongAndNextGoesOnFromIt)
{
    EXPECT_EQ(lines(list()), QStringList({"amor.webm", "Él y Ella.mp4", "Última canción.cdg", "Zeta.mkv"}));
    EXPECT_EQ(form().library->LabelCanciones->text(), "4 canciones");

    QTest::keyClick(window(), 'b');
    ASSERT_TRUE(form().Panel5->isVisible());
    ASSERT_EQ(QApplication::focusWidget(), form().library->EditBuscar);
    type("ULTIMA");  // the command characters go into the box
    EXPECT_EQ(form().library->EditBuscar->text(), "ULTIMA");
    EXPECT_EQ(lines(list()), QStringList({"Última canción.cdg"}));
    EXPECT_EQ(form().library->LabelCanciones->text(), "1 de 4 canciones");
    EXPECT_EQ(list().ItemIndex(), -1) << "typing moves the highlight, not the selection";

    key(Qt::Key_Return);
    EXPECT_EQ(fx.player->played.constLast(), media("Última canción.cdg"));
    EXPECT_TRUE(form().Timer3->isActive()) << "the first song lifts the cover";
    EXPECT_FALSE(form().Panel5->isVisible());
    EXPECT_EQ(QApplication::focusWidget(), form().Button1);
    EXPECT_EQ(form().library->EditBuscar->text(), "");
    EXPECT_EQ(list().lineCount(), 4) << "the whole list again";
    EXPECT_EQ(list().ItemIndex(), 2);

    press(form().SpeedButton1);  // Next: the song after it in the whole list
    EXPECT_EQ(fx.player->played.constLast(), media("Zeta.mkv"));
    press(form().SpeedButton2);
    press(form().SpeedButton2);  // Previous twice: the one before the found song
    EXPECT_EQ(fx.player->played.constLast(), media("Él y Ella.mp4"));
}

TEST_F(LibraryWindow, UpDownMoveTheHighlightAndEscapeGivesTheWholeListBack)
{
    list().setItemIndex(3);
    form().library->openSearch();
    type("a");
    EXPECT_EQ(lines(list()), QStringList({"amor.webm", "Él y Ella.mp4", "Última canción.cdg", "Zeta.mkv"}));
    type("m");
    EXPECT_EQ(lines(list()), QStringList({"amor.webm"}));
    QTest::keyClick(form().library->EditBuscar, Qt::Key_Backspace);
    QTest::keyClick(form().library->EditBuscar, Qt::Key_Backspace);
    type("e");  // the extension is part of the name shown
    EXPECT_EQ(lines(list()), QStringList({"amor.webm", "Él y Ella.mp4", "Zeta.mkv"}));
    EXPECT_EQ(list().highlightedEntry(), 0);
    key(Qt::Key_Down);
    key(Qt::Key_Down);
    key(Qt::Key_Down);  // stays on the last line found
    EXPECT_EQ(list().highlightedEntry(), 3);
    key(Qt::Key_Up);
    EXPECT_EQ(list().highlightedEntry(), 1);

    key(Qt::Key_Escape);
    EXPECT_EQ(form().library->EditBuscar->text(), "");
    EXPECT_EQ(list().lineCount(), 4);
    EXPECT_EQ(list().ItemIndex(), 3) << "a search left unplayed changes no selection";
    EXPECT_TRUE(list().lineSelected(3));
    EXPECT_TRUE(form().Panel5->isVisible());
    EXPECT_EQ(QApplication::focusWidget(), form().Button1);
    EXPECT_TRUE(fx.player->played.isEmpty());

    form().library->openSearch();  // no match: nothing to play
    const auto ink = [this] {
        const QImage shot = list().viewport()->grab().toImage();
        const QRgb base = list().palette().color(QPalette::Base).rgb();
        int n = 0;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x)
                n += shot.pixel(x, y) != base;
        return n;
    };
    type("zz");
    EXPECT_EQ(list().lineCount(), 0);
    EXPECT_EQ(form().library->LabelCanciones->text(), "0 de 4 canciones");
    EXPECT_GT(ink(), 0) << "the empty list says \"Sin resultados\"";
    key(Qt::Key_Return);
    EXPECT_TRUE(fx.player->played.isEmpty());
}

TEST_F(LibraryWindow, DoubleClickOnAFoundLinePlaysIt)
{
    form().library->openSearch();
    type("zeta");
    ASSERT_EQ(list().lineCount(), 1);
    const QPoint line = list().lineRect(0).center();
    QTest::mouseClick(list().viewport(), Qt::LeftButton, {}, line);
    QTest::mouseDClick(list().viewport(), Qt::LeftButton, {}, line);
    EXPECT_EQ(fx.player->played.constLast(), media("Zeta.mkv"));
    EXPECT_EQ(list().ItemIndex(), 3);
    EXPECT_EQ(form().library->EditBuscar->text(), "");
}

TEST_F(LibraryWindow, SubfoldersAreSavedAndListedWithTheirPathAndFollowed)
{
    const QString setting = fx.folder.file("Config/Subcarpetas.txt");
    EXPECT_FALSE(form().library->CheckBoxSubcarpetas->isChecked());
    QTest::mouseClick(form().library->CheckBoxSubcarpetas, Qt::LeftButton);
    EXPECT_EQ(readSettingFile(setting), "1");
    ASSERT_SOON(list().lineCount() == 5);
    EXPECT_EQ(list().lineText(1), "Disco/Amor eterno.mp4");

    // A song copied into a subfolder while the program runs shows up.
    makeMp4(media("Disco/Nueva.mp4"));
    EXPECT_SOON(lines(list()).contains("Disco/Nueva.mp4"));

    fx.restart();  // the next start lists the subfolders from the first read
    EXPECT_TRUE(form().library->CheckBoxSubcarpetas->isChecked());
    EXPECT_EQ(list().lineCount(), 6);
    QTest::mouseClick(form().library->CheckBoxSubcarpetas, Qt::LeftButton);
    EXPECT_EQ(readSettingFile(setting), "0");
    EXPECT_SOON(list().lineCount() == 4);
}

TEST_F(LibraryWindow, TheListInUseStaysUntilTheNewReadReplacesIt)
{
    list().setQuickReadMs(0);  // every read finishes after the call
    list().setItemIndex(1);
    const QString other = fx.folder.path() + "Otra";
    ASSERT_TRUE(QDir().mkpath(other));
    populate(other, {"x.mp4", "y.mp4"});
    list().ApplyFilePath(other);
    EXPECT_TRUE(list().reading());
    EXPECT_EQ(list().lineCount(), 4);
    EXPECT_EQ(list().ItemIndex(), 1);
    EXPECT_TRUE(form().library->LabelCanciones->text().startsWith("Leyendo… ")) << form().library->LabelCanciones->text().toStdString();
    // Asked again while it is read: nothing starts over.
    list().ApplyFilePath(other);
    ASSERT_SOON(!list().reading());
    EXPECT_EQ(lines(list()), QStringList({"x.mp4", "y.mp4"}));
    EXPECT_EQ(list().ItemIndex(), -1);
    EXPECT_EQ(form().library->LabelCanciones->text(), "2 canciones");
}

TEST(LibraryCount, SaysTheNumberAsSpanishWritesItAndTheCap)
{
    QTemporaryDir dir;
    QStringList names;
    for (int i = 0; i < 12345; ++i)
        names << QStringLiteral("%1.mp4").arg(i);
    populate(dir.path(), names);
    FileListBox box;
    box.ApplyFilePath(dir.path());
    ASSERT_SOON(!box.reading());
    EXPECT_EQ(box.statusText(), "12.345 canciones");

    QTemporaryDir one;
    populate(one.path(), {"a.mp4"});
    box.ApplyFilePath(one.path());
    ASSERT_SOON(!box.reading());
    EXPECT_EQ(box.statusText(), "1 canción");
}

// The folders of a large library are put under watch a slice at a time;
// those of the last slices are followed too.
TEST(LibraryWatch, EveryFolderOfALargeLibraryIsFollowed)
{
    QTemporaryDir dir;
    const int discs = 2 * library::kWatchSlice + 50;
    QStringList names;
    for (int i = 0; i < discs; ++i)
        names << QStringLiteral("Disco %1/").arg(i) << QStringLiteral("Disco %1/a.mp4").arg(i);
    populate(dir.path(), names);
    FileListBox box;
    box.setSubfolders(true);
    box.ApplyFilePath(dir.path());
    ASSERT_SOON(!box.reading());
    const QStringList folders = box.playlist().library().folders;
    ASSERT_EQ(folders.size(), discs + 1);
    QTest::qWait(1000);  // a few turns of the event loop, a slice each

    // One at a time: a read for one change lists the other as well.
    touchFile(folders.last() + "/nueva.mp4");
    EXPECT_SOON(box.lineCount() == discs + 1);
    touchFile(folders.at(library::kWatchSlice) + "/nueva.mp4");
    EXPECT_SOON(box.lineCount() == discs + 2);
}

// Every line is tall enough for the accents of capital letters: the ink of
// each line's text lies inside its own line.
TEST(LibraryLines, AccentedCapitalsShowWhole)
{
    QTemporaryDir dir;
    populate(dir.path(), {"ÉÁÍ.mp4", "ÚÑÓ.mp4", "Ǻgjpq.mp4"});
    FileListBox box;
    box.resize(411, 223);
    box.ApplyFilePath(dir.path());
    ASSERT_SOON(!box.reading());
    box.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
    QList<QRect> lines;
    for (int line = 0; line < box.lineCount(); ++line)
        lines << box.lineRect(line);
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(linesNotWhole(box.viewport(), lines, box.palette().color(QPalette::Base)), QStringList());
}

} // namespace
