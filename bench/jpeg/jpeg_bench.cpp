// Decodes one picture file through the cover decoder several times and prints
// the median wall time in milliseconds, the way bench/jpeg.sh reads it.
//   bench_jpeg FILE [RUNS]

#include "core/errors.h"
#include "settings/picture.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s FILE [RUNS]\n", argv[0]);
        return 2;
    }
    const QString path = QString::fromLocal8Bit(argv[1]);
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    std::vector<double> times;
    try {
        for (int i = 0; i < runs; ++i) {
            QElapsedTimer clock;
            clock.start();
            const QImage image = lirana::decodePicture(path);
            times.push_back(double(clock.nsecsElapsed()) / 1e6);
            if (image.isNull())
                return 1;
        }
    } catch (const lirana::Error &e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.text()));
        return 1;
    }
    std::sort(times.begin(), times.end());
    std::printf("%.1f\n", times[times.size() / 2]);
    return 0;
}
