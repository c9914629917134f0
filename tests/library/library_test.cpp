// Reading a song library: which files are songs, subfolders and links, the
// cap, and the search over the names shown.

#include "library/library.h"
#include "library/songlibrary.h"

#include "../playback/folderfixture.h"
#include "core/filedescriptor.h"
#include "core/fsname.h"
#include "fixtures.h"

#include <QCollator>
#include <QDir>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace lirana;
using lirana::test::populate;

namespace {

// Hands back just the entry list, so a test that needs the folders, the cap flags or the count of
// long paths calls readLibrary itself.
QStringList read(const QString &folder, bool subfolders = false, int maxSongs = library::kMaxSongs)
{
    LibraryOptions options;
    options.subfolders = subfolders;
    options.maxSongs = maxSongs;
    return readLibrary(folder, options)->entries;
}

// One folder to build and the listing it must give. The comparison is between whole lists, so
// expected fixes the order as well as the names.
struct ListingCase {
    const char *what;
    QStringList files;   // names ending in "/" are folders
    bool subfolders;
    QStringList expected;
};

class LibraryListing : public ::testing::TestWithParam<ListingCase> {};

TEST_P(LibraryListing, ListsTheSongsInOrder)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    populate(dir.path(), GetParam().files);
    EXPECT_EQ(read(dir.path(), GetParam().subfolders), GetParam().expected) << GetParam().what;
}

// The suite names its cases by index because gtest allows no spaces or punctuation in a test name;
// the what text in the failure message says which row it was. In the pair row, "Mayus.CDG" and
// "Mayus.MP3" go together since only the extensions' case is shared out differently from "Tema",
// while "Otro caso.cdg" and "otro caso.mp3" differ in the stem and so stay two halves.
INSTANTIATE_TEST_SUITE_P(
    Folders, LibraryListing,
    ::testing::Values(
        ListingCase{"every video kind, any letter case",
                    {"a.mp4", "b.MKV", "c.webm", "d.Avi", "e.mov", "f.m4v", "g.mpg", "h.MPEG",
                     "i.mp3", "j.txt", "k.wmv", "l.mp4.part"},
                    false,
                    {"a.mp4", "b.MKV", "c.webm", "d.Avi", "e.mov", "f.m4v", "g.mpg", "h.MPEG"}},
        ListingCase{"an MP3+G pair once, by its .cdg; halves alone are no songs",
                    {"Tema.cdg", "Tema.mp3", "Solo.cdg", "Suelto.mp3", "Mayus.CDG", "Mayus.MP3",
                     "Otro caso.cdg", "otro caso.mp3"},
                    false,
                    {"Mayus.CDG", "Tema.cdg"}},
        ListingCase{"zips by their own name",
                    {"uno.zip", "DOS.ZIP", "tres.zip.txt"}, false, {"DOS.ZIP", "uno.zip"}},
        ListingCase{"hidden names and folders are no songs",
                    {".oculto.mp4", "carpeta.mp4/", "visible.mp4"}, false, {"visible.mp4"}},
        ListingCase{"subfolders off: only the folder itself",
                    {"raiz.mp4", "Disco 1/", "Disco 1/uno.mp4"}, false, {"raiz.mp4"}},
        ListingCase{"subfolders on: every folder below, by its path, one order",
                    {"raiz.mp4", "Disco 1/", "Disco 1/b.mp4", "Disco 1/Tema.cdg", "Disco 1/Tema.mp3",
                     "Disco 1/Interior/", "Disco 1/Interior/z.mp4", "abba/", "abba/x.zip",
                     ".oculta/", ".oculta/no.mp4"},
                    true,
                    {"abba/x.zip", "Disco 1/b.mp4", "Disco 1/Interior/z.mp4", "Disco 1/Tema.cdg",
                     "raiz.mp4"}}),
    [](const auto &param) { return std::to_string(param.index); });

