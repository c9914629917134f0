// Zipped songs unpacked from zips made at test time, good and hostile: the
// song's files and nothing else land in the folder, a refusal leaves it
// empty and says why in Spanish, nothing is written anywhere else, and the
// memory and disk the work takes stay bounded whatever the zip claims.

#include "core/fsname.h"
#include "core/syserror.h"
#include "fixtures.h"
#include "library/zipconstants.h"
#include "library/zipsong.h"
#include "memorypeak.h"
#include "zipfixtures.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "../settings/casename.h"

#include <atomic>
#include <csignal>
#include <malloc.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>

namespace {

using namespace lirana::library;
using lirana::test::namesIn;
using lirana::test::payload;
using lirana::test::testZip;

QString text(const char *utf8) { return QString::fromUtf8(utf8); }

// The whole message a refusal of the zip shows.
QString refusal(const QString &zip, const QString &reason)
{
    return text(kCannotUnpack).arg(lirana::boxFileName(zip), reason);
}

struct UnpackCase {
    const char *name;
    const char *zip;
    // A good zip: the file handed to the player, the one beside it, and
    // which payloads they hold.
    QByteArray play;
    QByteArray beside;
    const char *playKind;
    const char *besideKind;
    // A refused zip: the reason, and what fills its %1 and %2.
    const char *reason;
    QByteArray arg1;
    const char *arg2;
    // The most any one file may grow to on disk while it unpacks.
    qint64 diskBound;
};

void PrintTo(const UnpackCase &c, std::ostream *os) { *os << c.name; }

constexpr qint64 kKiB = 1024, kMiB = 1024 * kKiB;

UnpackCase good(const char *name, const char *zip, QByteArray play, const char *playKind,
                QByteArray beside = {}, const char *besideKind = nullptr)
{
    return {name, zip, play, beside, playKind, besideKind, nullptr, {}, nullptr, 300 * kKiB};
}

UnpackCase refused(const char *name, const char *zip, const char *reason, QByteArray arg1 = {},
                   const char *arg2 = nullptr, qint64 diskBound = 0)
{
    return {name, zip, {}, {}, nullptr, nullptr, reason, arg1, arg2, diskBound};
}

QString expectedReason(const UnpackCase &c)
{
    QString reason = text(c.reason);
    if (!c.arg1.isNull() && c.arg2)
        return reason.arg(lirana::boxFileName(lirana::decodeFileName(c.arg1)), text(c.arg2));
    if (!c.arg1.isNull())
        return reason.arg(lirana::boxFileName(lirana::decodeFileName(c.arg1)));
    if (c.arg2)
        return reason.arg(text(c.arg2));
    return reason;
}

// A file over the size limit cannot be written past it: the write fails
// instead of the process being stopped, and the refusal would then name the
// failed write rather than the zip's fault.
class FileSizeLimit {
public:
    explicit FileSizeLimit(qint64 bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &saved_);
        oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{rlim_t(bytes), saved_.rlim_max};
        ok_ = ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, oldHandler_);
    }
    bool ok() const { return ok_; }

private:
    rlimit saved_{};
    void (*oldHandler_)(int) = nullptr;
    bool ok_ = false;
};

// Where the unpacking happens: the folder inside a parent that holds
// nothing else, and a working folder of its own, so a stray write shows.
struct Place {
    Place()
    {
        EXPECT_TRUE(lirana::test::makePrivateFolder(folder));
        previousCwd = QDir::currentPath();
        QDir::setCurrent(cwd.path());
    }
    ~Place()
    {
        QDir::setCurrent(previousCwd);
        lirana::test::removeFilesIn(folder);
    }
    QTemporaryDir parent;
    QTemporaryDir cwd;
    const QString folder = parent.filePath(QStringLiteral("canciones"));
    QString previousCwd;
};

// Growth of the peak resident memory over the unpacking, allowed for
// libarchive's buffers and the listing of any zip the cases hold.
constexpr qint64 kMemoryBound = 8 * kMiB;

class UnpackSong : public ::testing::TestWithParam<UnpackCase> {};

