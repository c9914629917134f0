/*
 * Checks Playlist against real temporary folders: which files applyFilePath lists and in what
 * order, when a call must leave the state alone, and how the selection follows a change. Most
 * folder tests start from a fixture with three entries and the middle one selected, so a lost
 * folder, list or selection shows up at once. The listing, selection and URL rules run as tables
 * of cases. The default locale and the current directory belong to the whole process, so tests
 * that change them set them back.
 */
#include "core/errors.h"
#include "core/fsname.h"
#include "playback/playlist.h"

#include "folderfixture.h"

#include <QFile>
#include <QLocale>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

using lirana::Playlist;
using lirana::test::populate;

namespace {

// One folder and its listing. A name in present that ends in a slash is made as a folder, the
// others as files; expected is compared in order, and what is printed on failure.
struct ListingCase {
    const char *what;
    QStringList present;
    QStringList expected;
};

class PlaylistListing : public ::testing::TestWithParam<ListingCase> {
protected:
    // The order of accented names depends on the locale, so it is fixed here instead of taken from
    // the machine.
    void SetUp() override { QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Spain)); }
    void TearDown() override { QLocale::setDefault(QLocale::system()); }
};

TEST_P(PlaylistListing, ListsTheMatchingFilesInOrder)
{
    QTemporaryDir dir;
    populate(dir.path(), GetParam().present);
    Playlist playlist;
    // True means that the folder was read, which holds for an empty one too. Reading never selects
    // an entry, hence the -1 below.
    ASSERT_TRUE(playlist.applyFilePath(dir.path()));
    EXPECT_EQ(playlist.entries(), GetParam().expected) << GetParam().what;
    EXPECT_EQ(playlist.itemIndex(), -1);
}

// The cases about order name their files in another order than the expected one, so a list left
// unsorted fails. In the suffix case "fmp4" lacks the dot, while "g.mp4x" and "h.mp" miss by one
// letter.
INSTANTIATE_TEST_SUITE_P(
    Folders, PlaylistListing,
    ::testing::Values(
        ListingCase{"empty folder", {}, {}},
        ListingCase{"the suffix in any letter case, nothing else",
                    {"a.mp4", "B.MP4", "c.Mp4", "d.mp3", "e.mp4.txt", "fmp4", "g.mp4x", "h.mp"},
                    {"a.mp4", "B.MP4", "c.Mp4"}},
        ListingCase{"hidden files are left out",
                    {".oculto.mp4", ".MP4", "visible.mp4"},
                    {"visible.mp4"}},
        ListingCase{"folders are left out, whatever their name",
                    {"x.mp4/", "sub/", "sub/dentro.mp4", "y.mp4"},
                    {"y.mp4"}},
        ListingCase{"sorted by name without regard to letter case",
                    {"Zeta.mp4", "alfa.mp4", "Beta.mp4", "beta2.mp4"},
                    {"alfa.mp4", "Beta.mp4", "beta2.mp4", "Zeta.mp4"}},
        ListingCase{"digits compare as characters",
                    {"9.mp4", "10.mp4", "1.mp4"},
                    {"1.mp4", "10.mp4", "9.mp4"}},
        ListingCase{"accented letters sort beside their base letter",
                    {"Beto.mp4", "Azul.mp4", "Ángel.mp4", "ñu.mp4", "nube.mp4", "oso.mp4"},
                    {"Ángel.mp4", "Azul.mp4", "Beto.mp4", "nube.mp4", "ñu.mp4", "oso.mp4"}},
        ListingCase{"names that differ only in letter case keep one order",
                    {"tema.mp4", "TEMA.mp4", "Tema.mp4"},
                    {"TEMA.mp4", "Tema.mp4", "tema.mp4"}},
        ListingCase{"names with spaces and signs",
                    {"b #2.mp4", "a 100%.mp4"},
                    {"a 100%.mp4", "b #2.mp4"}}));

