// Times reading a playlist folder: the listing alone (Playlist) and the
// listing shown in the list box (FileListBox). Prints one line per measure,
// the median of the runs in milliseconds.
//
//   bench_playlist FOLDER [RUNS] [LOCALE]
//
// LOCALE (for example es_ES) sets the collation; without it the user's.

#include "playback/filelistbox.h"
#include "playback/playlist.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLocale>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

static double medianMs(int runs, const std::function<void()> &work)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        work();
        times.push_back(t.nsecsElapsed() / 1e6);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s FOLDER [RUNS] [LOCALE]\n", argv[0]);
        return 2;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QString folder = QString::fromLocal8Bit(argv[1]);
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    if (argc > 3)
        QLocale::setDefault(QLocale(QString::fromLatin1(argv[3])));

    qsizetype entries = 0;
    const double model = medianMs(runs, [&] {
        lirana::Playlist playlist;
        playlist.applyFilePath(folder);
        entries = playlist.count();
    });
    const double box = medianMs(runs, [&] {
        lirana::FileListBox list;
        // Folders are read off the window's thread now: waiting for the
        // read here times the listing and showing alone, as before.
        list.setQuickReadMs(600000);
        list.ApplyFilePath(folder);
    });
    std::printf("entries %lld\nplaylist_ms %.1f\nlistbox_ms %.1f\n",
                static_cast<long long>(entries), model, box);
    return 0;
}
