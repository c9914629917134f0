// Times the song library as the user meets it, in a visible window.
//
//   bench_library read FOLDER [LOCALE]
//     Reads FOLDER with its subfolders three ways, once each: readLibrary
//     alone (also its processor time); a FileListBox going from a folder
//     of three songs to FOLDER, from ApplyFilePath to the end of the paint
//     that shows the new list; and the same list box reading FOLDER again
//     (refresh) until the new read has replaced the old. Through both list
//     box reads, and 300 ms after each, a 1 ms timer on the window's thread
//     records the gaps between its ticks: the longest is the longest the
//     window stood still. The same timer over a second of an idle window
//     shows what the machine alone adds.
//   bench_library search FOLDER LOCALE REPS TEXT...
//     Lists FOLDER with its subfolders, then REPS times sets each TEXT as
//     the search, one after another as typed, each timed from setSearch to
//     the end of the list's next paint. Prints "key<TAB>text<TAB>ms<TAB>lines".
//
// LOCALE (for example es_ES; "-" for none) sets the collation; without it
// the user's. Times are milliseconds.

#include "library/library.h"
#include "playback/filelistbox.h"
#include "playback/playbackconstants.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <vector>

using namespace lirana;

namespace {

QElapsedTimer gClock;

double nowMs() { return gClock.nsecsElapsed() / 1e6; }

// The processor time of this process, which the machine's other load
// leaves alone: readLibrary's, whose threads key and sort the songs
// beside the walk, while the window idles.
double processCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// Calls onPainted at the end of each paint of the widget: the paint event
// is handed on from inside the filter, so the filter returns after it.
class PaintClock : public QObject {
public:
    explicit PaintClock(QWidget *widget) : widget_(widget) { widget->installEventFilter(this); }

    std::function<void()> onPainted;

protected:
    bool eventFilter(QObject *watched, QEvent *e) override
    {
        if (watched != widget_ || e->type() != QEvent::Paint || inside_)
            return false;
        inside_ = true;
        QCoreApplication::sendEvent(watched, e);
        inside_ = false;
        if (onPainted)
            onPainted();
        return true;
    }

private:
    QWidget *widget_;
    bool inside_ = false;
};

// The gaps between the ticks of a 1 ms timer on this thread.
class StallMeter {
public:
    StallMeter()
    {
        timer_.setTimerType(Qt::PreciseTimer);
        timer_.setInterval(1);
        QObject::connect(&timer_, &QTimer::timeout, [this] { tick(); });
    }

    void start()
    {
        gaps_.clear();
        last_ = nowMs();
        timer_.start();
    }
    // The time since the last tick counts as a gap too.
    void stop()
    {
        tick();
        timer_.stop();
    }
    double max() const { return gaps_.empty() ? -1 : *std::max_element(gaps_.begin(), gaps_.end()); }
    double percentile(double p) const
    {
        if (gaps_.empty())
            return -1;
        std::vector<double> sorted = gaps_;
        std::sort(sorted.begin(), sorted.end());
        return sorted[std::min(sorted.size() - 1, size_t(p / 100 * double(sorted.size())))];
    }
    size_t ticks() const { return gaps_.size(); }

private:
    void tick()
    {
        const double t = nowMs();
        gaps_.push_back(t - last_);
        last_ = t;
    }

    QTimer timer_;
    std::vector<double> gaps_;
    double last_ = 0;
};

// Runs the event loop until finish() is called, or timeoutMs pass; false
// on the timeout.
class Wait {
public:
    void finish()
    {
        finished_ = true;
        loop_.quit();
    }
    bool run(int timeoutMs)
    {
        if (finished_)
            return true;
        bool timedOut = false;
        QTimer::singleShot(timeoutMs, &loop_, [&] {
            timedOut = true;
            loop_.quit();
        });
        loop_.exec();
        return !timedOut;
    }

private:
    QEventLoop loop_;
    bool finished_ = false;
};

constexpr int kTimeoutMs = 120000;
constexpr int kSettleMs = 300;

// The list box in a window of its size on the panel, shown and exposed,
// listing a folder of a few songs with subfolders on: its lines are drawn
// before anything is timed, as at the program's start (the first text
// drawn in a process loads the font configuration, a tenth of a second).
struct Window {
    explicit Window(const QString &start)
    {
        box.resize(playback::kFileListBoxGeometry.size());
        box.setSubfolders(true);
        box.ApplyFilePath(start);
        box.show();
        while (!box.windowHandle() || !box.windowHandle()->isExposed())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        QCoreApplication::processEvents();
    }

    // Lists the folder; returns the ms from the call to the end of the
    // paint showing it, or -1.
    double list(const QString &folder, StallMeter *meter)
    {
        Wait wait;
        bool replaced = false;
        const auto status = QObject::connect(&box, &FileListBox::statusChanged, [&] {
            if (!box.reading())
                replaced = true;
        });
        clock.onPainted = [&] {
            if (replaced)
                wait.finish();
        };
        if (meter)
            meter->start();
        const double t0 = nowMs();
        box.ApplyFilePath(folder);
        const bool ok = wait.run(kTimeoutMs);
        const double ms = nowMs() - t0;
        clock.onPainted = nullptr;
        if (meter) {
            settle();
            meter->stop();
        }
        QObject::disconnect(status);
        return ok ? ms : -1;
    }