// Plain comparison by character code would give A, C, a, b, since capitals come before small
// letters. The expected A, a, b, C shows that case is ignored first and only then breaks the tie
// between "A" and "a".
TEST(PlaylistOrder, IgnoresLetterCaseInTheCLocaleToo)
{
    QLocale::setDefault(QLocale::c());
    QTemporaryDir dir;
    populate(dir.path(), {"b.mp4", "C.mp4", "A.mp4", "a.mp4"});
    Playlist playlist;
    playlist.applyFilePath(dir.path());
    EXPECT_EQ(playlist.entries(), QStringList({"A.mp4", "a.mp4", "b.mp4", "C.mp4"}));
    QLocale::setDefault(QLocale::system());
}

// Three entries, the middle one selected.
class PlaylistWithEntries : public ::testing::Test {
protected:
    // The entries sort as dos, tres, uno, so index 1 is tres.mp4. The tests below rely on that
    // position.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        folder = dir.path() + "/Musica";
        populate(dir.path(), {"Musica/", "Musica/uno.mp4", "Musica/dos.mp4", "Musica/tres.mp4"});
        ASSERT_TRUE(playlist.applyFilePath(folder));
        playlist.setItemIndex(1);
    }

    // Compares folder, entries and selection together, for use after a call that must have no
    // effect, whether it returned false or threw.
    void expectUntouched()
    {
        EXPECT_EQ(playlist.directory(), folder);
        EXPECT_EQ(playlist.entries(), QStringList({"dos.mp4", "tres.mp4", "uno.mp4"}));
        EXPECT_EQ(playlist.itemIndex(), 1);
    }

    QTemporaryDir dir;
    QString folder;
    Playlist playlist;
};

TEST_F(PlaylistWithEntries, SameFolderInAnotherSpellingChangesNothingAndReadsNothing)
{
    // A file added after the read shows that nothing was read again.
    populate(folder, {"cuatro.mp4"});
    // Each spelling resolves to the folder already open. A new read would put cuatro.mp4 first and
    // fail the comparison of entries.
    for (const QString &text : {folder, folder + "/", folder + "//", folder + "/./"}) {
        EXPECT_FALSE(playlist.applyFilePath(text)) << text.toStdString();
        expectUntouched();
    }
}

// Names are compared exactly: on this disk "Musica" and "MUSICA" are two
// folders, and choosing the other one lists and plays the other one.
TEST_F(PlaylistWithEntries, FolderDifferingOnlyInLetterCaseIsAnotherFolder)
{
    populate(dir.path(), {"MUSICA/", "MUSICA/otra.mp4"});
    EXPECT_TRUE(playlist.applyFilePath(dir.path() + "/MUSICA"));
    EXPECT_EQ(playlist.directory(), dir.path() + "/MUSICA");
    EXPECT_EQ(playlist.entries(), QStringList({"otra.mp4"}));
    EXPECT_EQ(playlist.itemIndex(), -1);
    // Going back is a change of folder again, so it returns true and reads the list anew.
    EXPECT_TRUE(playlist.applyFilePath(folder));
    EXPECT_EQ(playlist.entries(), QStringList({"dos.mp4", "tres.mp4", "uno.mp4"}));
}

// Refresh follows the name, not the index: a.mp4 sorts first and moves tres.mp4 from 1 to 2. Once
// the selected file is deleted no entry carries its name, and the selection becomes -1.
TEST_F(PlaylistWithEntries, RefreshKeepsTheSelectedSongByName)
{
    ASSERT_EQ(playlist.item(playlist.itemIndex()), "tres.mp4");
    populate(folder, {"a.mp4"});
    EXPECT_TRUE(playlist.refresh());
    EXPECT_EQ(playlist.entries(), QStringList({"a.mp4", "dos.mp4", "tres.mp4", "uno.mp4"}));
    EXPECT_EQ(playlist.itemIndex(), 2);
    EXPECT_FALSE(playlist.refresh()) << "nothing changed on disk";
    ASSERT_TRUE(QFile::remove(folder + "/tres.mp4"));
    EXPECT_TRUE(playlist.refresh());
    EXPECT_EQ(playlist.itemIndex(), -1);
    // A folder that is gone keeps what was read.
    ASSERT_TRUE(QDir(folder).removeRecursively());
    // The three entries still counted are a, dos and uno, from the last read that succeeded.
    EXPECT_FALSE(playlist.refresh());
    EXPECT_EQ(playlist.count(), 3);
}