// Folders must be told apart by what they are and not by their path: "a", "otra a" and the endless
// "a/vuelta/a/..." are different paths to folders already met.
TEST(LibraryLinks, AFolderLinkIsFollowedOnceAndALoopEnds)
{
    QTemporaryDir dir;
    QTemporaryDir elsewhere;
    populate(dir.path(), {"a/", "a/uno.mp4"});
    populate(elsewhere.path(), {"fuera.mp4"});
    const QByteArray top = QFile::encodeName(dir.path());
    // A loop back to the top, a second way into "a", and a folder elsewhere.
    ASSERT_EQ(::symlink(top.constData(), (top + "/a/vuelta").constData()), 0);
    ASSERT_EQ(::symlink((top + "/a").constData(), (top + "/otra a").constData()), 0);
    ASSERT_EQ(::symlink(QFile::encodeName(elsewhere.path()).constData(), (top + "/enlace").constData()), 0);

    const auto library = readLibrary(dir.path(), LibraryOptions{true});
    // "a" is read once, by whichever way comes first; the link elsewhere is followed.
    ASSERT_EQ(library->entries.size(), 2);
    // The link's own name, not its target's path, leads the entry, so the entry still opens when
    // joined to the folder read.
    EXPECT_TRUE(library->entries.contains("enlace/fuera.mp4"));
    EXPECT_TRUE(library->entries.contains("a/uno.mp4") || library->entries.contains("otra a/uno.mp4"));
    // The three are the top, "a" under one of its two names, and the folder elsewhere.
    EXPECT_EQ(library->folders.size(), 3) << library->folders.join(", ").toStdString();
}

// Links back up to the folder or above it, and links into the kernel's own
// file systems, are not followed; a link to a folder elsewhere is.
TEST(LibraryLinks, ALinkBackUpOrIntoTheSystemIsNotFollowed)
{
    // The folder read sits one level down so that the test owns what lies above it: were "arriba"
    // or "padre" followed, "beside.mp4" would turn up among the entries.
    QTemporaryDir outer;
    const QString top = outer.filePath(QStringLiteral("elegida"));
    populate(outer.path(), {"beside.mp4", "vecina/", "vecina/x.mp4", "elegida/", "elegida/a/",
                            "elegida/a/uno.mp4"});
    const QByteArray at = QFile::encodeName(top);
    // Target first, then the link's name inside the folder read. The ".." target is resolved from
    // where the link lies, so it leads to the outer folder, the same place "arriba" reaches by its
    // full path.
    const std::pair<QByteArray, QByteArray> links[] = {
        {"/", "raiz"},
        {QFile::encodeName(outer.path()), "arriba"},
        {"..", "padre"},
        {at, "misma"},
        {at, "a/vuelta"},
        {"/proc", "proc"},
        {"/sys", "sys"},
        {"/dev", "dev"},
        {"/dev/pts", "pts"},
        {QFile::encodeName(outer.filePath(QStringLiteral("vecina"))), "vecina"},
        {at + "/a", "otra a"},
    };
    for (const auto &[target, name] : links)
        ASSERT_EQ(::symlink(target.constData(), (at + '/' + name).constData()), 0) << name.constData();

    LibraryOptions options{true};
    options.maxSongs = 50;  // should the machine be read after all, it stops soon
    QElapsedTimer clock;
    clock.start();
    const auto library = readLibrary(top, options);
    QStringList entries = library->entries;
    // "a" may have been read as "a" or as "otra a", so both are brought to one spelling. The order
    // survives the change, since either spelling sorts before "vecina".
    entries.replaceInStrings(QRegularExpression("^otra a/"), "a/");
    EXPECT_EQ(entries, QStringList({"a/uno.mp4", "vecina/x.mp4"}));
    // The top, "a" and "vecina": none of the refused links may leave a folder in this list, even
    // one that gave no song.
    EXPECT_EQ(library->folders.size(), 3) << library->folders.join(", ").toStdString();
    // Both flags must be down, or the short listing could be the work of a cap and not of the
    // links being refused.
    EXPECT_FALSE(library->truncated);
    EXPECT_FALSE(library->foldersCapped);
    EXPECT_LT(clock.elapsed(), 2000);
}

// The folder itself on a kernel's file system gives nothing.
TEST(LibraryLinks, TheSystemsOwnFoldersAreNotRead)
{
    // The list of folders must be empty too: in an ordinary reading the top folder itself is
    // counted there.
    for (const char *folder : {"/proc", "/sys", "/dev"}) {
        const auto library = readLibrary(QString::fromUtf8(folder), LibraryOptions{true});
        EXPECT_EQ(library->folders, QStringList()) << folder;
    }
}