    // Reads the folder listed again; the ms from the call until the new
    // read has replaced the old one, or -1. The entries are the same, so
    // nothing is painted.
    double refresh(StallMeter *meter)
    {
        Wait wait;
        const auto status = QObject::connect(&box, &FileListBox::statusChanged, [&] {
            if (!box.reading())
                wait.finish();
        });
        meter->start();
        const double t0 = nowMs();
        box.refresh();
        const bool ok = wait.run(kTimeoutMs);
        const double ms = nowMs() - t0;
        settle();
        meter->stop();
        QObject::disconnect(status);
        return ok ? ms : -1;
    }

    // What the list box does after the new list is in (putting its folders
    // under watch, a slice at a time) is the window's work too.
    static void settle()
    {
        QEventLoop loop;
        QTimer::singleShot(kSettleMs, &loop, &QEventLoop::quit);
        loop.exec();
    }

    // One keystroke: the ms from setSearch to the end of the next paint, or -1.
    double search(const QString &text)
    {
        Wait wait;
        clock.onPainted = [&] { wait.finish(); };
        const double t0 = nowMs();
        box.setSearch(text);
        const bool ok = wait.run(2000);
        const double ms = nowMs() - t0;
        clock.onPainted = nullptr;
        return ok ? ms : -1;
    }

    FileListBox box;
    PaintClock clock{box.viewport()};
};

int readMode(const QString &folder, const QString &start)
{
    LibraryOptions options;
    options.subfolders = true;
    const double c0 = processCpuMs();
    const double t0 = nowMs();
    const auto library = readLibrary(folder, options);
    const double readMs = nowMs() - t0;
    const double cpuMs = processCpuMs() - c0;
    std::printf("songs %lld\nreadlibrary_ms %.1f\nreadlibrary_cpu_ms %.1f\n",
                static_cast<long long>(library->entries.size()), readMs, cpuMs);

    Window window(start);
    StallMeter meter;
    meter.start();
    QEventLoop idle;
    QTimer::singleShot(1000, &idle, &QEventLoop::quit);
    idle.exec();
    meter.stop();
    std::printf("idle_max_ms %.2f\nidle_p99_ms %.2f\n", meter.max(), meter.percentile(99));

    const double listMs = window.list(folder, &meter);
    std::printf("lines %d\nlistbox_ms %.1f\nstall_max_ms %.2f\nstall_p99_ms %.2f\nstall_ticks %zu\n",
                window.box.lineCount(), listMs, meter.max(), meter.percentile(99), meter.ticks());

    const double againMs = window.refresh(&meter);
    std::printf("refresh_ms %.1f\nrefresh_stall_max_ms %.2f\nrefresh_stall_p99_ms %.2f\n", againMs,
                meter.max(), meter.percentile(99));
    return listMs < 0 || againMs < 0 ? 1 : 0;
}

int searchMode(const QString &folder, const QString &start, int reps, const QStringList &texts)
{
    Window window(start);
    if (window.list(folder, nullptr) < 0)
        return 1;
    std::printf("lines %d\n", window.box.lineCount());
    bool ok = true;
    for (int r = 0; r < reps; ++r) {
        for (const QString &text : texts) {
            const double ms = window.search(text);
            ok = ok && ms >= 0;
            std::printf("key\t%s\t%.2f\t%d\n", text.toUtf8().constData(), ms, window.box.lineCount());
        }
    }
    return ok ? 0 : 1;
}

} // namespace

int main(int argc, char **argv)
{
    gClock.start();
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s read FOLDER [LOCALE] | search FOLDER LOCALE REPS TEXT...\n", argv[0]);
        return 2;
    }
    QApplication app(argc, argv);
    const QString mode = QString::fromLocal8Bit(argv[1]);
    const QString folder = QDir(QString::fromLocal8Bit(argv[2])).absolutePath();
    if (argc > 3 && qstrcmp(argv[3], "-") != 0)
        QLocale::setDefault(QLocale(QString::fromLatin1(argv[3])));
    QTemporaryDir start;
    for (const char *name : {"Canción de prueba.mp4", "Él y ella.mkv", "Zeta.zip"})
        QFile(start.filePath(QString::fromUtf8(name))).open(QIODevice::WriteOnly);
    if (mode == QLatin1String("read"))
        return readMode(folder, start.path());
    if (mode == QLatin1String("search") && argc > 4) {
        QStringList texts;
        for (int i = 5; i < argc; ++i)
            texts << QString::fromUtf8(argv[i]);
        return searchMode(folder, start.path(), std::max(1, std::atoi(argv[4])), texts);
    }
    std::fprintf(stderr, "unknown mode\n");
    return 2;
}
