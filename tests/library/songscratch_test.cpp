// The scratch folder zipped songs are unpacked into: where it is made, that
// it is ours alone, that nothing foreign at its place is used or touched,
// and that clearing and removing it reach only the files it holds.

#include "core/errors.h"
#include "core/fsname.h"
#include "fixtures.h"
#include "library/songscratch.h"
#include "library/zipconstants.h"
#include "zipfixtures.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "../settings/casename.h"

#include <functional>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace lirana::library;
using lirana::SongScratch;
using lirana::test::namesIn;

// These tests run SongScratch on real temporary folders and judge it by lstat modes and folder
// listings as well as by its own answers. Either a test hands it a base folder, or Environment
// pins the variables from which the default constructor and the static removeLeftover each work
// out the place. One table of cases covers the choice of place, another the things that may
// already stand there. In both, the thing is set up first, then prepare, clear or remove runs, and
// the disk is looked at again.
QString text(const char *utf8) { return QString::fromUtf8(utf8); }

// Sets (or, with nullopt, unsets) a variable for the test's length.
class Environment {
public:
    // The initialisers save the old state before the body changes it. Only the pointer to the name
    // is kept, so the name must outlive the object; literals and constants do.
    Environment(const char *name, const std::optional<QByteArray> &value)
        : name_(name), had_(qEnvironmentVariableIsSet(name)), saved_(qgetenv(name))
    {
        if (value)
            qputenv(name, *value);
        else
            qunsetenv(name);
    }
    ~Environment()
    {
        // qgetenv gives an empty array both for an unset variable and for an empty one, so had_
        // decides which of the two is put back.
        if (had_)
            qputenv(name_, saved_);
        else
            qunsetenv(name_);
    }

private:
    const char *name_;
    bool had_;
    QByteArray saved_;
};

// Type and permission bits of what stands at the path itself: lstat does not follow a link. A path
// with nothing there gives 0, which the tests read as "gone".
mode_t modeOf(const QString &path)
{
    struct stat st {};
    return ::lstat(lirana::encodeFileName(path).constData(), &st) == 0 ? st.st_mode : 0;
}

TEST(SongScratch, MadePrivateInTheGivenFolderWhateverTheUmask)
{
    QTemporaryDir base;
    const SongScratch scratch(base.path());
    EXPECT_EQ(scratch.path(), base.filePath(QStringLiteral("lirana-canciones")));
    // A umask that would take the owner's own writing away.
    const mode_t umaskBefore = ::umask(0277);
    QString made;
    // Under this umask a plain mkdir with 0700 would give 0700 & ~0277 = 0500, a folder its owner
    // cannot write to. The macro catches a throw, so the umask of the whole process is put back
    // either way.
    EXPECT_NO_THROW(made = scratch.prepare());
    ::umask(umaskBefore);
    EXPECT_EQ(made, scratch.path());
    EXPECT_TRUE(S_ISDIR(modeOf(made)));
    // The mask 07777 takes in the set-id and sticky bits too, so the mode must be exactly 0700.
    EXPECT_EQ(modeOf(made) & 07777, 0700u);
    // A second time it finds its own folder and keeps it.
    lirana::test::touch(made + QStringLiteral("/a.mp4"));
    EXPECT_EQ(scratch.prepare(), made);
    EXPECT_EQ(namesIn(made), QStringList{QStringLiteral("a.mp4")});
}

struct PlaceCase {
    const char *name;
    bool overrideBase;  // LIRANA_SCRATCH_DIR set
    const char *runtime; // XDG_RUNTIME_DIR: "private", "open", "relative", or null for unset
    const char *expected; // "base", "runtime" or "temp"
};

// GoogleTest finds this by argument lookup and prints the case's name instead of its raw bytes.
void PrintTo(const PlaceCase &c, std::ostream *os) { *os << c.name; }

class ScratchPlace : public ::testing::TestWithParam<PlaceCase> {};

