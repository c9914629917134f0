// How long singers wait: songs' lengths read from real files of every kind
// made by ffmpeg (zipped too), read once and off the window's thread; the
// estimate over a queue, with held singers passed over; the minutes in the
// API; when the "Siguiente:" line is due.

#include "playback/songlength.h"
#include "requests/nextsingerline.h"
#include "requests/phonerouter.h"
#include "requests/queuewaits.h"
#include "requests/requestsconstants.h"
#include "requests/songqueue.h"
#include "requests/waitestimate.h"

#include "fixtures.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>

using namespace lirana;
using namespace lirana::requests;
using namespace lirana::test;

namespace {

// A zip of the files named, deflated, their names in it without folders.
void makeZip(const QString &zip, const QStringList &files)
{
    // The program and its arguments go to the process as a list with no shell between, so a path
    // with spaces arrives whole: argv[1] is the zip to write and the rest are the files to put in
    // it.
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"),
            QStringList{QStringLiteral("-c"),
                        QStringLiteral("import os,sys,zipfile\n"
                                       "with zipfile.ZipFile(sys.argv[1],'w',zipfile.ZIP_DEFLATED) as z:\n"
                                       "  [z.write(f, os.path.basename(f)) for f in sys.argv[2:]]\n"),
                        zip}
                + files);
    // A failed ASSERT in a helper returns from the helper only. The caller carries on, so a zip
    // that could not be made shows up again later as a song without a length.
    ASSERT_TRUE(p.waitForFinished(60000));
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
}

// A constant-rate MP3 without the header that states its length: measured
// from its first frames and its size.
void makeBareMp3(const QString &path, int seconds)
{
    QProcess p;
    // At a constant 64 kbit/s the size gives the length: 8 seconds take about 64,000 bytes, and
    // 64,000 × 8 / 64,000 is 8 again. With "-write_xing 0" no header frame states the length
    // outright.
    p.start(QStringLiteral("ffmpeg"), {"-v", "error", "-y", "-f", "lavfi", "-i",
                                       QStringLiteral("sine=frequency=330:duration=%1").arg(seconds), "-c:a",
                                       "libmp3lame", "-b:a", "64k", "-write_xing", "0", path});
    ASSERT_TRUE(p.waitForFinished(60000));
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
}

// The files are made once and shared by the tests of this suite, so a test may read them but must
// not change or remove any. A test that needs other songs makes a folder of its own.
class SongLengthFiles : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        dir = new QTemporaryDir;
        const QString d = dir->path() + QLatin1Char('/');
        makeMp4(d + "Video.mp4", 7);
        makeVideo(d + "Otro.mkv", QStringLiteral("mkv"), 5);
        makeVideo(d + "Viejo.mpg", QStringLiteral("mpg"), 6);
        makeMp3(d + "Tono.mp3", 9);
        makeBareMp3(d + "Plano.mp3", 8);
        // An MP3+G pair: the graphics file is never read for its length.
        makeMp3(d + "Par.mp3", 9);
        touch(d + "Par.cdg", QByteArray(24 * 300, '\0'));
        // Graphics with no MP3 of the same name beside them: there is no sound to take a length
        // from.
        touch(d + "Solo.cdg", QByteArray(24 * 300, '\0'));
        QDir(d).mkdir("z");
        makeMp4(d + "z/Zipped.mp4", 7);
        // The video inside has another name than the zip, so finding it cannot depend on the two
        // names matching. The pairs below are zipped the same way.
        makeZip(d + "Video.zip", {d + "z/Zipped.mp4"});
        makeMp3(d + "z/Pair.mp3", 9);
        touch(d + "z/Pair.cdg", QByteArray(24 * 300, '\0'));
        // The graphics go in ahead of the sound, so taking the first file in the zip would not
        // give the 9 seconds expected.
        makeZip(d + "Par.zip", {d + "z/Pair.cdg", d + "z/Pair.mp3"});
        makeBareMp3(d + "z/Bare.mp3", 8);
        touch(d + "z/Bare.cdg", QByteArray(24 * 300, '\0'));
        makeZip(d + "Plano.zip", {d + "z/Bare.cdg", d + "z/Bare.mp3"});
        // Two songs in one zip, a video of 7 seconds and a pair of 9: neither is the zip's length,
        // so it is expected to have none.
        makeZip(d + "Dos.zip", {d + "z/Zipped.mp4", d + "z/Pair.cdg", d + "z/Pair.mp3"});
        // This one exists and has a video's extension but no video in it, unlike Falta.mp4, which
        // is named in the tests and never made.
        touch(d + "Basura.mp4", QByteArray(100000, 'x'));
        touch(d + "Nada.zip", QByteArray("PK no es un zip"));
    }
    static void TearDownTestSuite()
    {
        // Deleting the QTemporaryDir also removes the folder from disk with all that was made in
        // it.
        delete dir;
        dir = nullptr;
    }
    static QString file(const char *name) { return dir->path() + QLatin1Char('/') + QString::fromUtf8(name); }
    // Static because the suite's set-up is static and each test runs in a fresh fixture object; an
    // ordinary member would not carry the folder from one to the next.
    static QTemporaryDir *dir;
};
QTemporaryDir *SongLengthFiles::dir = nullptr;

