#include "playback/mpvcore.h"

#include "app/errors.h"

#include <QMetaObject>
#include <QObject>
#include <mpv/client.h>
#include <vector>

namespace lirana {

void MpvCore::fail(const char *what, int code)
{
    throw Error(QStringLiteral("%1: %2").arg(QLatin1String(what), QLatin1String(mpv_error_string(code))));
}

MpvCore::MpvCore(std::initializer_list<Option> options, QObject *receiver,
                 std::function<void(const mpv_event &)> onEvent)
    : receiver_(receiver), onEvent_(std::move(onEvent))
{
    mpv_ = mpv_create();
    if (!mpv_)
        throw Error(QStringLiteral("No se pudo crear el reproductor"));
    for (const auto &[name, value] : options)
        mpv_set_option_string(mpv_, name, value);
    if (int rc = mpv_initialize(mpv_); rc < 0) {
        mpv_terminate_destroy(mpv_);
        fail("mpv", rc);
    }
    // mpv calls this from its own thread: only queue the drain to ours.
    mpv_set_wakeup_callback(
        mpv_, [](void *self) {
            auto *core = static_cast<MpvCore *>(self);
            QMetaObject::invokeMethod(core->receiver_, [core] { core->drain(); }, Qt::QueuedConnection);
        },
        this);
}

MpvCore::~MpvCore()
{
    // Once the callback is cleared mpv calls it no more; drains already
    // queued die with the receiver, which owns this core.
    mpv_set_wakeup_callback(mpv_, nullptr, nullptr);
    mpv_terminate_destroy(mpv_);
}

void MpvCore::drain()
{
    for (;;) {
        const mpv_event *e = mpv_wait_event(mpv_, 0);
        if (e->event_id == MPV_EVENT_NONE)
            break;
        if (onEvent_)
            onEvent_(*e);
    }
}

void MpvCore::command(std::initializer_list<const char *> args)
{
    std::vector<const char *> argv(args);
    argv.push_back(nullptr);
    if (int rc = mpv_command(mpv_, argv.data()); rc < 0)
        fail(argv.front(), rc);
}

void MpvCore::setFlag(const char *name, bool on)
{
    int value = on ? 1 : 0;
    if (int rc = mpv_set_property(mpv_, name, MPV_FORMAT_FLAG, &value); rc < 0)
        fail(name, rc);
}

bool MpvCore::flag(const char *name, bool fallback) const
{
    int value = 0;
    return mpv_get_property(mpv_, name, MPV_FORMAT_FLAG, &value) < 0 ? fallback : value != 0;
}

double MpvCore::number(const char *name, double fallback) const
{
    double value = 0;
    return mpv_get_property(mpv_, name, MPV_FORMAT_DOUBLE, &value) < 0 ? fallback : value;
}

QString MpvCore::text(const char *name) const
{
    char *value = mpv_get_property_string(mpv_, name);
    const QString result = value ? QString::fromUtf8(value) : QString();
    mpv_free(value);
    return result;
}

} // namespace lirana