TEST_P(ScratchPlace, FollowsTheEnvironment)
{
    const PlaceCase &c = GetParam();
    QTemporaryDir base, runtime, temp;
    const QString privateRuntime = runtime.filePath(QStringLiteral("privada"));
    ASSERT_TRUE(lirana::test::makePrivateFolder(privateRuntime));
    const QString openRuntime = runtime.filePath(QStringLiteral("abierta"));
    ASSERT_TRUE(QDir().mkdir(openRuntime));
    // Set outright, because mkdir obeys the umask: with 077 the folder would come out 0700 and not
    // be open at all.
    ASSERT_EQ(::chmod(openRuntime.toUtf8().constData(), 0755), 0);

    // Stays nullopt when the case has no runtime value, and Environment then unsets the variable.
    std::optional<QByteArray> runtimeValue;
    if (c.runtime && qstrcmp(c.runtime, "private") == 0)
        runtimeValue = privateRuntime.toUtf8();
    else if (c.runtime && qstrcmp(c.runtime, "open") == 0)
        runtimeValue = openRuntime.toUtf8();
    else if (c.runtime)
        runtimeValue = QByteArray("relativa");
    const Environment scratchBase(kScratchBaseVariable,
                                  c.overrideBase ? std::optional(base.path().toUtf8())
                                                 : std::nullopt);
    const Environment runtimeFolder(kRuntimeVariable, runtimeValue);
    // Changed only after the three temporary folders were made, so they do not land inside one
    // another. The fallback place now falls in temp and not in the machine's shared folder.
    const Environment tmp("TMPDIR", temp.path().toUtf8());

    // Only the name in the temporary folder carries the effective user id: user 1000 gets
    // lirana-canciones-1000.
    const QString expected =
        qstrcmp(c.expected, "base") == 0      ? base.filePath(QStringLiteral("lirana-canciones"))
        : qstrcmp(c.expected, "runtime") == 0 ? privateRuntime + QStringLiteral("/lirana-canciones")
                                              : temp.filePath(QStringLiteral("lirana-canciones-%1")
                                                                  .arg(::geteuid()));
    const SongScratch scratch;
    EXPECT_EQ(scratch.path(), expected);
    EXPECT_EQ(scratch.prepare(), expected);
    EXPECT_EQ(modeOf(expected) & 07777, 0700u);
    // Static, so it works out the place again from the environment; the three variables must still
    // be set here.
    EXPECT_TRUE(SongScratch::removeLeftover());
    EXPECT_EQ(modeOf(expected), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Environments, ScratchPlace,
    ::testing::Values(PlaceCase{"override", true, "private", "base"},
                      PlaceCase{"runtime folder", false, "private", "runtime"},
                      PlaceCase{"runtime folder open to others", false, "open", "temp"},
                      PlaceCase{"runtime folder relative", false, "relative", "temp"},
                      PlaceCase{"no runtime folder", false, nullptr, "temp"}),
    lirana::test::ByName());

// What may stand at the scratch folder's place in a shared temporary
// folder: each is refused, and left as it was.
struct ForeignCase {
    const char *name;
    // Puts the thing at path and returns false if it could not, which skips the case.
    std::function<bool(const QString &path, const QString &elsewhere)> make;
    const char *reason;
};

void PrintTo(const ForeignCase &c, std::ostream *os) { *os << c.name; }

class ForeignScratch : public ::testing::TestWithParam<ForeignCase> {};

TEST_P(ForeignScratch, IsRefusedAndLeftAlone)
{
    const ForeignCase &c = GetParam();
    QTemporaryDir base, elsewhere;
    const SongScratch scratch(base.path());
    // A file of someone's elsewhere, which a link at the place could lead to.
    lirana::test::touch(elsewhere.filePath(QStringLiteral("suyo.mp4")), "suyo");
    if (!c.make(scratch.path(), elsewhere.path()))
        GTEST_SKIP() << "cannot make it here";
    const mode_t modeBefore = modeOf(scratch.path());

    const QString expected = text(kBadFolder).arg(scratch.path(), text(c.reason));
    // ADD_FAILURE does not end the test, so clear is tried even when prepare wrongly succeeds.
    // Both must give the same message.
    for (const auto &operation : {std::function<void()>([&] { scratch.prepare(); }),
                                  std::function<void()>([&] { scratch.clear(); })}) {
        try {
            operation();
            ADD_FAILURE() << "used it";
        } catch (const lirana::Error &e) {
            EXPECT_EQ(e.text(), expected);
        }
    }
    // Unlike prepare and clear, remove reports the refusal by its result and does not throw.
    EXPECT_FALSE(scratch.remove());
    EXPECT_EQ(modeOf(scratch.path()), modeBefore);
    EXPECT_EQ(namesIn(elsewhere.path()), QStringList{QStringLiteral("suyo.mp4")});
    // The mode came from lstat, so a link to a folder does not count here; what it leads to was
    // checked just above.
    if (S_ISDIR(modeBefore)) {
        EXPECT_EQ(namesIn(scratch.path()), QStringList{QStringLiteral("suyo.mp4")});
    }
}

// Makes a folder with one file in it, then gives it the owner and mode asked for. The file goes in
// first, while the folder is still ours and private. The final chmod is free of the umask, which
// at 022 would turn a mkdir with 0777 into 0755. A group of -1 leaves the group as it is.
bool folderWith(const QString &path, mode_t mode, uid_t owner)
{
    const QByteArray bytes = path.toUtf8();
    if (::mkdir(bytes.constData(), 0700) != 0)
        return false;
    lirana::test::touch(path + QStringLiteral("/suyo.mp4"), "suyo");
    return ::chown(bytes.constData(), owner, gid_t(-1)) == 0 && ::chmod(bytes.constData(), mode) == 0;
}

INSTANTIATE_TEST_SUITE_P(
    Things, ForeignScratch,
    ::testing::Values(
        ForeignCase{"link to a private folder",
                    [](const QString &path, const QString &elsewhere) {
                        // The target is a QTemporaryDir, private and our own, so a check that
                        // followed the link would find nothing wrong with it.
                        return QFile::link(elsewhere, path);
                    },
                    kFolderIsLink},
        ForeignCase{"link to nowhere",
                    [](const QString &path, const QString &elsewhere) {
                        // A check that follows links would see nothing here and take the place for
                        // free.
                        return QFile::link(elsewhere + QStringLiteral("/nada"), path);
                    },
                    kFolderIsLink},
        ForeignCase{"plain file",
                    [](const QString &path, const QString &) {
                        lirana::test::touch(path, "x");
                        return QFile::exists(path);
                    },
                    kFolderNotFolder},
        ForeignCase{"folder open to others",
                    [](const QString &path, const QString &) {
                        // The owner is right, which leaves the mode as the only ground for
                        // refusal.
                        return folderWith(path, 0777, ::geteuid());
                    },
                    kFolderOpen},
        // Only the superuser can give a folder away.
        ForeignCase{"folder of another user",
                    [](const QString &path, const QString &) {
                        // For other users the && stops before anything is made, and the case is
                        // skipped. Mode 0700 leaves the owner as the only thing wrong.
                        return ::geteuid() == 0 && folderWith(path, 0700, 65534);
                    },
                    kFolderForeign}),
    lirana::test::ByName());

TEST(SongScratch, ClearRemovesOnlyPlainFiles)
{
    QTemporaryDir base, elsewhere;
    const SongScratch scratch(base.path());
    const QString folder = scratch.prepare();
    const QString outside = elsewhere.filePath(QStringLiteral("fuera.mp4"));
    lirana::test::touch(outside, "fuera");
    lirana::test::touch(folder + QStringLiteral("/Tema 1.cdg"), "cdg");
    lirana::test::touch(folder + QStringLiteral("/Tema 1.mp3"), "mp3");
    // A lone 0xa2 byte is not valid UTF-8, so the path is put together as bytes. The guard is
    // declared after base and so is destroyed before it, while the folder still stands.
    const QByteArray latin = lirana::encodeFileName(folder) + "/canci\xa2n.mp4";
    lirana::test::RemovedByBytes latinGuard(latin);
    QFile latinFile(QFile::decodeName(latin));
    ASSERT_TRUE(latinFile.open(QIODevice::WriteOnly));
    latinFile.close();
    ASSERT_TRUE(QFile::link(outside, folder + QStringLiteral("/enlace.mp4")));
    ASSERT_TRUE(QDir(folder).mkdir(QStringLiteral("sub")));

    scratch.clear();
    EXPECT_EQ(namesIn(folder), (QStringList{QStringLiteral("enlace.mp4"), QStringLiteral("sub")}));
    // The link enlace.mp4 leads to this file; its content shows that clear did not reach through
    // the link.
    QFile kept(outside);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("fuera"));
    // What it could not have made keeps it from going.
    EXPECT_FALSE(scratch.remove());
    EXPECT_TRUE(QFile::exists(outside));
}

TEST(SongScratch, LeftoverOfACrashIsRemovedAtStart)
{
    QTemporaryDir base;
    const Environment scratchBase(kScratchBaseVariable, base.path().toUtf8());
    // The SongScratch is a temporary, gone at the end of this statement, while its folder stays
    // behind as it would after a crash.
    const QString folder = SongScratch().prepare();
    lirana::test::touch(folder + QStringLiteral("/a.cdg"), "cdg");
    lirana::test::touch(folder + QStringLiteral("/a.mp3"), "mp3");
    EXPECT_TRUE(SongScratch::removeLeftover());
    EXPECT_EQ(namesIn(base.path()), QStringList());
    // Nothing left over is no failure, and clearing nothing does nothing.
    EXPECT_TRUE(SongScratch::removeLeftover());
    // With no folder there, clear must neither throw nor make one; the listing below checks the
    // second part.
    EXPECT_NO_THROW(SongScratch().clear());
    EXPECT_EQ(namesIn(base.path()), QStringList());
}

} // namespace