// An empty text is no choice of folder: it neither throws nor falls back to another folder.
TEST_F(PlaylistWithEntries, EmptyTextChangesNothing)
{
    EXPECT_FALSE(playlist.applyFilePath(QString()));
    expectUntouched();
}

TEST_F(PlaylistWithEntries, MissingFolderFailsAndChangesNothing)
{
    // The error must name the folder that was asked for. The old state has to survive the throw,
    // so the new folder must be read before anything is replaced.
    const QString missing = folder + "/no-existe";
    try {
        playlist.applyFilePath(missing + "/");
        FAIL() << "no error";
    } catch (const lirana::Error &e) {
        EXPECT_TRUE(e.text().contains(missing)) << e.text().toStdString();
    }
    expectUntouched();
}

// The path exists here, so a test for existence alone would not be enough to refuse it.
TEST_F(PlaylistWithEntries, FileInsteadOfFolderFailsAndChangesNothing)
{
    EXPECT_THROW(playlist.applyFilePath(folder + "/uno.mp4"), lirana::Error);
    expectUntouched();
}

// The trailing slash given is not kept in directory().
TEST_F(PlaylistWithEntries, AnotherFolderReadsItsEntriesAndClearsTheSelection)
{
    QTemporaryDir other;
    populate(other.path(), {"otro.mp4"});
    EXPECT_TRUE(playlist.applyFilePath(other.path() + "/"));
    EXPECT_EQ(playlist.directory(), other.path());
    EXPECT_EQ(playlist.entries(), QStringList({"otro.mp4"}));
    EXPECT_EQ(playlist.itemIndex(), -1);
}

// A relative text names a folder under the base folder (the program
// folder), never under the current directory, even where that holds a
// folder of the same name.
TEST_F(PlaylistWithEntries, RelativeFolderTextIsTakenFromTheBaseFolder)
{
    // Both bases hold a folder "sub" with a different file in it, so the entries tell which base
    // was used.
    populate(folder, {"sub/", "sub/propia.mp4"});
    QTemporaryDir elsewhere;
    populate(elsewhere.path(), {"sub/", "sub/ajena.mp4"});
    const QString before = QDir::currentPath();
    QDir::setCurrent(elsewhere.path());
    playlist.setBaseFolder(folder + "/"); // as the program folder is given
    // The text is joined to the base and cleaned before it is compared or stored, which is why
    // "./sub" afterwards counts as the same folder.
    EXPECT_TRUE(playlist.applyFilePath("sub/../sub/"));
    EXPECT_EQ(playlist.directory(), folder + "/sub");
    EXPECT_EQ(playlist.entries(), QStringList({"propia.mp4"}));
    EXPECT_FALSE(playlist.applyFilePath("./sub")) << "the same folder again";
    // Dropping a trailing slash must stop at the root, whose whole path is the slash.
    EXPECT_TRUE(playlist.applyFilePath("/"));
    EXPECT_EQ(playlist.directory(), "/");
    EXPECT_TRUE(playlist.applyFilePath(elsewhere.path() + "/sub")) << "a full path stays";
    EXPECT_EQ(playlist.entries(), QStringList({"ajena.mp4"}));
    // Done before elsewhere is destroyed, so the process is not left in a deleted directory.
    QDir::setCurrent(before);
}

struct IndexCase {
    int set;
    int expected;
};

// Takes the three entries and the selection at 1 from the base fixture, so every case begins there
// and valid indexes run from 0 to 2.
class PlaylistSelection : public PlaylistWithEntries,
                          public ::testing::WithParamInterface<IndexCase> {};