TEST_F(SongLengthFiles, EveryKindOfSongGivesItsLength)
{
    const struct {
        const char *name;
        double seconds;
    } cases[] = {
        {"Video.mp4", 7}, {"Otro.mkv", 5}, {"Viejo.mpg", 6}, {"Tono.mp3", 9}, {"Plano.mp3", 8},
        // MP3+G: the length of its sound.
        {"Par.cdg", 9},
        // Zipped, read through the zip: a video, a pair's sound, a bare MP3 measured by its size.
        {"Video.zip", 7}, {"Par.zip", 9}, {"Plano.zip", 8},
    };
    for (const auto &c : cases) {
        const auto seconds = readSongLength(file(c.name));
        ASSERT_TRUE(seconds.has_value()) << c.name;
        // Half a second of room, since encoders fill whole frames and the sound or picture may end
        // slightly past the length asked for.
        EXPECT_NEAR(*seconds, c.seconds, 0.5) << c.name;
    }
}

TEST_F(SongLengthFiles, WhatCannotBeReadHasNoLength)
{
    for (const char *name : {"Basura.mp4", "Falta.mp4", "Solo.cdg", "Nada.zip", "Dos.zip"})
        EXPECT_FALSE(readSongLength(file(name)).has_value()) << name;
    // A name that looks like another protocol's address is a file, here a missing one.
    EXPECT_FALSE(readSongLength(QStringLiteral("concat:") + file("Video.mp4") + "|" + file("Tono.mp3")).has_value());
}

TEST_F(SongLengthFiles, EachSongIsReadOnceOffTheCallersThread)
{
    // The reader below runs on another thread, so the mutex guards both the list and the flag. All
    // three are declared before the SongLengths that uses them, and so outlive it.
    std::mutex mutex;
    QStringList reads;
    bool onThisThread = false;
    QThread *const caller = QThread::currentThread();
    SongLengths lengths(nullptr, [&](const QString &path, const std::atomic<bool> *stop) {
        {
            // The lock covers the notes only; the slow reading of the file happens after it is
            // released.
            const std::lock_guard<std::mutex> lock(mutex);
            reads << path;
            // Once true it stays true, so a single read on the calling thread is enough to fail
            // the test.
            onThisThread = onThisThread || QThread::currentThread() == caller;
        }
        return readSongLength(path, stop);
    });
    QSignalSpy learned(&lengths, &SongLengths::learned);
    // Nine requests for three files. The unreadable one is among them because a failed reading
    // must be remembered too, not tried again at each request.
    for (int i = 0; i < 3; ++i)
        for (const char *name : {"Video.mp4", "Tono.mp3", "Basura.mp4"})
            lengths.want(file(name));
    // Taken as 4 minutes until read.
    EXPECT_EQ(lengths.seconds(file("Video.mp4")), 240.0);
    // Known means that the reading was tried: Basura.mp4 becomes known as well, though its length
    // stays at the assumed 240 seconds.
    ASSERT_SOON(lengths.known(file("Video.mp4")) && lengths.known(file("Tono.mp3")) && lengths.known(file("Basura.mp4")));
    EXPECT_NEAR(lengths.seconds(file("Video.mp4")), 7, 0.5);
    EXPECT_NEAR(lengths.seconds(file("Tono.mp3")), 9, 0.5);
    EXPECT_EQ(lengths.seconds(file("Basura.mp4")), 240.0);
    EXPECT_GE(learned.count(), 1);
    // Asked again once known: not read again.
    lengths.want(file("Video.mp4"));
    // Time for a mistaken second read to start and be noted before the reads are counted.
    QCoreApplication::processEvents();
    QThread::msleep(50);
    const std::lock_guard<std::mutex> lock(mutex);
    EXPECT_EQ(reads.size(), 3) << reads.join(' ').toStdString();
    EXPECT_FALSE(onThisThread);
}

