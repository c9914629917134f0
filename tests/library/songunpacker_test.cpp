// The unpacker the window uses: the answer comes as a signal on the
// interface thread, only the latest start is answered, and the scratch
// folder holds only the latest song's files and goes with the unpacker.

#include "fixtures.h"
#include "library/songunpacker.h"
#include "library/zipconstants.h"
#include "zipfixtures.h"

#include <QDir>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <memory>
#include <sys/stat.h>

namespace {

using lirana::SongScratch;
using lirana::SongUnpacker;
using lirana::test::namesIn;
using lirana::test::testZip;

// Generous, for a machine building and testing at the same time.
constexpr int kUnpackWaitMs = 60000;

struct Unpacker {
    explicit Unpacker(const lirana::ZipLimits &limits = {})
        : unpacker(std::make_unique<SongUnpacker>(SongScratch(base.path()), limits))
    {
        QObject::connect(unpacker.get(), &SongUnpacker::ready, unpacker.get(), [this] {
            onInterfaceThread = onInterfaceThread && QThread::currentThread() == qApp->thread();
        });
        QObject::connect(unpacker.get(), &SongUnpacker::failed, unpacker.get(), [this] {
            onInterfaceThread = onInterfaceThread && QThread::currentThread() == qApp->thread();
        });
    }
    QString folder() const { return unpacker->scratch().path(); }
    // Waits until the file shows in the folder with some bytes in it.
    bool appears(const QString &name) const
    {
        const QByteArray path = (folder() + QLatin1Char('/') + name).toUtf8();
        return QTest::qWaitFor(
            [&] {
                struct stat st {};
                return ::stat(path.constData(), &st) == 0 && st.st_size > 0;
            },
            kUnpackWaitMs);
    }