TEST_P(UnpackSong, WritesOnlyTheSongOrNothing)
{
    const UnpackCase &c = GetParam();
    const QString zip = testZip(c.zip);
    ASSERT_TRUE(QFile::exists(zip)) << c.zip;
    Place place;
    const QStringList cwdBefore = namesIn(place.cwd.path());
    const QStringList parentBefore = namesIn(place.parent.path());

    QString played, error;
    malloc_trim(0);
    ASSERT_TRUE(lirana::test::resetPeak());
    const qint64 before = lirana::test::statusKb("VmRSS:");
    {
        const FileSizeLimit limit(c.diskBound);
        ASSERT_TRUE(limit.ok());
        try {
            played = lirana::unpackSong(zip, place.folder);
        } catch (const lirana::Error &e) {
            error = e.text();
        }
    }
    const qint64 grown = (lirana::test::statusKb("VmHWM:") - before) * 1024;

    if (c.reason) {
        EXPECT_EQ(error, refusal(zip, expectedReason(c)));
        EXPECT_EQ(played, QString());
        EXPECT_EQ(namesIn(place.folder), QStringList());
    } else {
        ASSERT_EQ(error, QString());
        const QString play = lirana::decodeFileName(c.play);
        EXPECT_EQ(played, place.folder + QLatin1Char('/') + play);
        QStringList expected{play};
        if (!c.beside.isEmpty())
            expected << lirana::decodeFileName(c.beside);
        expected.sort();
        EXPECT_EQ(namesIn(place.folder), expected);
        const auto bytesOf = [&](const QByteArray &name) {
            return lirana::test::bytesOf(place.folder + QLatin1Char('/') + lirana::decodeFileName(name));
        };
        EXPECT_TRUE(bytesOf(c.play) == payload(c.playKind)) << "content of " << c.play.constData();
        if (!c.beside.isEmpty()) {
            EXPECT_TRUE(bytesOf(c.beside) == payload(c.besideKind))
                << "content of " << c.beside.constData();
        }
        struct stat st {};
        ASSERT_EQ(::lstat(lirana::encodeFileName(played).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0600u);
    }
    // Nothing beside the folder, in the working folder or at the root.
    EXPECT_EQ(namesIn(place.parent.path()), parentBefore);
    EXPECT_EQ(namesIn(place.cwd.path()), cwdBefore);
    EXPECT_FALSE(QFile::exists(QStringLiteral("/lirana-zip-test-abs.mp4")));
#ifndef __SANITIZE_ADDRESS__
    EXPECT_LE(grown, kMemoryBound) << "peak grew " << grown / kMiB << " MiB";
#else
    // AddressSanitizer's quarantine and padding say nothing of our own peak.
    (void)grown;
#endif
}

const char kOneGiBInMb[] = "1024";

INSTANTIATE_TEST_SUITE_P(
    Zips, UnpackSong,
    ::testing::Values(
        good("video", "video.zip", "Cancion de prueba.mp4", "video"),
        good("video upper-case ending, UTF-8 name", "video-upper.zip",
             "Canción Ñandú.MKV", "video"),
        good("video stored, not deflated", "video-stored.zip", "clip.webm", "video"),
        good("pair", "pair.zip", "Tema 1.cdg", "cdg", "Tema 1.mp3", "mp3"),
        good("pair with readme, endings in any case", "pair-readme.zip", "Tema 2.CDG", "cdg",
             "Tema 2.Mp3", "mp3"),
        good("name in an old code page kept as bytes", "latin-name.zip", "canci\xa2n.mp4",
             "video"),
        good("pair with the sizes after the data", "sizes-after-data.zip", "Tema 3.cdg", "cdg",
             "Tema 3.mp3", "mp3"),
        good("sixteen entries", "fifteen-extras.zip", "ok.mp4", "video"),
        good("a comment of 64 KiB", "long-comment.zip", "Comentado.mp4", "video"),
        good("a program before the zip", "self-extracting.zip", "Cancion de prueba.mp4", "video"),
        refused("parent folder", "dotdot.zip", kNotPlainName, "../x.mp4"),
        refused("dot dot alone", "dotdot-alone.zip", kNotPlainName, ".."),
        refused("absolute path", "absolute.zip", kNotPlainName, "/lirana-zip-test-abs.mp4"),
        refused("subfolder", "subfolder.zip", kNotPlainName, "sub/x.mp4"),
        // libarchive reads a backslash as the folder separator it meant.
        refused("backslash", "backslash.zip", kNotPlainName, "sub/x.mp4"),
        refused("folder entry", "folder-entry.zip", kNotPlainName, "canciones/"),
        refused("line break in the name", "control-char.zip", kNotPlainName, "x\ny.mp4"),
        refused("symbolic link", "symlink.zip", kNotRegular, "x.mp4"),
        refused("two videos", "two-videos.zip", kManySongs),
        refused("same video twice", "same-video-twice.zip", kRepeatedName, "a.mp4"),
        refused("two pairs", "two-pairs.zip", kManySongs),
        refused("video and pair", "video-and-pair.zip", kManySongs),
        refused("cdg without mp3", "cdg-alone.zip", kMissingAudio, "a.cdg"),
        refused("mp3 without cdg", "mp3-alone.zip", kMissingGraphics, "a.mp3"),
        refused("pair names differ in case", "pair-names-differ.zip", kMissingAudio, "a.cdg"),
        refused("no song", "only-readme.zip", kNoSong),
        refused("seventeen entries", "seventeen.zip", kTooManyEntries, {}, "16"),
        refused("ten thousand entries", "ten-thousand.zip", kTooManyEntries, {}, "16"),
        refused("10 GiB bomb", "bomb-10g.zip", kTooLarge, "bomba.mp4", kOneGiBInMb),
        // Read through to count the entries; nothing is written.
        refused("10 GiB bomb with its sizes after the data", "bomb-sizes-after.zip", kTooPacked,
                "bomba.mp4", "200"),
        refused("bomb lying about its size", "bomb-lying.zip", kLargerThanSaid, "bomba.mp4",
                nullptr, 4 * kMiB),
        // Stopped past the slack, long before its 100 MiB.
        refused("ratio over the limit once unpacking", "ratio.zip", kTooPacked, "ceros.mp4",
                "200", kRatioSlackBytes + 8 * kMiB),
        refused("encrypted, traditional", "encrypted-traditional.zip", kEncrypted),
        refused("encrypted, AES", "encrypted-aes.zip", kEncrypted),
        refused("text", "text.zip", kNotAZip),
        refused("garbage after a zip signature", "garbage.zip", kDamaged),
        refused("empty file", "nothing.zip", kNotAZip),
        refused("empty zip", "empty.zip", kNoSong),
        // Refused before libarchive reads the whole directory into memory.
        refused("one entry, a directory listing it 60,000 times", "long-directory.zip",
                kDamaged)),
    lirana::test::ByName());

TEST(UnpackSongPlaces, RefusesWhatIsNotAFile)
{
    Place place;
    const QString fifo = place.cwd.filePath(QStringLiteral("tuberia.zip"));
    ASSERT_EQ(::mkfifo(fifo.toUtf8().constData(), 0600), 0);
    for (const QString &path : {fifo, place.cwd.path()}) {
        try {
            lirana::unpackSong(path, place.folder);
            ADD_FAILURE() << "unpacked " << path.toStdString();
        } catch (const lirana::Error &e) {
            EXPECT_EQ(e.text(), refusal(path, text(kNotAFile)));
        }
    }
    const QString missing = place.cwd.filePath(QStringLiteral("no-existe.zip"));
    try {
        lirana::unpackSong(missing, place.folder);
        ADD_FAILURE() << "unpacked a missing file";
    } catch (const lirana::Error &e) {
        EXPECT_EQ(e.text(), refusal(missing, text(kCannotRead).arg(lirana::systemErrorText(ENOENT))));
    }
    EXPECT_EQ(namesIn(place.folder), QStringList());
}

// The folder handed in must be ours alone: never a link to one, never one
// others can write into.
TEST(UnpackSongPlaces, RefusesAFolderThatIsNotPrivate)
{
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("destino"));
    ASSERT_TRUE(lirana::test::makePrivateFolder(target));
    const QString link = dir.filePath(QStringLiteral("enlace"));
    ASSERT_TRUE(QFile::link(target, link));
    const QString open = dir.filePath(QStringLiteral("abierta"));
    ASSERT_TRUE(QDir().mkdir(open));
    ASSERT_EQ(::chmod(open.toUtf8().constData(), 0777), 0);

    for (const auto &[folder, why] : {std::pair{link, text(kFolderIsLink)},
                                      std::pair{open, text(kFolderOpen)}}) {
        try {
            lirana::unpackSong(testZip("video.zip"), folder);
            ADD_FAILURE() << "unpacked into " << folder.toStdString();
        } catch (const lirana::Error &e) {
            EXPECT_EQ(e.text(), text(kBadFolder).arg(folder, why));
        }
        EXPECT_EQ(namesIn(folder), QStringList());
    }
    EXPECT_EQ(namesIn(target), QStringList());
}

