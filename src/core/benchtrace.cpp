/*
 * Appends named wall-clock times to a log file; for a first paint, an event filter waits for the
 * widget's paint event, marks once through the same function and deletes itself.
 */
#include "core/benchtrace.h"

#include <QByteArray>
#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <QtGlobal>
#include <cstdio>
#include <ctime>

namespace lirana {

void benchMark(const char *name)
{
    static const QByteArray path = qgetenv("LIRANA_BENCH_LOG");
    if (path.isEmpty())
        return;
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    if (FILE *f = std::fopen(path.constData(), "a")) {
        std::fprintf(f, "%s %lld\n", name, static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec);
        std::fclose(f);
    }
}

namespace {

class FirstPaint : public QObject {
public:
    FirstPaint(QWidget *widget, const char *name) : QObject(widget), name_(name) {}

protected:
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::Paint && !done_) {
            done_ = true;
            // The filter sees the event before the widget paints, so the zero timer puts the mark
            // off until control is back in the event loop.
            QTimer::singleShot(0, this, [this] {
                benchMark(name_);
                deleteLater();
            });
        }
        return false;
    }

private:
    // Only the pointer is kept, so the text must outlive the mark.
    const char *name_;
    bool done_ = false;
};

} // namespace

void benchMarkFirstPaint(QWidget *widget, const char *name)
{
    if (qEnvironmentVariableIsEmpty("LIRANA_BENCH_LOG") || !widget)
        return;
    widget->installEventFilter(new FirstPaint(widget, name));
}

} // namespace lirana
