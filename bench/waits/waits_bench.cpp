// The singers' waits under load, for bench/waits.sh.
//   bench_waits lengths DIR
// Reads the length of every song in DIR (a ".cdg" for its pair, never its
// ".mp3") through SongLengths, as the queue asks for them, while a 1 ms
// timer on this thread (the window's, in the program) notes its longest
// wait. Prints "songs N read_ms T stall_ms S unknown U".
//   bench_waits serve PORT DIR
// The page's server with the real router, a queue of 300 requests from 100
// singers over DIR's songs, their lengths read as in the program, and a
// 4-minute song playing from the start: every estado carries the minutes
// (with "plain" after DIR, the anchor: the same queue without them).
// Prints the page's address on its first line, then serves until ended.

#include "app/exitsignals.h"
#include "library/library.h"
#include "playback/songlength.h"
#include "requests/phonerouter.h"
#include "requests/phoneserver.h"
#include "requests/queuewaits.h"
#include "requests/requestsconstants.h"
#include "requests/serverplace.h"
#include "requests/songqueue.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QTimer>

#include <cstdio>
#include <memory>

using namespace lirana;
using namespace lirana::requests;

namespace {

QStringList songsIn(const QString &dir)
{
    QStringList songs;
    for (const QString &name : QDir(dir).entryList(QDir::Files, QDir::Name))
        if (!name.endsWith(QLatin1String(".mp3")) || !QFile::exists(dir + '/' + name.chopped(4) + ".cdg"))
            songs << name;
    return songs;
}

int lengths(const QString &dir)
{
    const QStringList songs = songsIn(dir);
    SongLengths reader;
    QElapsedTimer clock, sinceTick;
    qint64 stall = 0;
    int known = 0;
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    tick.setInterval(1);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        stall = qMax(stall, sinceTick.restart());
        known = 0;
        for (const QString &song : songs)
            known += reader.known(dir + '/' + song) ? 1 : 0;
        if (known == songs.size())
            QCoreApplication::quit();
    });
    clock.start();
    sinceTick.start();
    tick.start();
    for (const QString &song : songs)
        reader.want(dir + '/' + song);
    QCoreApplication::exec();
    const qint64 readMs = clock.elapsed();
    int unknown = 0;
    for (const QString &song : songs)
        unknown += reader.seconds(dir + '/' + song) == 240.0 ? 1 : 0;
    std::printf("songs %lld read_ms %lld stall_ms %lld unknown %d\n", static_cast<long long>(songs.size()),
                static_cast<long long>(readMs), static_cast<long long>(stall), unknown);
    return 0;
}

int idle(int ms)
{
    QElapsedTimer sinceTick;
    qint64 stall = 0;
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    tick.setInterval(1);
    QObject::connect(&tick, &QTimer::timeout, [&] { stall = qMax(stall, sinceTick.restart()); });
    sinceTick.start();
    tick.start();
    QTimer::singleShot(ms, qApp, &QCoreApplication::quit);
    QCoreApplication::exec();
    std::printf("stall_ms %lld\n", static_cast<long long>(stall));
    return 0;
}

int serve(quint16 port, const QString &dir, bool withMinutes)
{
    const QStringList songs = songsIn(dir);
    auto library = std::make_shared<Library>();
    library->folder = dir;
    for (const QString &song : songs) {
        library->entries << song;
        library->shown.push_back(songTitle(song));
        library->keys.push_back(searchKey(songTitle(song)));
    }
    const std::shared_ptr<const Library> shared = library;

    SongQueue queue;
    for (int round = 0; round < kMaxPerSinger; ++round)
        for (int singer = 0; singer < 100; ++singer)
            queue.add(QStringLiteral("Cantante %1").arg(singer), dir,
                      songs.value((round * 100 + singer) % qMax(1, int(songs.size()))));
    SongLengths lengths;
    QElapsedTimer playing;
    playing.start();
    QueueWaits waits(
        queue, lengths, [](const QueueEntry &e) { return e.folder + QLatin1Char('/') + e.entry; },
        [&] { return qMax(0.0, 240.0 - playing.elapsed() / 1000.0); });
    waits.queueChanged();
    PhoneRouter router(queue, [shared] { return shared; }, [] { return NowSinging{"Ana", "Tema"}; });
    router.setKey(newRoomKey());
    if (withMinutes)
        router.setMinutes([&]() -> const QueueMinutes & { return waits.minutes(); });
    PhoneServer server(router);
    QString error;
    if (!server.start(QHostAddress::LocalHost, port, &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    std::printf("%s\n", qPrintable(pageUrl({QHostAddress(QHostAddress::LocalHost), server.port()}, router.key())));
    std::fflush(stdout);
    ExitSignals exitSignals;
    QObject::connect(&exitSignals, &ExitSignals::received, qApp, &QCoreApplication::quit);
    return QCoreApplication::exec();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QByteArray mode = argc > 1 ? QByteArray(argv[1]) : QByteArray();
    if (mode == "lengths" && argc == 3)
        return lengths(QString::fromLocal8Bit(argv[2]));
    if (mode == "idle" && argc == 3)
        return idle(QByteArray(argv[2]).toInt());
    if (mode == "serve" && (argc == 4 || (argc == 5 && QByteArray(argv[4]) == "plain")))
        return serve(quint16(QByteArray(argv[2]).toUInt()), QString::fromLocal8Bit(argv[3]), argc == 4);
    std::fprintf(stderr, "usage: bench_waits lengths DIR | idle MS | serve PORT DIR [plain]\n");
    return 2;
}