QueueEntry entry(quint64 id, const char *singer, const char *song)
{
    QueueEntry e;
    e.id = id;
    e.singer = QString::fromUtf8(singer);
    e.folder = QStringLiteral("/canciones");
    e.entry = QString::fromUtf8(song);
    return e;
}

TEST(WaitEstimate, TheRestOfTheSongPlayingAndEverySongBefore)
{
    const QVector<QueueEntry> queue = {entry(1, "Ana", "a.mp4"), entry(2, "Beto", "b.mp4"), entry(3, "Caro", "c.mp4"),
                                       entry(4, "Ana", "d.mp4")};
    const QHash<QString, double> lengths = {{"a.mp4", 200}, {"b.mp4", 100}, {"c.mp4", 300}, {"d.mp4", 50}};
    // A wait is what remains of the song playing plus the lengths of the songs before it that are
    // not held. For the last entry with no one held: 30 + 200 + 100 + 300 = 630.
    const LengthOf length = [&](const QueueEntry &e) { return lengths.value(e.entry); };
    const struct {
        const char *what;
        double remaining;
        QStringList held;
        QVector<int> songs;
        QVector<double> seconds;
    } cases[] = {
        {"no one held", 30, {}, {0, 1, 2, 3}, {30, 230, 330, 630}},
        {"nothing playing", 0, {}, {0, 1, 2, 3}, {0, 200, 300, 600}},
        // Beto's song counts for no one; his own wait is as if released now.
        {"Beto held", 30, {"Beto"}, {0, 1, 1, 2}, {30, 230, 230, 530}},
        {"Ana held", 30, {"Ana"}, {0, 0, 1, 2}, {30, 30, 130, 430}},
    };
    for (const auto &c : cases) {
        // Holding goes by singer, so holding Ana takes out both of her songs. The last entry then
        // waits for Beto and Caro only: 30 + 100 + 300 = 430.
        const HeldTest held = [&](const QueueEntry &e) { return c.held.contains(e.singer); };
        const QVector<Wait> waits = estimateWaits(queue, c.remaining, length, held);
        ASSERT_EQ(waits.size(), queue.size()) << c.what;
        for (int i = 0; i < waits.size(); ++i) {
            EXPECT_EQ(waits[i].songs, c.songs[i]) << c.what << " #" << i;
            EXPECT_DOUBLE_EQ(waits[i].seconds, c.seconds[i]) << c.what << " #" << i;
        }
    }
    // An empty queue gives an empty result, and an empty held test is accepted.
    EXPECT_TRUE(estimateWaits({}, 30, length, {}).isEmpty());
}

