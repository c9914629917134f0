// The phone page's server alone, with the real router and queue over a
// library of made-up songs, for bench/phones.sh to measure against the
// program: what the API costs with nothing else on the event loop.
//   bench_phones PORT [SONGS]
// Prints the page's address on its first line, then serves until ended.

#include "library/library.h"
#include "requests/phonerouter.h"
#include "requests/phoneserver.h"
#include "requests/requestsconstants.h"
#include "requests/songqueue.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QSocketNotifier>

#include <csignal>
#include <cstdio>
#include <memory>
#include <unistd.h>

using namespace lirana;
using namespace lirana::requests;

namespace {

int g_quitPipe[2] = {-1, -1};

void onTerm(int)
{
    const char byte = 0;
    (void)!write(g_quitPipe[1], &byte, 1);
}

} // namespace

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
    std::printf("%s\n", QString::fromLatin1(kPageUrl)
                            .arg(QStringLiteral("127.0.0.1"))
                            .arg(server.port())
                            .arg(QString::fromLatin1(router.key()))
                            .toUtf8()
                            .constData());
    std::fflush(stdout);

    // SIGTERM ends the loop cleanly, so the server is torn down as in the program.
    if (pipe(g_quitPipe) != 0)
        return 1;
    QSocketNotifier quit(g_quitPipe[0], QSocketNotifier::Read);
    QObject::connect(&quit, &QSocketNotifier::activated, &app, &QCoreApplication::quit);
    std::signal(SIGTERM, onTerm);
    return app.exec();
}
