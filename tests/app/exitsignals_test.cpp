// The real program ended from outside (a logout, a shutdown, kill, Ctrl+C)
// ends as "e" and Yes would: exit code 0 and the unpacked song's folder gone,
// even while its exit question is open.

#include "download/downloadconstants.h"
#include "fixtures.h"

#include <QDir>
#include <QProcess>
#include <QTest>

#include <gtest/gtest.h>

#include <csignal>

using namespace lirana::test;

namespace {

struct EndCase {
    int signal;
    const char *name;
    bool questionOpen;  // "e" typed first: its box is waiting
};

class EndedFromOutside : public ::testing::TestWithParam<EndCase> {};

TEST_P(EndedFromOutside, EndsCleanlyAndLeavesNoUnpackedSong)
{
    if (!haveRealDisplay())
        GTEST_FAIL() << "needs an X display; run through scripts/test";
    TempProgramFolder folder;
    // The sample marker present: no download offer at start-up.
    makeMp4(folder.media() + QLatin1Char('/')
                + QString::fromUtf8(lirana::download::kCatalogue[lirana::download::kSampleMarker]),
            2);
    // A zipped song, first in the list: "s" unpacks it to play it.
    const QString song = folder.file(QStringLiteral("Tema.mp4"));
    makeMp4(song, 10);
    QProcess zip;
    zip.start(QStringLiteral("python3"),
              {QStringLiteral("-c"),
               QStringLiteral("import sys, zipfile\n"
                              "with zipfile.ZipFile(sys.argv[1], 'w') as z: z.write(sys.argv[2], 'Tema.mp4')"),
               folder.media() + QStringLiteral("/00 Tema.zip"), song});
    ASSERT_TRUE(zip.waitForFinished(30000) && zip.exitCode() == 0) << zip.readAllStandardError().toStdString();

    QProcess program;
    ASSERT_TRUE(startProgram(program, folder, QDir::tempPath()));
    const QString window = windowOfProcess(program.processId(), QStringLiteral("Fandel"));
    ASSERT_FALSE(window.isEmpty()) << "the main window";
    xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), window});
    xdotool({QStringLiteral("key"), QStringLiteral("s")});
    const QDir scratch(folder.file(QStringLiteral("runtime/lirana-canciones")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !scratch.entryList(QDir::Files).isEmpty(); }, 30000))
        << "the song unpacked";
    if (GetParam().questionOpen) {
        xdotool({QStringLiteral("key"), QStringLiteral("e")});
        ASSERT_FALSE(windowOfProcess(program.processId(), QStringLiteral("Advertencia")).isEmpty());
    }

    ASSERT_EQ(::kill(pid_t(program.processId()), GetParam().signal), 0);
    ASSERT_TRUE(program.waitForFinished(30000));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << GetParam().name;
    EXPECT_EQ(program.exitCode(), 0) << GetParam().name;
    EXPECT_FALSE(scratch.exists()) << GetParam().name << ": " << scratch.entryList().join(' ').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Signals, EndedFromOutside,
                         ::testing::Values(EndCase{SIGTERM, "SIGTERM", false}, EndCase{SIGINT, "SIGINT", false},
                                           EndCase{SIGHUP, "SIGHUP", false},
                                           EndCase{SIGTERM, "SIGTERM", true}),
                         [](const ::testing::TestParamInfo<EndCase> &p) {
                             return std::string(p.param.name) + (p.param.questionOpen ? "OverTheExitQuestion" : "");
                         });

} // namespace
