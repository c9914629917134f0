// A song playing in the real window, with or without a download behind the
// progress panel: the video's frames drawn per second and mpv's dropped
// frames, and the download's time.
//   bench_downloadvideo PROGRAM_FOLDER SONG idle SECONDS
//   bench_downloadvideo PROGRAM_FOLDER SONG FILE_NAME
// Prints one line: "<frames/s> <dropped/s> <bytes> <milliseconds>" (bytes
// and milliseconds 0 without a download). The song plays for two seconds
// before anything is counted.

#include "app/application.h"
#include "widgets/controls.h"
#include "app/tform1.h"
#include "playback/mpvcore.h"
#include "playback/mpvvideoplayer.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPaintEvent>
#include <QTimer>
#include <QWindow>
#include <cstdio>

namespace {

constexpr int kSettleMs = 2000;

// Paints of the whole video area: a new frame. A panel repainted above the
// video repaints only its own part and is not counted.
class FrameCounter : public QObject {
public:
    explicit FrameCounter(QWidget *view) : view_(view) { view->installEventFilter(this); }
    int frames = 0;

protected:
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::Paint
            && static_cast<QPaintEvent *>(e)->rect().contains(view_->rect()))
            ++frames;
        return false;
    }

private:
    QWidget *view_;
};

void runFor(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

} // namespace

int main(int argc, char **argv)
{
    lirana::Application app(argc, argv);
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s PROGRAM_FOLDER SONG (idle SECONDS | FILE_NAME)\n", argv[0]);
        return 2;
    }
    const QString folder = QDir(QString::fromLocal8Bit(argv[1])).absolutePath() + QLatin1Char('/');
    const QString song = QFileInfo(QString::fromLocal8Bit(argv[2])).absoluteFilePath();
    const QString name = QString::fromLocal8Bit(argv[3]);
    const bool idle = name == QLatin1String("idle");

    TForm1 form(lirana::realServices(folder));
    if (form.refused())
        return 1;
    form.Timer4->stop();
    form.showFirst();
    QElapsedTimer shown;
    shown.start();
    while (!(form.windowHandle() && form.windowHandle()->isExposed()) && shown.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);

    auto *player = dynamic_cast<lirana::MpvVideoPlayer *>(form.WindowsMediaPlayer1);
    if (!player) {
        std::fprintf(stderr, "no mpv player\n");
        return 1;
    }
    form.Panel2->hide();
    player->setUrl(QStringLiteral("file://") + song);
    player->play();
    runFor(kSettleMs);
    QWidget *view = player->findChild<QWidget *>(QString(), Qt::FindDirectChildrenOnly);
    if (!view) {
        std::fprintf(stderr, "no video view\n");
        return 1;
    }
    FrameCounter counter(view);
    const double dropsBefore = player->core().number("frame-drop-count", 0);

    QElapsedTimer t;
    t.start();
    qint64 bytes = 0;
    qint64 fetchMs = 0;
    if (idle) {
        runFor(QString::fromLocal8Bit(argv[4]).toInt() * 1000);
    } else {
        const QString target = form.services().mediaFolder() + QLatin1Char('/') + name;
        QFile::remove(target);
        form.Panel3->show();
        try {
            form.FetchFile(name, QStringLiteral("/lpremium/"));
        } catch (const std::exception &e) {
            std::fprintf(stderr, "fetch failed: %s\n", e.what());
            return 1;
        }
        fetchMs = t.elapsed();
        bytes = QFileInfo(target).size();
    }
    const double seconds = t.elapsed() / 1000.0;
    const double drops = player->core().number("frame-drop-count", 0) - dropsBefore;
    std::printf("%.1f %.1f %lld %lld\n", counter.frames / seconds, drops / seconds, bytes, fetchMs);
    std::fflush(stdout);
    return 0;
}
