// The console picture's cost alone: the real player fills a 1920 × 1080
// window and plays a song; with "console" a second window holds the
// console picture (860 × 484) watching the first through the player's
// mirror, a banner on the stage as the room sees one.
// Usage: bench_mirror gl|sw alone|console SONG SECONDS
// Prints "cpu-seconds dropped" over SECONDS of playing, after 3 s to
// settle: the process's user and system time, and the frames mpv dropped.

#include "playback/mpvcore.h"
#include "playback/mpvvideoplayer.h"
#include "screens/consolepicture.h"

#include <QApplication>
#include <QLabel>
#include <QTimer>
#include <clocale>
#include <cstdio>
#include <sys/resource.h>

using namespace lirana;

namespace {

double cpuSeconds()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 5) {
        std::fprintf(stderr, "usage: bench_mirror gl|sw alone|console SONG SECONDS\n");
        return 2;
    }
    const bool gl = QByteArray(argv[1]) == "gl";
    const bool console = QByteArray(argv[2]) == "console";
    const QString song = QString::fromLocal8Bit(argv[3]);
    const int seconds = QByteArray(argv[4]).toInt();
    if (gl)
        QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");

    QWidget stage;
    stage.setWindowFlag(Qt::FramelessWindowHint);
    stage.setGeometry(0, 0, 1920, 1080);
    auto *player = new MpvVideoPlayer(gl ? VideoPath::OpenGL : VideoPath::Software, &stage);
    player->setGeometry(stage.rect());
    auto *banner = new QLabel(QStringLiteral("Canta: Ana — La canción"), &stage);
    banner->setAutoFillBackground(true);
    banner->setGeometry(0, 980, 1920, 100);
    stage.show();

    QWidget host;
    host.setGeometry(1920, 0, 900, 520);
    if (console) {
        auto *picture = new ConsolePicture(&host);
        picture->setGeometry(20, 18, 860, 484);
        picture->watch(&stage, player, player->makeMirror(picture));
        host.show();
    }

    player->setUrl(QStringLiteral("file://") + song);
    player->play();
    double start = 0, drops = 0;
    QTimer::singleShot(3000, [&] {
        start = cpuSeconds();
        drops = player->core().number("frame-drop-count", 0);
    });
    QTimer::singleShot(3000 + seconds * 1000, [&] {
        std::printf("%.2f %.0f\n", cpuSeconds() - start, player->core().number("frame-drop-count", 0) - drops);
        app.quit();
    });
    return app.exec();
}
