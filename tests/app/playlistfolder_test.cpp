// The playlist in the window as the operator meets it: it follows its folder
// on disk without a restart, and lists and plays names that are not UTF-8.

#include "app/fsname.h"
#include "playback/filelistbox.h"
#include "fixtures.h"

#include <QFile>
#include <QTest>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

using namespace lirana;
using namespace lirana::test;

namespace {

// Creates a file under the exact bytes of its name.
void touchBytes(const QByteArray &path)
{
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0) << path.toStdString();
    ::close(fd);
}

QStringList lines(const FileListBox &box)
{
    QStringList out;
    for (int i = 0; i < box.count(); ++i)
        out << box.item(i)->text();
    return out;
}

QString selected(const FileListBox &box)
{
    return box.ItemIndex() < 0 ? QString() : box.Items(box.ItemIndex());
}

class PlaylistFolder : public ::testing::Test {
protected:
    void start(const QStringList &songs)
    {
        for (const QString &name : songs)
            touch(song(name));
        f.restart();
    }
    QString song(const QString &name) const { return f.folder.media() + QLatin1Char('/') + name; }
    FileListBox &list() { return *f.form->FileListBox1; }
    QWindow *window() { return f.form->windowHandle(); }

    FormFixture f;
};

TEST_F(PlaylistFolder, SongsCopiedInAndRemovedAreFollowedAndTheSelectionStays)
{
    start({"a.mp4", "c.mp4"});
    QTest::keyClick(window(), 's');
    ASSERT_EQ(selected(list()), "a.mp4");

    ASSERT_TRUE(QFile::copy(song("a.mp4"), song("b.mp4")));
    EXPECT_SOON(list().count() == 3);
    EXPECT_EQ(lines(list()), QStringList({"a.mp4", "b.mp4", "c.mp4"}));
    EXPECT_EQ(selected(list()), "a.mp4");
    EXPECT_EQ(list().currentRow(), 0);

    list().setItemIndex(2);
    ASSERT_TRUE(QFile::remove(song("b.mp4")));
    EXPECT_SOON(list().count() == 2);
    EXPECT_EQ(selected(list()), "c.mp4") << "the same song, at its new place";
    EXPECT_EQ(list().currentRow(), 1);

    ASSERT_TRUE(QFile::remove(song("c.mp4")));
    EXPECT_SOON(list().count() == 1);
    EXPECT_EQ(list().ItemIndex(), -1) << "the selected song is gone";
    EXPECT_EQ(list().currentRow(), -1);

    // The next Next plays what is there now.
    f.player->played.clear();
    QTest::keyClick(window(), 's');
    EXPECT_EQ(f.player->played, QStringList{song("a.mp4")});
}

// A download run ends with CargaPruebas; the songs it brought play at the
// next "s" even before the folder watch has had its turn.
TEST_F(PlaylistFolder, SongsOfADownloadRunPlayAtTheNextNext)
{
    start({});
    ASSERT_EQ(list().count(), 0);
    touch(song("fandel-prueba01.mp4"));
    touch(song("fandel-prueba02.mp4"));
    f.form->CargaPruebas();
    EXPECT_EQ(list().count(), 2);
    QTest::keyClick(window(), 's');
    EXPECT_EQ(f.player->played, QStringList{song("fandel-prueba01.mp4")});
}

TEST_F(PlaylistFolder, NamesThatAreNotUtf8AreListedSortedAndPlayedByTheirBytes)
{
    const QByteArray media = QFile::encodeName(f.folder.media());
    const QByteArray latin1 = media + "/k\xf1.mp4";
    touchBytes(latin1);
    const RemovedByBytes cleanup(latin1);
    start({"a.mp4", "z.mp4"});

    EXPECT_EQ(lines(list()), QStringList({"a.mp4", QString::fromUtf8("k\uFFFD.mp4"), "z.mp4"}));
    f.player->played.clear();
    QTest::keyClick(window(), 's');
    QTest::keyClick(window(), 's');
    ASSERT_EQ(f.player->played.size(), 2) << "the file was found by its real name";
    // What the player is handed turns back into the name's real bytes.
    const QString url = f.player->calls.filter(QStringLiteral("setUrl ")).last().mid(7);
    EXPECT_EQ(encodeFileName(localPathOfUrl(url)), latin1);
    EXPECT_EQ(encodeFileName(f.player->played.last()), latin1);
}

} // namespace