    QTemporaryDir base;
    std::unique_ptr<SongUnpacker> unpacker;
    QSignalSpy ready{unpacker.get(), &SongUnpacker::ready};
    QSignalSpy failed{unpacker.get(), &SongUnpacker::failed};
    bool onInterfaceThread = true;
};

// Raised so the gigabyte of zeros is a song that takes seconds to unpack.
lirana::ZipLimits slowLimits()
{
    lirana::ZipLimits limits;
    limits.maxRatio = 2000;
    return limits;
}

TEST(SongUnpacker, AnswersReadyWithTheFileToPlay)
{
    Unpacker u;
    u.unpacker->start(testZip("pair.zip"));
    ASSERT_SOON_WITHIN(u.ready.count() == 1, kUnpackWaitMs);
    EXPECT_EQ(u.ready.at(0).at(0).toString(), u.folder() + QStringLiteral("/Tema 1.cdg"));
    EXPECT_EQ(namesIn(u.folder()),
              (QStringList{QStringLiteral("Tema 1.cdg"), QStringLiteral("Tema 1.mp3")}));
    EXPECT_EQ(u.failed.count(), 0);
    EXPECT_TRUE(u.onInterfaceThread);

    // The next song's files replace the last one's.
    u.unpacker->start(testZip("video.zip"));
    ASSERT_SOON_WITHIN(u.ready.count() == 2, kUnpackWaitMs);
    EXPECT_EQ(namesIn(u.folder()), QStringList{QStringLiteral("Cancion de prueba.mp4")});
}

TEST(SongUnpacker, AnswersFailedWithTheReason)
{
    Unpacker u;
    u.unpacker->start(testZip("video.zip"));
    ASSERT_SOON_WITHIN(u.ready.count() == 1, kUnpackWaitMs);
    const QString zip = testZip("dotdot.zip");
    u.unpacker->start(zip);
    ASSERT_SOON_WITHIN(u.failed.count() == 1, kUnpackWaitMs);
    EXPECT_EQ(u.failed.at(0).at(0).toString(),
              QString::fromUtf8(lirana::library::kCannotUnpack)
                  .arg(zip, QString::fromUtf8(lirana::library::kNotPlainName)
                                .arg(QStringLiteral("../x.mp4"))));
    EXPECT_EQ(u.ready.count(), 1);
    EXPECT_EQ(namesIn(u.folder()), QStringList());
    EXPECT_EQ(namesIn(u.base.path()), QStringList{QStringLiteral("lirana-canciones")});
    EXPECT_TRUE(u.onInterfaceThread);
}

// A song chosen while another unpacks: the other stops, and only the
// latest is answered.
TEST(SongUnpacker, NewerStartCancelsTheOlder)
{
    Unpacker u(slowLimits());
    u.unpacker->start(testZip("zeros-1g.zip"));
    ASSERT_TRUE(u.appears(QStringLiteral("ceros.mp4")));
    u.unpacker->start(testZip("video.zip"));
    ASSERT_SOON_WITHIN(u.ready.count() == 1, kUnpackWaitMs);
    EXPECT_EQ(u.ready.at(0).at(0).toString(), u.folder() + QStringLiteral("/Cancion de prueba.mp4"));
    EXPECT_EQ(namesIn(u.folder()), QStringList{QStringLiteral("Cancion de prueba.mp4")});

    // Started one after the other with no time between: the first one's
    // answer, even when it is done, is not heard.
    u.unpacker->start(testZip("dotdot.zip"));
    u.unpacker->start(testZip("pair.zip"));
    ASSERT_SOON_WITHIN(u.ready.count() == 2, kUnpackWaitMs);
    QTest::qWait(300);
    EXPECT_EQ(u.ready.count(), 2);
    EXPECT_EQ(u.ready.at(1).at(0).toString(), u.folder() + QStringLiteral("/Tema 1.cdg"));
    EXPECT_EQ(u.failed.count(), 0);
}

TEST(SongUnpacker, DiscardStopsAndEmptiesTheFolder)
{
    Unpacker u(slowLimits());
    u.unpacker->start(testZip("video.zip"));
    ASSERT_SOON_WITHIN(u.ready.count() == 1, kUnpackWaitMs);
    u.unpacker->discard();
    EXPECT_SOON_WITHIN(namesIn(u.folder()).isEmpty(), kUnpackWaitMs);

    u.unpacker->start(testZip("zeros-1g.zip"));
    ASSERT_TRUE(u.appears(QStringLiteral("ceros.mp4")));
    u.unpacker->discard();
    EXPECT_SOON_WITHIN(namesIn(u.folder()).isEmpty(), kUnpackWaitMs);
    QTest::qWait(300);
    EXPECT_EQ(u.ready.count(), 1);
    EXPECT_EQ(u.failed.count(), 0);
}

TEST(SongUnpacker, GoingAwayRemovesTheFolder)
{
    {
        Unpacker u;
        u.unpacker->start(testZip("video.zip"));
        ASSERT_SOON_WITHIN(u.ready.count() == 1, kUnpackWaitMs);
        u.unpacker.reset();
        EXPECT_EQ(namesIn(u.base.path()), QStringList());
    }
    // In the middle of a gigabyte.
    Unpacker u(slowLimits());
    u.unpacker->start(testZip("zeros-1g.zip"));
    ASSERT_TRUE(u.appears(QStringLiteral("ceros.mp4")));
    u.unpacker.reset();
    EXPECT_EQ(namesIn(u.base.path()), QStringList());
}

// A stranger's folder at the scratch place: refused with the reason, and
// nothing written into it.
TEST(SongUnpacker, RefusesAForeignScratchFolder)
{
    Unpacker u;
    QTemporaryDir elsewhere;
    ASSERT_TRUE(QFile::link(elsewhere.path(), u.folder()));
    u.unpacker->start(testZip("video.zip"));
    ASSERT_SOON_WITHIN(u.failed.count() == 1, kUnpackWaitMs);
    EXPECT_EQ(u.failed.at(0).at(0).toString(),
              QString::fromUtf8(lirana::library::kBadFolder)
                  .arg(u.folder(), QString::fromUtf8(lirana::library::kFolderIsLink)));
    EXPECT_EQ(namesIn(elsewhere.path()), QStringList());
    const QString folder = u.folder();
    u.unpacker.reset();
    EXPECT_TRUE(QFileInfo(folder).isSymLink());
}

} // namespace
