#include "download/windowpump.h"

#include "download/downloadconstants.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <ctime>

namespace lirana {

namespace {

constexpr double kFallbackHz = 60.0;
constexpr int kCostShare = 20; // a turn may take a twentieth of the time
// Waiting three quarters of the time: the link is the limit. On loopback
// the server shares our processors, and a busier share than this was seen
// to slow a fast TLS transfer with painting.
constexpr int kIdleParts = 3;
constexpr int kIdleOf = 4;

// The UI thread's turn schedule, shared by every wait.
struct Schedule {
    QElapsedTimer lastTurn; // from its start: the screen's pace is kept from start to start
    QElapsedTimer turnEnd;
    qint64 costNs = 0; // smoothed cost of a turn
    qint64 idleNs = 0; // time since the last turn's end spent waiting, not working
    std::function<void()> onTurn;
} schedule;

InputHold *activeHold = nullptr;

qint64 threadCpuNs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

int screenIntervalMs()
{
    const QScreen *screen = qobject_cast<QGuiApplication *>(QCoreApplication::instance())
                                ? QGuiApplication::primaryScreen()
                                : nullptr;
    const double hz = screen && screen->refreshRate() > 1.0 ? screen->refreshRate() : kFallbackHz;
    return std::max(1, int(std::floor(1000.0 / hz)));
}

bool isPointerInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
    case QEvent::NativeGesture:
        return true;
    default:
        return false;
    }
}

} // namespace

int WindowPump::screenMs()
{
    static const int screen = screenIntervalMs();
    return screen;
}

int WindowPump::intervalMs()
{
    // Waiting on the link most of the time since the last turn's end: the
    // link, not we, sets the transfer's pace, and the window keeps the
    // screen's.
    if (!schedule.turnEnd.isValid()
        || schedule.idleNs * kIdleOf >= schedule.turnEnd.nsecsElapsed() * kIdleParts)
        return screenMs();
    const qint64 costly = schedule.costNs * kCostShare / 1000000;
    return int(std::clamp<qint64>(costly, screenMs(), download::kLongestTurnGapMs));
}

bool WindowPump::turnDue()
{
    return !schedule.lastTurn.isValid() || schedule.lastTurn.elapsed() >= intervalMs();
}

void WindowPump::pumpNow(const std::function<void()> &paint)
{
    QElapsedTimer cost;
    cost.start();
    schedule.lastTurn.start();
    if (paint)
        paint();
    else if (schedule.onTurn)
        schedule.onTurn();
    if (QCoreApplication::instance()) {
        QCoreApplication::processEvents(kFetchEventFlags);
        // What this turn's events asked to repaint (a new video frame) is
        // drawn now, not one turn later.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
    }
    schedule.costNs = (3 * schedule.costNs + cost.nsecsElapsed()) / 4;
    schedule.idleNs = 0;
    schedule.turnEnd.start();
    InputHold::throwIfCancelled();
}

bool WindowPump::waitUntil(const std::function<bool()> &ready,
                           const std::function<void(int)> &block, QDeadlineTimer deadline)
{
    while (!ready()) {
        if (deadline.hasExpired())
            return false;
        maybePump();
        if (ready())
            break;
        // No longer than until the screen's next turn.
        const qint64 sinceTurn = schedule.lastTurn.isValid() ? schedule.lastTurn.elapsed() : 0;
        qint64 slice = std::clamp<qint64>(screenMs() - sinceTurn, 1, download::kPumpIntervalMs);
        const qint64 left = deadline.remainingTime(); // -1 when forever
        if (left >= 0)
            slice = std::min(slice, left);
        // Time spent blocked, less the work done inside the wait (TLS
        // decrypts there), is time the link kept us waiting.
        QElapsedTimer waited;
        waited.start();
        const qint64 cpuBefore = threadCpuNs();
        block(int(slice));
        schedule.idleNs += std::max<qint64>(0, waited.nsecsElapsed() - (threadCpuNs() - cpuBefore));
    }
    return true;
}

WindowPump::OnTurn::OnTurn(std::function<void()> work) : previous_(std::move(schedule.onTurn))
{
    schedule.onTurn = std::move(work);
}

WindowPump::OnTurn::~OnTurn()
{
    schedule.onTurn = std::move(previous_);
}

InputHold::InputHold()
{
    if (activeHold || !QCoreApplication::instance())
        return;
    outer_ = true;
    activeHold = this;
    // Installed last, so it sees every event before the program's own filters.
    QCoreApplication::instance()->installEventFilter(this);
}

InputHold::~InputHold()
{
    if (!outer_)
        return;
    activeHold = nullptr;
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeEventFilter(this);
    if (closing_) {
        // The window goes; the keys typed for it go with it.
        QMetaObject::invokeMethod(closing_.data(), &QWidget::close, Qt::QueuedConnection);
        return;
    }
    // Posted, not sent: they act once the handler that ran the download has
    // returned, each as if typed then, shortcuts and key map included.
    for (HeldKey &key : held_)
        if (key.receiver)
            QCoreApplication::postEvent(key.receiver.data(), key.event.release());
}

bool InputHold::cancelled()
{
    return activeHold && activeHold->cancelled_;
}

void InputHold::throwIfCancelled()
{
    if (cancelled())
        throw Cancelled();
}

bool InputHold::eventFilter(QObject *watched, QEvent *event)
{
    // Only what the window system delivers; the program's own events pass.
    if (!event->spontaneous())
        return false;
    const QEvent::Type type = event->type();
    if (type == QEvent::ShortcutOverride) {
        event->accept(); // no shortcut now; the key itself is kept
        return true;
    }
    if (type == QEvent::KeyPress || type == QEvent::KeyRelease) {
        const auto *key = static_cast<const QKeyEvent *>(event);
        event->accept();
        if (key->key() == Qt::Key_Escape) {
            if (type == QEvent::KeyPress)
                cancelled_ = true;
            return true;
        }
        if (held_.size() >= download::kMaxHeldKeys)
            return true; // a key held down for minutes: the rest of its repeats go
        held_.push_back({watched, std::make_unique<QKeyEvent>(
                                      type, key->key(), key->modifiers(), key->nativeScanCode(),
                                      key->nativeVirtualKey(), key->nativeModifiers(), key->text(),
                                      key->isAutoRepeat(), key->count())});
        return true;
    }
    if (type == QEvent::Close && watched->isWidgetType()
        && static_cast<QWidget *>(watched)->isWindow()) {
        cancelled_ = true;
        closing_ = static_cast<QWidget *>(watched);
        event->ignore();
        return true;
    }
    return isPointerInput(type);
}

} // namespace lirana