// The top folder counts towards the cap. With a cap of 3 it is read along with two of its three
// subfolders, giving "raiz.mp4" and two more songs; which two is left open. A cap of 4 fits all
// the folders exactly and must not raise the flag.
TEST(LibraryCap, MoreFoldersThanTheCapAreSaidNotRead)
{
    QTemporaryDir dir;
    populate(dir.path(), {"raiz.mp4", "1/", "1/a.mp4", "2/", "2/b.mp4", "3/", "3/c.mp4"});
    LibraryOptions options{true};
    options.maxFolders = 3;
    auto library = readLibrary(dir.path(), options);
    EXPECT_EQ(library->folders.size(), 3);
    EXPECT_EQ(library->entries.size(), 3);
    EXPECT_TRUE(library->foldersCapped);
    options.maxFolders = 4;
    library = readLibrary(dir.path(), options);
    EXPECT_EQ(library->entries.size(), 4);
    EXPECT_FALSE(library->foldersCapped);
    // Two more ways into a folder read already count nothing.
    ASSERT_TRUE(QFile::link(dir.filePath("1"), dir.filePath("uno")));
    // The cap is still 4 and already used up, so a link counted as a new folder would raise
    // foldersCapped here.
    ASSERT_TRUE(QFile::link(dir.filePath("2"), dir.filePath("dos")));
    library = readLibrary(dir.path(), options);
    EXPECT_EQ(library->entries.size(), 4);
    EXPECT_FALSE(library->foldersCapped);
}

// The loop runs up to and including kMaxFolders, and the top counts as well, so there are two
// folders more than the cap. The one song lies in the top folder, which is read before any cap can
// bite.
TEST(LibraryCap, TheCountLineSaysTheFolderCap)
{
    QTemporaryDir dir;
    QStringList names{"a.mp4"};
    for (int i = 0; i <= library::kMaxFolders; ++i)
        names << QStringLiteral("%1/").arg(i);
    populate(dir.path(), names);
    SongLibrary songs;
    // Set before apply, so that the reading apply starts already goes into subfolders. The reading
    // ends later, hence the wait on reading() before the results are looked at.
    songs.setSubfolders(true);
    songs.apply(dir.path());
    ASSERT_SOON_WITHIN(!songs.reading(), 60000);
    EXPECT_EQ(songs.statusText(), "Hay más de 20.000 carpetas: se leen solo 20.000");
    EXPECT_EQ(songs.library()->folders.size(), library::kMaxFolders);
    EXPECT_EQ(songs.library()->entries, QStringList({"a.mp4"}));
}

