// Plays one song for a while with the player's decoding settings and one
// choice of sound filters, and prints what it cost, the way
// bench/audiofilters.sh reads it:
//   bench_audiofilters FILE plain|key|loudness|both SECONDS
// prints "<cpu seconds> <ms from loadfile to the first frame out>".
// Video goes to no window (vo=null) and sound to no device (ao=null, which
// keeps real time), so the figures are decoding and filtering only.

#include "core/errors.h"
#include "playback/audiofilters.h"
#include "playback/hwdec.h"
#include "playback/mpvcore.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <mpv/client.h>
#include <sys/resource.h>

namespace {

double cpuSeconds()
{
    rusage r{};
    getrusage(RUSAGE_SELF, &r);
    return r.ru_utime.tv_sec + r.ru_stime.tv_sec + (r.ru_utime.tv_usec + r.ru_stime.tv_usec) / 1e6;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s FILE plain|key|loudness|both SECONDS\n", argv[0]);
        return 2;
    }
    const char *mode = argv[2];
    const int seconds = std::atoi(argv[3]);
    QObject receiver;
    QElapsedTimer sinceLoad;
    qint64 startMs = -1;
    try {
        lirana::MpvCore core({{"vo", "null"}, {"ao", "null"}, {"hwdec", lirana::hardwareDecodingFor().hwdec},
                              {"idle", "yes"}, {"terminal", "no"}, {"config", "no"},
                              {"keep-open", "yes"}},
                             &receiver, [&](const mpv_event &e) {
                                 if (e.event_id == MPV_EVENT_PLAYBACK_RESTART && startMs < 0)
                                     startMs = sinceLoad.elapsed();
                             });
        lirana::AudioFilters filters(core);
        const bool key = !std::strcmp(mode, "key") || !std::strcmp(mode, "both");
        const bool loud = !std::strcmp(mode, "loudness") || !std::strcmp(mode, "both");
        filters.setLoudnessNormalisation(loud);
        if (key)
            filters.setKeyShift(2);
        const double cpuBefore = cpuSeconds();
        sinceLoad.start();
        core.command({"loadfile", argv[1], "replace"});
        QTimer::singleShot(seconds * 1000, &app, &QCoreApplication::quit);
        app.exec();
        std::printf("%.2f %lld\n", cpuSeconds() - cpuBefore, static_cast<long long>(startMs));
    } catch (const lirana::Error &e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.text()));
        return 1;
    }
    return 0;
}