TEST(UnpackSongCancel, SetBeforeStartWritesNothing)
{
    Place place;
    const std::atomic<bool> cancel{true};
    EXPECT_THROW(lirana::unpackSong(testZip("pair.zip"), place.folder, {}, &cancel),
                 lirana::UnpackCancelled);
    EXPECT_EQ(namesIn(place.folder), QStringList());
}

// Cancelled while a gigabyte is being written: it stops and the partial
// file goes.
TEST(UnpackSongCancel, MidwayRemovesThePartialFile)
{
    Place place;
    const QByteArray partial = (place.folder + QStringLiteral("/ceros.mp4")).toUtf8();
    std::atomic<bool> cancel{false}, seen{false};
    std::thread watcher([&] {
        struct stat st {};
        for (int i = 0; i < 60000 && !cancel; ++i) {
            if (::stat(partial.constData(), &st) == 0 && st.st_size > 0) {
                seen = true;
                cancel = true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    lirana::ZipLimits limits;
    limits.maxRatio = 2000; // let the zeros through
    try {
        lirana::unpackSong(testZip("zeros-1g.zip"), place.folder, limits, &cancel);
        ADD_FAILURE() << "not cancelled";
    } catch (const lirana::UnpackCancelled &e) {
        EXPECT_EQ(e.text(), refusal(testZip("zeros-1g.zip"), text(kCancelled)));
    }
    cancel = true;
    watcher.join();
    EXPECT_TRUE(seen);
    EXPECT_EQ(namesIn(place.folder), QStringList());
}

} // namespace
