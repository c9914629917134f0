#include "playback/mpvsoundplayer.h"

#include "app/errors.h"

#include <QFileInfo>
#include <mpv/client.h>
#include <utility>
#include <vector>

namespace lirana {

namespace {

const char kPlayerName[] = "cue";
const char kNoPlayer[] = "No se pudo crear el reproductor de sonidos";
const char kMissingFile[] = "No se encuentra el archivo %1";

[[noreturn]] void fail(const char *what, int code)
{
    throw Error(QStringLiteral("%1: %2").arg(QLatin1String(what), QLatin1String(mpv_error_string(code))));
}

} // namespace

MpvSoundPlayer::MpvSoundPlayer(const QString &audioOutput)
{
    mpv_ = mpv_create();
    if (!mpv_)
        throw Error(QString::fromUtf8(kNoPlayer));
    // Sound only: no video track, no video output, nothing of mpv's own on
    // screen or from the keyboard; the core waits idle between cues.
    const std::pair<const char *, const char *> options[] = {
        {"vid", "no"},           {"vo", "null"},          {"force-window", "no"},
        {"audio-display", "no"}, {"idle", "yes"},         {"keep-open", "no"},
        {"loop-file", "no"},     {"pause", "no"},         {"volume", "100"},
        {"mute", "no"},          {"osc", "no"},           {"osd-level", "0"},
        {"input-default-bindings", "no"}, {"input-vo-keyboard", "no"},
        {"terminal", "no"},      {"config", "no"},        {"resume-playback", "no"},
        {"audio-client-name", kPlayerName},
    };
    for (const auto &[name, value] : options)
        mpv_set_option_string(mpv_, name, value);
    if (!audioOutput.isEmpty())
        mpv_set_option_string(mpv_, "ao", audioOutput.toUtf8().constData());
    if (int rc = mpv_initialize(mpv_); rc < 0) {
        mpv_terminate_destroy(mpv_);
        mpv_ = nullptr;
        fail("mpv", rc);
    }
    mpv_set_wakeup_callback(
        mpv_, [](void *self) {
            QMetaObject::invokeMethod(static_cast<MpvSoundPlayer *>(self), "drainEvents",
                                      Qt::QueuedConnection);
        },
        this);
}

MpvSoundPlayer::~MpvSoundPlayer()
{
    // Once the callback is cleared mpv calls it no more; wakeups already
    // queued die with this object.
    mpv_set_wakeup_callback(mpv_, nullptr, nullptr);
    mpv_terminate_destroy(mpv_);
}

void MpvSoundPlayer::drainEvents()
{
    // The window waits on nothing here; the end of a cue is only announced.
    for (;;) {
        const mpv_event *e = mpv_wait_event(mpv_, 0);
        if (e->event_id == MPV_EVENT_NONE)
            break;
        if (e->event_id == MPV_EVENT_END_FILE) {
            const auto *end = static_cast<const mpv_event_end_file *>(e->data);
            emit ended(end->reason == MPV_END_FILE_REASON_EOF);
        }
    }
}

void MpvSoundPlayer::command(std::initializer_list<const char *> args)
{
    std::vector<const char *> argv(args);
    argv.push_back(nullptr);
    if (int rc = mpv_command(mpv_, argv.data()); rc < 0)
        fail(argv.front(), rc);
}

void MpvSoundPlayer::playFile(const QString &path)
{
    // The cue still sounding stops first, even when the new one cannot start.
    command({"stop"});
    if (!QFileInfo(path).isFile())
        throw Error(QString::fromUtf8(kMissingFile).arg(path));
    // The plain local path, so names with "%", "#" or accents are taken as they are.
    const QByteArray target = path.toUtf8();
    command({"loadfile", target.constData(), "replace"});
}

QString MpvSoundPlayer::currentPath() const
{
    char *value = mpv_get_property_string(mpv_, "path");
    const QString path = value ? QString::fromUtf8(value) : QString();
    mpv_free(value);
    return path;
}

bool MpvSoundPlayer::idle() const
{
    int flag = 1;
    mpv_get_property(mpv_, "idle-active", MPV_FORMAT_FLAG, &flag);
    return flag != 0;
}

double MpvSoundPlayer::position() const
{
    double pos = -1;
    if (mpv_get_property(mpv_, "time-pos", MPV_FORMAT_DOUBLE, &pos) < 0)
        return -1;
    return pos;
}

} // namespace lirana
