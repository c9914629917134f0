// The playlist in the window as the operator meets it: it follows its folder
// on disk without a restart, lists and plays names that are not UTF-8, takes
// a relative folder setting from the program folder, and reads its folder
// once at start.

#include "core/fsname.h"
#include "download/downloadconstants.h"
#include "playback/filelistbox.h"
#include "fixtures.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <climits>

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
    for (int i = 0; i < box.lineCount(); ++i)
        out << box.lineText(i);
    return out;
}

QString selected(const FileListBox &box)
{
    return box.ItemIndex() < 0 ? QString() : box.Items(box.ItemIndex());
}

// What is opened in one folder, seen through inotify: the folder itself (a
// listing opens it; a stat, a watch or a file test does not) and the files
// in it (a player opens its song).
class Opens {
public:
    explicit Opens(const QString &folder)
        : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        // Closes are watched too: inotify would fold two opens in a row into one.
        EXPECT_GE(inotify_add_watch(fd_, encodeFileName(folder).constData(),
                                    IN_OPEN | IN_CLOSE_NOWRITE | IN_ONLYDIR),
                  0)
            << folder.toStdString();
    }
    ~Opens() { ::close(fd_); }
    Opens(const Opens &) = delete;
    Opens &operator=(const Opens &) = delete;

    int listings()
    {
        take();
        return listings_;
    }
    QStringList files()
    {
        take();
        return files_;
    }

private:
    void take()
    {
        alignas(inotify_event) char buffer[sizeof(inotify_event) + NAME_MAX + 1];
        ssize_t size;
        while ((size = ::read(fd_, buffer, sizeof buffer)) > 0) {
            for (ssize_t at = 0; at < size;) {
                const auto *e = reinterpret_cast<const inotify_event *>(buffer + at);
                if ((e->mask & IN_OPEN) && e->len == 0)
                    ++listings_;
                else if (e->mask & IN_OPEN)
                    files_ << decodeFileName(QByteArray(e->name));
                at += ssize_t(sizeof(inotify_event) + e->len);
            }
        }
    }
    int fd_;
    int listings_ = 0;
    QStringList files_;
};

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
    EXPECT_SOON(list().lineCount() == 3);
    EXPECT_EQ(lines(list()), QStringList({"a.mp4", "b.mp4", "c.mp4"}));
    EXPECT_EQ(selected(list()), "a.mp4");
    EXPECT_EQ(list().currentIndex().row(), 0);

    list().setItemIndex(2);
    ASSERT_TRUE(QFile::remove(song("b.mp4")));
    EXPECT_SOON(list().lineCount() == 2);
    EXPECT_EQ(selected(list()), "c.mp4") << "the same song, at its new place";
    EXPECT_EQ(list().currentIndex().row(), 1);

    ASSERT_TRUE(QFile::remove(song("c.mp4")));
    EXPECT_SOON(list().lineCount() == 1);
    EXPECT_EQ(list().ItemIndex(), -1) << "the selected song is gone";
    EXPECT_EQ(list().currentIndex().row(), -1);

    // The next Next plays what is there now.
    f.player->played.clear();
    QTest::keyClick(window(), 's');
    EXPECT_EQ(f.player->played, QStringList{song("a.mp4")});
}

