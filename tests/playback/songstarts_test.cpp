// The transport on its own: who hears a song start and end, what it says
// plays now, and what each way of starting does with a file that is gone.

#include "fakes.h"
#include "fixtures.h"
#include "library/songscratch.h"
#include "playback/transport.h"

#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using lirana::Song;
using lirana::Transport;
using lirana::test::FakeVideoPlayer;

struct Stage {
    QTemporaryDir dir;
    FakeVideoPlayer player;
    Transport transport{&player, lirana::SongScratch(dir.filePath(QStringLiteral("scratch")))};
    QString song(const char *name) const { return dir.filePath(QString::fromUtf8(name)); }
};

TEST(SongStarts, EveryListenerHearsTheStartAndTheEndWithTheSinger)
{
    Stage s;
    lirana::test::touch(s.song("Tema.mp4"));
    QSignalSpy startedA(&s.transport, &Transport::songStarted);
    QSignalSpy startedB(&s.transport, &Transport::songStarted);
    QSignalSpy ended(&s.transport, &Transport::songEnded);

    EXPECT_TRUE(s.transport.current().path.isEmpty()) << "nothing yet";
    ASSERT_EQ(s.transport.start({s.song("Tema.mp4"), Song::Origin::Queue, QStringLiteral("Ana")}),
              Transport::Outcome::Started);
    ASSERT_EQ(startedA.count(), 1);
    EXPECT_EQ(startedB.count(), 1);
    const Song heard = startedA.at(0).at(0).value<Song>();
    EXPECT_EQ(heard.path, s.song("Tema.mp4"));
    EXPECT_EQ(heard.singer, QStringLiteral("Ana"));
    EXPECT_EQ(s.transport.current().singer, QStringLiteral("Ana"));
    EXPECT_EQ(s.player.played, QStringList{s.song("Tema.mp4")});

    s.player.finish();
    EXPECT_EQ(ended.count(), 1);
    EXPECT_TRUE(s.transport.current().path.isEmpty()) << "played to its end";

    // A song from the list names no singer, even the same song.
    s.transport.start({s.song("Tema.mp4"), Song::Origin::Selected});
    EXPECT_TRUE(s.transport.current().singer.isEmpty());
}

struct GoneCase {
    Song::Origin origin;
    bool handedToPlayer;  // the player was given the song before it was found gone
    Transport::Outcome outcome;
};

class SongGone : public ::testing::TestWithParam<GoneCase> {};

TEST_P(SongGone, StartsNothingWithoutAWord)
{
    Stage s;
    const GoneCase c = GetParam();
    EXPECT_EQ(s.transport.start({s.song("Borrada.mp4"), c.origin}), c.outcome);
    EXPECT_EQ(s.player.calls.contains(QStringLiteral("setUrl file://") + s.song("Borrada.mp4")), c.handedToPlayer);
}

INSTANTIATE_TEST_SUITE_P(
    Origins, SongGone,
    ::testing::Values(
        // Next and Previous stop the song before it, as the player is given the name first.
        GoneCase{Song::Origin::Next, true, Transport::Outcome::Gone},
        GoneCase{Song::Origin::Previous, true, Transport::Outcome::Gone},
        // A request's song gone is passed over before the player hears of it.
        GoneCase{Song::Origin::Queue, false, Transport::Outcome::Gone},
        // "r" plays what is selected, as it is.
        GoneCase{Song::Origin::Selected, true, Transport::Outcome::Started}));

TEST(SongStarts, AStopIsHeard)
{
    Stage s;
    lirana::test::touch(s.song("Tema.mp4"));
    QSignalSpy stopped(&s.transport, &Transport::stopped);
    s.transport.start({s.song("Tema.mp4"), Song::Origin::Next});
    s.transport.stop();
    EXPECT_EQ(stopped.count(), 1);
    EXPECT_TRUE(s.transport.current().path.isEmpty());
}

} // namespace