// Folders nested deeper than a path can name, made and removed by their
// names in the folder above (no path reaches them).
class DeepFolders {
public:
    // Goes down one level per turn, making the folder, opening it and putting one song in it, each
    // relative to the descriptor of the level above. The kernel is thus never given more than a
    // single name, and the whole path's length does not matter. An open that fails ends the loop
    // early.
    DeepFolders(const QString &top, int depth, const QByteArray &name) : depth_(depth), name_(name)
    {
        FileDescriptor at(::open(QFile::encodeName(top).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        for (int i = 0; i < depth && at.valid(); ++i) {
            ::mkdirat(at.get(), name.constData(), 0700);
            FileDescriptor in(::openat(at.get(), name.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
            ::close(::openat(in.get(), "tema.mp4", O_WRONLY | O_CREAT | O_CLOEXEC, 0600));
            at = std::move(in);
        }
        top_ = QFile::encodeName(top);
    }
    ~DeepFolders() { removeBelow(FileDescriptor(::open(top_.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)), 0); }

private:
    // Works from the bottom up, because a folder can be removed only once it is empty: first
    // everything deeper, then this level's song, then the folder. Each call keeps its own
    // descriptor open while the deeper ones run, so a depth of 300 holds about 300 open at once; a
    // much greater depth could meet the process's limit on open files.
    void removeBelow(FileDescriptor at, int level)
    {
        if (!at.valid() || level >= depth_)
            return;
        removeBelow(FileDescriptor(::openat(at.get(), name_.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)),
                    level + 1);
        // Opened a second time because the first descriptor was handed over to the deeper call.
        FileDescriptor in(::openat(at.get(), name_.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        ::unlinkat(in.get(), "tema.mp4", 0);
        ::unlinkat(at.get(), name_.constData(), AT_REMOVEDIR);
    }
    int depth_;
    QByteArray name_, top_;
};

// Every folder is read however deep; a song whose path is too long for any
// player to open is counted, not listed, and every song listed opens.
TEST(LibraryDepth, SongsTooDeepToOpenAreCountedNotLost)
{
    // Declared before the deep folders so that it is destroyed after them: they need the top
    // folder still there to take themselves apart.
    QTemporaryDir dir;
    constexpr int kDepth = 300;
    // Each level adds 66 bytes to the path, the name and a slash, so 300 levels come to 19,800
    // bytes. Linux takes paths of up to 4096 bytes, which leaves roughly the first sixty songs
    // openable and the rest too deep.
    const DeepFolders deep(dir.path(), kDepth, QByteArray(65, 'n'));
    const auto library = readLibrary(dir.path(), LibraryOptions{true});
    EXPECT_GT(library->entries.size(), 0);
    EXPECT_GT(library->longPaths, 0);
    // There is one song per level, so listed and counted together must make 300; a song dropped
    // without a word would show here.
    EXPECT_EQ(library->entries.size() + library->longPaths, kDepth);
    for (const QString &entry : library->entries) {
        const QByteArray path = encodeFileName(dir.path() + QLatin1Char('/') + entry);
        struct stat st{};
        EXPECT_EQ(::stat(path.constData(), &st), 0) << path.size() << " bytes";
    }

    SongLibrary songs;
    songs.setSubfolders(true);
    songs.apply(dir.path());
    ASSERT_SOON(!songs.reading());
    // The numbers come from the direct reading above, so the two readings of the same folder must
    // agree on both counts.
    EXPECT_EQ(songs.statusText(), QStringLiteral("%1 canciones; %2 no se muestran (ruta demasiado larga)")
                                      .arg(library->entries.size())
                                      .arg(library->longPaths));
}

TEST(LibraryCap, MoreSongsThanTheCapAreSaidNotHidden)
{
    QTemporaryDir dir;
    populate(dir.path(), {"1.mp4", "2.mp4", "3.mp4", "4.mp4", "nota.txt", "5.cdg"});
    LibraryOptions options;
    // One less than the four songs there, so the flag must go up; a cap equal to the number of
    // songs is not a truncation.
    options.maxSongs = 3;
    auto library = readLibrary(dir.path(), options);
    EXPECT_EQ(library->entries.size(), 3);
    EXPECT_TRUE(library->truncated);
    options.maxSongs = 4;  // only songs count: the note and the lone .cdg do not
    library = readLibrary(dir.path(), options);
    EXPECT_EQ(library->entries.size(), 4);
    EXPECT_FALSE(library->truncated);
}

// A library of many songs is keyed a batch at a time beside the walk and
// sorted in two halves merged: the order, the shown names and the search
// keys are those of one plain sort of every song, with names equal but for
// letter case in code order.
TEST(LibraryOrder, ManySongsInManyFoldersComeInOnePlainSortsOrder)
{
    QTemporaryDir dir;
    QStringList files;
    const QStringList stems = {"Ángel", "angel", "Zorro", "ñandú", "Nube", "éxito", "Éxito", "b", "B", "ábaco"};
    // Folders go in pairs, 0 and 1 being "disco 0" and "Disco 0", 2 and 3 "disco 1" and "Disco 1".
    // Halving the number also gives both of a pair the same stems, so their songs differ by
    // nothing but the D. For folder 2 and i = 1 the stem is (7 + 1) % 10 = 8, "B", and the file "B
    // 1.mp4". As 7 and 10 share no factor, the stems all take their turn.
    for (int folder = 0; folder < 8; ++folder) {
        // "disco 0" and "Disco 0" hold the same names.
        const QString f = (folder % 2 ? QStringLiteral("Disco %1/") : QStringLiteral("disco %1/")).arg(folder / 2);
        files << f;
        for (int i = 0; i < 700; ++i)
            files << f + QStringLiteral("%1 %2.mp4").arg(stems[(i * 7 + folder / 2) % stems.size()]).arg(i);
    }
    populate(dir.path(), files);
    LibraryOptions options;
    options.subfolders = true;
    const auto library = readLibrary(dir.path(), options);
    ASSERT_EQ(library->entries.size(), 8 * 700);

    // Starts from the library's own entries, so the comparison below tests the order alone; the
    // count above is what shows that no song was lost.
    QStringList expected = library->entries;
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::sort(expected.begin(), expected.end(), [&](const QString &a, const QString &b) {
        const int c = collator.sortKey(displayFileName(a).toCaseFolded())
                          .compare(collator.sortKey(displayFileName(b).toCaseFolded()));
        // Names whose collation keys are equal fall back to code order, which puts "Disco 0/..."
        // before "disco 0/..." and leaves one possible result for the sort to match.
        return c != 0 ? c < 0 : a < b;
    });
    EXPECT_EQ(library->entries, expected);
    // The three lists run in parallel: index i means the same song in entries, shown and keys. The
    // sizes are asserted first because the loop indexes all of them.
    ASSERT_EQ(library->shown.size(), size_t(expected.size()));
    ASSERT_EQ(library->keys.size(), size_t(expected.size()));
    for (qsizetype i = 0; i < expected.size(); ++i) {
        ASSERT_EQ(library->shown[size_t(i)], displayFileName(library->entries[i])) << i;
        ASSERT_EQ(library->keys[size_t(i)], searchKey(library->shown[size_t(i)])) << i;
    }
}

// Only the last extension decides, so "tema.zip.mp4" is a video, and a bare "zip" without a dot
// has none. An .mp3 is no kind of its own, since a pair is listed by its .cdg.
TEST(LibraryKinds, TheExtensionSaysTheKindInAnyCase)
{
    EXPECT_EQ(songKindOf("x.CdG"), SongKind::Cdg);
    EXPECT_EQ(songKindOf("x.mpeg"), SongKind::Video);
    EXPECT_EQ(songKindOf("x.Zip"), SongKind::Zip);
    EXPECT_EQ(songKindOf("x.mp3"), SongKind::None);
    EXPECT_EQ(songKindOf("/m/Canción.zip"), SongKind::Zip);
    EXPECT_EQ(songKindOf("tema.ZIP"), SongKind::Zip);
    EXPECT_EQ(songKindOf("tema.zip.mp4"), SongKind::Video);
    EXPECT_EQ(songKindOf("zip"), SongKind::None);
    EXPECT_EQ(songKindOf("tema.zipx"), SongKind::None);
}

struct SearchCase {
    const char *what;
    const char *query;
    QStringList expected;
};

class LibrarySearch : public ::testing::TestWithParam<SearchCase> {};

// Names and query both go through searchKey, which is what lets accents and case differ between
// them. The indexes found are turned back into names, and expected follows the order of shown, not
// the closeness of the match.
TEST_P(LibrarySearch, FindsTheSongsHoldingEveryWord)
{
    const QStringList shown = {"Él y Ella.mp4",         "Última canción.cdg", "Ñandú azul.mkv",
                               "Pingüino - AMOR.webm",  "Disco 1/Amor eterno.zip",
                               "Disco 2/Canción de amor.mp4"};
    std::vector<QString> keys;
    for (const QString &s : shown)
        keys.push_back(searchKey(s));
    QStringList found;
    for (int i : findSongs(keys, searchKey(QString::fromUtf8(GetParam().query))))
        found << shown.at(i);
    EXPECT_EQ(found, GetParam().expected) << GetParam().what;
}

INSTANTIATE_TEST_SUITE_P(
    Queries, LibrarySearch,
    ::testing::Values(
        SearchCase{"accents on the name", "el y ella", {"Él y Ella.mp4"}},
        SearchCase{"accents typed", "ÚLTIMA", {"Última canción.cdg"}},
        SearchCase{"eñe is n, diaeresis is u", "nandu", {"Ñandú azul.mkv"}},
        SearchCase{"letter case", "pinguino amor", {"Pingüino - AMOR.webm"}},
        SearchCase{"several words in any order", "amor disco",
                   {"Disco 1/Amor eterno.zip", "Disco 2/Canción de amor.mp4"}},
        SearchCase{"a folder part of the name", "disco 2", {"Disco 2/Canción de amor.mp4"}},
        SearchCase{"extra spaces", "  cancion   amor ", {"Disco 2/Canción de amor.mp4"}},
        SearchCase{"no match", "zzz", {}},
        SearchCase{"empty finds everything", "",
                   {"Él y Ella.mp4", "Última canción.cdg", "Ñandú azul.mkv", "Pingüino - AMOR.webm",
                    "Disco 1/Amor eterno.zip", "Disco 2/Canción de amor.mp4"}}),
    [](const auto &param) { return std::to_string(param.index); });

// The earlier result limits the next search, which holds only while the new query extends the old
// one: whatever has "amore" also has "amo". The indexes returned still refer to keys, not to
// positions in the earlier result.
TEST(LibrarySearchNarrowing, TypingOnSearchesOnlyWhatWasFound)
{
    const std::vector<QString> keys = {searchKey("amor"), searchKey("amores"), searchKey("mora")};
    const std::vector<int> first = findSongs(keys, searchKey("amo"));
    ASSERT_EQ(first, (std::vector<int>{0, 1}));
    EXPECT_EQ(findSongs(keys, searchKey("amore"), &first), (std::vector<int>{1}));
}

} // namespace