TEST(WaitEstimate, MinutesAsSingersAreToldThem)
{
    // Minutes are rounded to the nearest: 89 s is 1.48 and gives 1, 90 s is 1.5 and gives 2. Any
    // wait above zero counts as at least one minute, while zero or less gives 0 and no text.
    const struct {
        double seconds;
        int minutes;
        const char *text;
    } cases[] = {
        {0, 0, ""}, {-5, 0, ""}, {1, 1, "un minuto"}, {89, 1, "un minuto"}, {90, 2, "unos 2 minutos"},
        {660, 11, "unos 11 minutos"}, {689, 11, "unos 11 minutos"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(waitMinutes(c.seconds), c.minutes) << c.seconds;
        EXPECT_EQ(minutesText(waitMinutes(c.seconds)), QString::fromUtf8(c.text)) << c.seconds;
    }
}

TEST(WaitEstimate, TheNextToSingIsTheFirstNotHeld)
{
    const QVector<QueueEntry> queue = {entry(1, "Ana", "a.mp4"), entry(2, "Beto", "b.mp4")};
    // An empty test means that no one is held. The result is optional, and is empty when everyone
    // is held or the queue has no entries.
    EXPECT_EQ(nextToSing(queue, {})->id, 1u);
    EXPECT_EQ(nextToSing(queue, [](const QueueEntry &e) { return e.singer == "Ana"; })->id, 2u);
    EXPECT_FALSE(nextToSing(queue, [](const QueueEntry &) { return true; }).has_value());
    EXPECT_FALSE(nextToSing({}, {}).has_value());
}

TEST(NextLine, DueInTheLastSecondsAndForAWhileAfterTheBanner)
{
    // Two windows, each including its first instant. One lasts ten seconds from the banner's end:
    // 5 up to but not including 15. The other is the last 45 seconds: from 155 in a song of 200.
    // An unknown length of -1 must be kept out of the second, or 100 would count as past -1 - 45.
    const struct {
        double position, duration, bannerEnd;
        bool due;
    } cases[] = {
        {-1, 200, 5, false},   // nothing plays
        {0, 200, 5, false},    {4.9, 200, 5, false},  // "Canta:" shows
        {5, 200, 5, true},     {14.9, 200, 5, true},   {15, 200, 5, false},
        {0, 200, 0, true},     {9.9, 200, 0, true},    {10, 200, 0, false},  // no banner
        {100, 200, 5, false},  {154.9, 200, 5, false}, {155, 200, 5, true},  {199, 200, 5, true},
        {100, -1, 5, false},   // length unknown: only the start
        {20, 40, 5, true},     // a short song is all end
    };
    for (const auto &c : cases)
        EXPECT_EQ(nextLineDue(c.position, c.duration, c.bannerEnd), c.due)
            << c.position << " of " << c.duration << ", banner until " << c.bannerEnd;
    EXPECT_EQ(nextLineText(QStringLiteral("Luis"), QStringLiteral("Tema")), QStringLiteral("Siguiente: Luis — Tema"));
}

// The queue's waits on real songs of known lengths: within 5 seconds of
// what they add up to, and in the API's "minutos".
TEST_F(SongLengthFiles, TheQueuesWaitsOnRealSongs)
{
    QTemporaryDir songs;
    const QString d = songs.path() + QLatin1Char('/');
    makeLongMp4(d + "Uno.mp4", 150);
    makeLongMp4(d + "Dos.mp4", 210);
    makeLongMp4(d + "Tres.mp4", 270);
    makeLongMp4(d + "Cuatro.mp4", 20);
    SongQueue queue;
    for (const auto &[singer, song] : {std::pair{"Ana", "Uno.mp4"}, {"Beto", "Dos.mp4"}, {"Caro", "Tres.mp4"},
                                       {"Dani", "Cuatro.mp4"}, {"Eva", "Falta.mp4"}, {"Fito", "Uno.mp4"}})
        ASSERT_TRUE(std::holds_alternative<Added>(queue.add(singer, songs.path(), song, Guards::NoRepeats)));
    SongLengths lengths;
    // Captured by reference below, so a new value here is what the waits see the next time they
    // ask.
    double remaining = 110;
    QueueWaits waits(
        queue, lengths, [](const QueueEntry &e) { return e.folder + QLatin1Char('/') + e.entry; },
        [&] { return remaining; });
    QSignalSpy changed(&waits, &QueueWaits::changed);
    // The songs were queued before the QueueWaits existed, so it is told of them here, with the
    // spy already listening.
    waits.queueChanged();
    ASSERT_SOON(lengths.version() > 1 && lengths.known(d + "Falta.mp4") && lengths.known(d + "Cuatro.mp4"));
    EXPECT_GE(changed.count(), 1);

    // A missing song counts 4 minutes.
    const double expected[] = {110, 260, 470, 740, 760, 1000};
    // Expected: 110 left of the song playing, then +150 = 260, +210 = 470, +270 = 740, +20 = 760,
    // and +240 for the missing file = 1000.
    const QVector<Wait> now = waits.waits();
    ASSERT_EQ(now.size(), 6);
    for (int i = 0; i < 6; ++i) {
        EXPECT_NEAR(now[i].seconds, expected[i], 5) << i;
        EXPECT_EQ(now[i].songs, i);
    }
    // "Te toca en 3 canciones (unos 12 minutos)": 740 s.
    const quint64 dani = queue.entries()[3].id;
    // 740 / 60 is 12.3, and even 5 seconds either way still rounds to 12.
    EXPECT_EQ(waits.rowText(dani), QStringLiteral("unos 12 minutos"));
    // An id that is not in the queue gives an empty text.
    EXPECT_EQ(waits.rowText(9999), QString());

    // Beto held: his song counts for no one, and the line names Caro as next.
    waits.setHeld([](const QueueEntry &e) { return e.singer == QLatin1String("Beto"); });
    // Dani's 740 less Beto's 210.
    EXPECT_NEAR(waits.waits()[3].seconds, 530, 5);
    EXPECT_EQ(nextToSing(queue.entries(), waits.held())->singer, QStringLiteral("Ana"));
    // An empty test releases Beto, so the minutes below count all six songs again.
    waits.setHeld({});

    // The API: "minutos" beside "turno", following the song playing.
    PhoneRouter router(queue, [] { return std::shared_ptr<const Library>(); }, [] { return NowSinging(); });
    router.setKey("k");
    // The return type is spelled out because a lambda without it would return a copy, not a
    // reference to the minutes that the QueueWaits holds.
    router.setMinutes([&]() -> const QueueMinutes & { return waits.minutes(); });
    const auto minutesOf = [&](const QByteArray &path) {
        // The reply may be a bare array or an object with the array under "cola"; both are brought
        // to one list so that the two paths can be compared alike.
        const PhoneReply reply = router.route({"GET", "/k/k/api/" + path, {}, {}});
        QJsonArray list = QJsonDocument::fromJson(reply.body).isArray()
                              ? QJsonDocument::fromJson(reply.body).array()
                              : QJsonDocument::fromJson(reply.body).object().value("cola").toArray();
        QVector<int> minutes;
        for (const QJsonValue &v : list) {
            // Turns count from 1: the list still lacks this entry, so its size plus one is the
            // turn expected.
            EXPECT_EQ(v["turno"].toInt(), minutes.size() + 1);
            // A missing "minutos" becomes -1, which cannot pass for a real count of minutes.
            minutes << v["minutos"].toInt(-1);
        }
        return minutes;
    };
    // From 110, 260, 470, 740, 760 and 1000 seconds: 1.8, 4.3, 7.8, 12.3, 12.7 and 16.7 minutes,
    // each rounded to the nearest.
    EXPECT_EQ(minutesOf("cola"), (QVector<int>{2, 4, 8, 12, 13, 17}));
    EXPECT_EQ(minutesOf("estado"), (QVector<int>{2, 4, 8, 12, 13, 17}));
    remaining = 10;
    // Nothing is told of the change, so the minutes must be worked out when asked for. Each wait
    // is 100 seconds shorter: 10 s still gives 1, 160 s gives 3, and 640 and 660 s both give 11.
    EXPECT_EQ(minutesOf("cola"), (QVector<int>{1, 3, 6, 11, 11, 15}));
}

} // namespace
