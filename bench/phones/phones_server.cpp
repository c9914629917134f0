// The phone page's server alone, with the real router and queue over a
// library of made-up songs, for bench/phones.sh to measure against the
// program: what the API costs with nothing else on the event loop.
//   bench_phones PORT [SONGS]
// Prints the page's address on its first line, then serves until ended.

#include "app/exitsignals.h"
#include "library/library.h"
#include "requests/phonerouter.h"
#include "requests/phoneserver.h"
#include "requests/serverplace.h"
#include "requests/songqueue.h"

#include <QCoreApplication>
#include <QHostAddress>

#include <cstdio>
#include <memory>

using namespace lirana;
using namespace lirana::requests;

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_phones PORT [SONGS]\n");
        return 2;
    }
    const quint16 port = quint16(QByteArray(argv[1]).toUInt());
    const int songs = argc > 2 ? QByteArray(argv[2]).toInt() : 200;

    auto library = std::make_shared<Library>();
    library->folder = QStringLiteral("/canciones");
    for (int i = 0; i < songs; ++i) {
        const QString name = QStringLiteral("Tema %1").arg(i, 3, 10, QChar('0'));
        library->entries << name + QStringLiteral(".mp4");
        library->shown.push_back(name);
        library->keys.push_back(searchKey(name));
    }
    const std::shared_ptr<const Library> shared = library;

    SongQueue queue;
    PhoneRouter router(queue, [shared] { return shared; }, [] { return NowSinging{}; });
    router.setKey(newRoomKey());
    PhoneServer server(router);
    QString error;
    if (!server.start(QHostAddress::LocalHost, port, &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    std::printf("%s\n", qPrintable(pageUrl({QHostAddress(QHostAddress::LocalHost), server.port()}, router.key())));
    std::fflush(stdout);

    // SIGTERM ends the loop cleanly, so the server is torn down as in the program.
    ExitSignals exitSignals;
    QObject::connect(&exitSignals, &ExitSignals::received, &app, &QCoreApplication::quit);
    return app.exec();
}