// A download run ends with CargaPruebas; the songs it brought play at the
// next "s": the folder is read at once, not when the folder watch has had
// its turn.
TEST_F(PlaylistFolder, SongsOfADownloadRunPlayAtTheNextNext)
{
    start({});
    ASSERT_SOON(!list().reading());
    ASSERT_EQ(list().lineCount(), 0);
    touch(song("fandel-prueba01.mp4"));
    touch(song("fandel-prueba02.mp4"));
    f.form->CargaPruebas();
    ASSERT_SOON(!list().reading());
    EXPECT_EQ(list().lineCount(), 2);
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

// Reading and sorting 100,000 names takes a good part of a second: at start
// the folder in force is read once, and a folder the setting replaces not at
// all.
TEST_F(PlaylistFolder, AtStartTheFolderInForceIsReadOnce)
{
    touch(song("a.mp4"));
    const QString other = f.folder.file(QStringLiteral("Canciones"));
    ASSERT_TRUE(QDir().mkpath(other));
    touch(other + QStringLiteral("/b.mp4"));
    struct Case {
        const char *what;
        QByteArray setting; // Config/Directorio.txt; null: none
        int mediaReads, otherReads;
    } const cases[] = {
        {"no setting: the media folder", {}, 1, 0},
        {"the setting names the media folder", QFile::encodeName(f.folder.media()), 1, 0},
        {"the setting names another folder", "Canciones", 0, 1},
        {"the setting names a folder that is gone", "Desaparecida", 1, 0},
    };
    for (const Case &c : cases) {
        const QString setting = f.folder.file(QStringLiteral("Config/Directorio.txt"));
        QFile::remove(setting);
        if (!c.setting.isNull())
            touch(setting, c.setting);
        Opens media(f.folder.media()), canciones(other);
        f.restart();
        QTest::qWait(500); // the folder watch's moment, were it to read again
        // Besides the playlist, the start looks once through the media
        // folder for .part files a killed run left behind.
        EXPECT_EQ(media.listings(), c.mediaReads + 1) << c.what;
        EXPECT_EQ(canciones.listings(), c.otherReads) << c.what;
        EXPECT_EQ(list().lineCount(), 1) << c.what;
    }
    // A download run still reads the folder again for the songs it brought.
    Opens media(f.folder.media());
    f.form->CargaPruebas();
    ASSERT_SOON(!list().reading());
    EXPECT_EQ(media.listings(), 1);
}

// "Canciones" in the setting file is the folder beside the program, whatever
// the current directory, and stays so at every Next.
TEST_F(PlaylistFolder, RelativeFolderSettingIsTakenFromTheProgramFolder)
{
    QTemporaryDir elsewhere;
    for (const QString &base : {f.folder.path(), elsewhere.path() + QLatin1Char('/')}) {
        ASSERT_TRUE(QDir().mkpath(base + QStringLiteral("Canciones")));
        touch(base + QStringLiteral("Canciones/") + (base == f.folder.path() ? "propia.mp4" : "ajena.mp4"));
    }
    touch(f.folder.file(QStringLiteral("Config/Directorio.txt")), "Canciones");
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(elsewhere.path()));
    f.restart();
    EXPECT_EQ(list().Directory(), f.folder.file(QStringLiteral("Canciones")));
    EXPECT_EQ(f.form->Edit22->text(), QStringLiteral("Canciones")) << "shown as stored";
    QTest::keyClick(window(), 's');
    QTest::keyClick(window(), 's');
    QTest::keyClick(window(), 's');
    const QString own = f.folder.file(QStringLiteral("Canciones/propia.mp4"));
    EXPECT_EQ(f.player->played, QStringList({own, own}))
        << "the last Next after the end starts nothing, the one after it the first song";
    EXPECT_TRUE(f.dialogs->errors().isEmpty());
    QDir::setCurrent(before);
}

// The real program started from another directory reads and plays the
// songs of the folder beside it.
TEST(RealProgramFolder, RelativeFolderSettingIsTakenFromTheProgramFolder)
{
    if (!haveRealDisplay())
        GTEST_FAIL() << "needs an X display; run through scripts/test";
    TempProgramFolder folder;
    QTemporaryDir elsewhere; // the current directory, with a folder of the same name
    for (const QString &base : {folder.path(), elsewhere.path() + QLatin1Char('/')}) {
        ASSERT_TRUE(QDir().mkpath(base + QStringLiteral("Canciones")));
        makeMp4(base + QStringLiteral("Canciones/uno.mp4"), 30);
    }
    // The sample marker present: no download offer at start-up takes the keys.
    touch(folder.media() + QLatin1Char('/')
          + QString::fromUtf8(download::kCatalogue[download::kSampleMarker]));
    touch(folder.file(QStringLiteral("Config/Directorio.txt")), "Canciones");
    Opens own(folder.file(QStringLiteral("Canciones")));
    Opens other(elsewhere.path() + QStringLiteral("/Canciones"));

    QProcess program;
    ASSERT_TRUE(startProgram(program, folder, elsewhere.path()));
    const QString window = windowOfProcess(program.processId(), QStringLiteral("Fandel"));
    ASSERT_FALSE(window.isEmpty()) << "the main window";
    EXPECT_EQ(own.listings(), 1);
    xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), window});
    xdotool({QStringLiteral("key"), QStringLiteral("s")});
    EXPECT_TRUE(QTest::qWaitFor([&] { return own.files().contains(QStringLiteral("uno.mp4")); }, 30000))
        << "s plays the song beside the program";
    EXPECT_TRUE(exitThroughTheQuestion(program));
    EXPECT_EQ(other.listings(), 0);
    EXPECT_EQ(other.files(), QStringList());
}

} // namespace