// An index outside the list clears the selection; it is neither refused with an error nor moved to
// the nearest entry.
TEST_P(PlaylistSelection, SettingTheSelection)
{
    playlist.setItemIndex(GetParam().set);
    EXPECT_EQ(playlist.itemIndex(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Indexes, PlaylistSelection,
                         ::testing::Values(IndexCase{1, 1},   // the same: stays
                                           IndexCase{0, 0},   // first entry
                                           IndexCase{2, 2},   // last entry
                                           IndexCase{-1, -1}, // clears
                                           IndexCase{3, -1},  // one past the end clears
                                           IndexCase{19, -1}, // far past the end clears
                                           IndexCase{-2, -1}));

// Reading is stricter than selecting: a bad index throws, and the text carries the index as given,
// such as "List index out of bounds (3)".
TEST_F(PlaylistWithEntries, ReadingAnIndexThatNamesNoEntryIsTheListError)
{
    EXPECT_EQ(playlist.item(0), "dos.mp4");
    EXPECT_EQ(playlist.item(2), "uno.mp4");
    for (int index : {-1, 3, 100}) {
        try {
            playlist.item(index);
            FAIL() << "no error for " << index;
        } catch (const lirana::ListIndexError &e) {
            EXPECT_EQ(e.text(), QStringLiteral("List index out of bounds (%1)").arg(index));
        }
    }
}

// Names keep their bytes: a Latin-1 name is listed with its undecodable byte
// escaped, sorted with the rest, and names its file again; so does a folder
// of such a name.
TEST(PlaylistNames, BytesThatAreNotUtf8AreListedAndKept)
{
    QTemporaryDir dir;
    // The byte e9 followed by "s" is not valid UTF-8. The folder and files are made with system
    // calls on raw bytes, so that no conversion to QString touches the names first.
    const QByteArray folder = QFile::encodeName(dir.path()) + "/m\xe9sica";
    ASSERT_EQ(::mkdir(folder.constData(), 0755), 0);
    for (const QByteArray &name : {QByteArray("a.mp4"), QByteArray("k\xf1.mp4"), QByteArray("z.mp4"),
                                  QByteArray("\xff.mp3")}) {
        const int fd = ::open((folder + "/" + name).constData(), O_WRONLY | O_CREAT, 0644);
        ASSERT_GE(fd, 0);
        ::close(fd);
    }
    Playlist playlist;
    ASSERT_TRUE(playlist.applyFilePath(lirana::decodeFileName(folder)));
    EXPECT_EQ(lirana::encodeFileName(playlist.directory()), folder);
    // Four files exist, but the one ending in .mp3 is not listed even though its name is
    // undecodable as well.
    ASSERT_EQ(playlist.count(), 3);
    EXPECT_EQ(playlist.item(0), "a.mp4");
    EXPECT_EQ(lirana::encodeFileName(playlist.item(1)), QByteArray("k\xf1.mp4"));
    EXPECT_EQ(playlist.item(2), "z.mp4");
    // The listed name, joined to the folder, must lead back to the real file on disk.
    EXPECT_TRUE(lirana::isRegularFile(playlist.directory() + "/" + playlist.item(1)));
}

// With no entries even index 0 is past the end, so selecting it leaves -1 and reading it throws.
TEST(Playlist, NewPlaylistHasNoFolderNoEntriesNoSelection)
{
    Playlist playlist;
    EXPECT_TRUE(playlist.directory().isEmpty());
    EXPECT_EQ(playlist.count(), 0);
    EXPECT_EQ(playlist.itemIndex(), -1);
    playlist.setItemIndex(0);
    EXPECT_EQ(playlist.itemIndex(), -1);
    EXPECT_THROW(playlist.item(0), lirana::ListIndexError);
}

struct UrlCase {
    QString folder, name, url;
};

class EntryUrl : public ::testing::TestWithParam<UrlCase> {};

// The parts are joined as they stand, with nothing percent-encoded: spaces, "#" and "%" reach the
// result unchanged.
TEST_P(EntryUrl, IsSchemeFolderSeparatorName)
{
    EXPECT_EQ(lirana::entryUrl(GetParam().folder, GetParam().name), GetParam().url);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EntryUrl,
    ::testing::Values(UrlCase{"/home/ana/Karaoke", "Tema.mp4", "file:///home/ana/Karaoke/Tema.mp4"},
                      // the root already ends in a separator; one more is added
                      UrlCase{"/", "Tema.mp4", "file:////Tema.mp4"},
                      UrlCase{"/mis videos", "mi tema.mp4", "file:///mis videos/mi tema.mp4"},
                      UrlCase{"/m/100%", "50% más.mp4", "file:///m/100%/50% más.mp4"},
                      UrlCase{"/m/#1", "#2.mp4", "file:///m/#1/#2.mp4"}));

} // namespace
