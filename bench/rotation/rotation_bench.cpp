// The host's console on a long night: a queue of 300 requests from 100
// singers, 1,000 songs sung before. Times each console action (add, hold,
// release, move, remove) from the click's function, through the queue's
// file saved, until the queue's list has been redrawn on the screen's buffer. Prints one line per action:
// "ACTION p50 p99 max" in milliseconds; "text" is the queue's file's text
// alone. ROTATION_NO_SAVE=1 leaves the file out (the redraw alone).

#include "library/library.h"
#include "requests/queuepanel.h"
#include "requests/songqueue.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QListWidget>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <vector>

using namespace lirana;
using namespace lirana::requests;

namespace {

constexpr int kSingers = 100;
constexpr int kSungBefore = 1000;
constexpr int kRounds = 200;
constexpr qint64 kNow = 1'800'000'000;

void report(const char *action, std::vector<double> ms)
{
    std::sort(ms.begin(), ms.end());
    const auto at = [&](double q) { return ms[std::min(ms.size() - 1, size_t(q * double(ms.size())))]; };
    std::printf("%-8s p50 %.2f  p99 %.2f  max %.2f  (n %zu)\n", action, at(0.5), at(0.99), ms.back(), ms.size());
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    auto library = std::make_shared<Library>();
    library->folder = QStringLiteral("/karaoke");
    for (int i = 0; i < 5000; ++i) {
        library->entries << QStringLiteral("Disco %1/Tema %2 - Artista %3.mp4").arg(i / 100).arg(i).arg(i % 97);
        library->shown.push_back(library->entries.last());
        library->keys.push_back(searchKey(library->entries.last()));
    }

    SongQueue queue;
    qint64 now = kNow;
    queue.setClock([&] { return now; });
    // The night so far: 1,000 songs sung over eleven hours, a few within the hour.
    for (int i = 0; i < kSungBefore; ++i) {
        now = kNow - 11 * 3600 + qint64(i) * 11 * 3600 / kSungBefore;
        queue.add(QStringLiteral("Cantante %1").arg(i % kSingers), library->folder, library->entries[i]);
        queue.takeFirst();
    }
    now = kNow;
    int song = kSungBefore;
    for (int i = 0; i < 3 * kSingers - 1; ++i)
        queue.add(QStringLiteral("Cantante %1").arg(i % kSingers), library->folder, library->entries[song++]);

    QWidget window;
    window.resize(860, 600);
    QueuePanel panel(queue, [library] { return library; }, nullptr, &window);
    // As the phones' part does: every change saves the queue's file and
    // redraws the open console.
    QTemporaryDir dir;
    const bool save = qEnvironmentVariableIsEmpty("ROTATION_NO_SAVE");
    queue.setOnChange([&] {
        if (!save) {
            panel.refresh();
            return;
        }
        QSaveFile file(dir.filePath(QStringLiteral("Cola.txt")));
        if (!file.open(QIODevice::WriteOnly) || file.write(queue.serialize()) < 0 || !file.commit())
            std::fprintf(stderr, "not saved\n");
        panel.refresh();
    });
    window.show();
    panel.open();
    app.processEvents();

    std::map<const char *, std::vector<double>> times;
    const auto timed = [&](const char *action, const std::function<void()> &run) {
        QElapsedTimer clock;
        clock.start();
        run();
        panel.ListBoxTurnos->viewport()->repaint();
        times[action].push_back(double(clock.nsecsElapsed()) / 1e6);
        app.processEvents();
    };
    const auto idAt = [&](int place) { return queue.entries()[place].id; };
    for (int round = 0; round < kRounds; ++round) {
        const int place = 20 + round % 250;
        timed("add", [&] { panel.addRequest(QStringLiteral("Paso %1").arg(round), song++ % 5000); });
        timed("hold", [&] { panel.hold(idAt(place), true); });
        timed("release", [&] { panel.hold(idAt(place), false); });
        timed("move", [&] { panel.moveBy(idAt(place), -1); });
        timed("remove", [&] { panel.remove(queue.entries().last().id); });
    }
    // The part of a save that is ours: the file's text.
    for (int i = 0; i < kRounds; ++i)
        timed("text", [&] { (void)queue.serialize(); });
    std::printf("queue %lld, history %lld, file %lld bytes\n", qlonglong(queue.entries().size()),
                qlonglong(queue.history().size()), qlonglong(queue.serialize().size()));
    for (const auto &[action, ms] : times)
        report(action, ms);
    return 0;
}
