// One file fetched again and again through the main window's FetchFile, with
// the real player and the progress panel on screen, timed per fetch.
//   bench_download PROGRAM_FOLDER FILE_NAME RUNS
// Prints one line per run: "<bytes> <milliseconds>", and at the end, on
// standard error, the process's peak memory: "VmHWM <kB>".

#include "app/application.h"
#include "widgets/controls.h"
#include "app/tform1.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTimer>
#include <QWindow>
#include <cstdio>

namespace {

void printPeakMemory()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            std::fprintf(stderr, "VmHWM %s\n", line.mid(6).trimmed().split(' ').value(0).constData());
}

} // namespace

int main(int argc, char **argv)
{
    lirana::Application app(argc, argv);
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s PROGRAM_FOLDER FILE_NAME RUNS\n", argv[0]);
        return 2;
    }
    const QString folder = QDir(QString::fromLocal8Bit(argv[1])).absolutePath() + QLatin1Char('/');
    const QString name = QString::fromLocal8Bit(argv[2]);
    const int runs = QString::fromLocal8Bit(argv[3]).toInt();

    TForm1 form(lirana::realServices(folder));
    if (form.refused())
        return 1;
    form.Timer4->stop(); // no sample offer in the way
    form.showFirst();
    QElapsedTimer shown;
    shown.start();
    while (!(form.windowHandle() && form.windowHandle()->isExposed()) && shown.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    form.Panel2->hide();
    form.Panel3->show();

    const QString target = form.services().mediaFolder() + QLatin1Char('/') + name;
    for (int i = 0; i < runs; ++i) {
        QFile::remove(target);
        QElapsedTimer t;
        t.start();
        try {
            form.FetchFile(name, QStringLiteral("/lpremium/"));
        } catch (const std::exception &e) {
            std::fprintf(stderr, "fetch failed: %s\n", e.what());
            printPeakMemory();
            return 1;
        }
        std::printf("%lld %lld\n", QFileInfo(target).size(), t.elapsed());
        std::fflush(stdout);
    }
    printPeakMemory();
    return 0;
}
