#include "playback/mpvcore.h"

#include "core/errors.h"
#include "playback/playbackconstants.h"

#include <QByteArray>
#include <QDir>
#include <QFileInfo>
#include <QMetaObject>
#include <QObject>
#include <cstring>
#include <vector>
#include <mpv/client.h>

namespace lirana {

namespace {

bool gNoSoundDevice = false;  // UI thread only
const char kAudioOutput[] = "current-ao";
const char kNullOutput[] = "null";

} // namespace

void MpvCore::fail(const char *what, int code)
{
    throw Error(QStringLiteral("%1: %2").arg(QLatin1String(what), errorText(code)));
}

QString MpvCore::errorText(int code)
{
    for (const playback::MpvErrorText &known : playback::kMpvErrorTexts)
        if (known.code == code)
            return QString::fromUtf8(known.text);
    return QString::fromUtf8(playback::kOtherMpvError).arg(code);
}

SoundPlaces SoundPlaces::ofThisProcess()
{
    return {qEnvironmentVariable("XDG_RUNTIME_DIR"), QDir::homePath(), QStringLiteral("/dev"),
            qgetenv("PULSE_SERVER"), qgetenv("PIPEWIRE_REMOTE"),
            qEnvironmentVariable("PIPEWIRE_RUNTIME_DIR")};
}

QByteArray presentAudioOutputs(const SoundPlaces &places)
{
    const auto exists = [](const QString &path) { return !path.isEmpty() && QFileInfo::exists(path); };
    QByteArrayList outputs;
    // PipeWire's socket, by libpipewire's own rules.
    const QString remote = places.pipewireRemote.isEmpty() ? QStringLiteral("pipewire-0")
                                                           : QString::fromLocal8Bit(places.pipewireRemote);
    const QString socketDir = places.pipewireRuntimeDir.isEmpty() ? places.runtimeDir : places.pipewireRuntimeDir;
    if (QDir::isAbsolutePath(remote) ? exists(remote) : !socketDir.isEmpty() && exists(socketDir + '/' + remote))
        outputs << "pipewire";
    // A PulseAudio server named, or the user's own (PipeWire's stands in for it).
    if (!places.pulseServer.isEmpty() || (!places.runtimeDir.isEmpty() && exists(places.runtimeDir + QStringLiteral("/pulse/native"))))
        outputs << "pulse";
    // A sound card, or an ALSA set-up of the user's own.
    if (!QDir(places.devRoot + QStringLiteral("/snd")).entryList({QStringLiteral("pcm*")}, QDir::Files | QDir::System).isEmpty()
        || exists(places.home + QStringLiteral("/.asoundrc")))
        outputs << "alsa";
    return outputs.join(',');
}

bool MpvCore::noSoundDevice() { return gNoSoundDevice; }

MpvCore::MpvCore(std::initializer_list<Option> options, QObject *receiver,
                 std::function<void(const mpv_event &)> onEvent)
    : receiver_(receiver), onEvent_(std::move(onEvent))
{
    mpv_ = mpv_create();
    if (!mpv_)
        throw Error(QStringLiteral("No se pudo crear el reproductor"));
    for (const auto &[name, value] : options) {
        if (std::strcmp(name, "ao") == 0 && value && *value)
            chosenOutput_ = true;
        mpv_set_option_string(mpv_, name, value);
    }
    // Nothing of mpv's own below a warning, even where its log would reach
    // a terminal.
    mpv_set_option_string(mpv_, "msg-level", "all=warn");
    // The host's own choice of audio output, by mpv's name for it.
    static const QByteArray hostOutput = qgetenv("LIRANA_AUDIO_OUTPUT");
    if (!chosenOutput_ && !hostOutput.isEmpty()) {
        mpv_set_option_string(mpv_, "ao", hostOutput.constData());
        chosenOutput_ = true;
    }
    // Without a sound device mpv would try every audio output again at each
    // file; it plays on the null output instead, and once that is seen the
    // core asks for the null output directly (below).
    mpv_set_option_string(mpv_, "audio-fallback-to-null", "yes");
    if (!chosenOutput_ && !gNoSoundDevice) {
        // Only what is there is tried, so nothing is printed for the others.
        const QByteArray present = presentAudioOutputs(SoundPlaces::ofThisProcess());
        if (present.isEmpty())
            gNoSoundDevice = true;
        else
            mpv_set_option_string(mpv_, "ao", present.constData());
    }
    if (!chosenOutput_ && gNoSoundDevice) {
        mpv_set_option_string(mpv_, "ao", kNullOutput);
        nullAudio_ = true;
    }
    if (int rc = mpv_initialize(mpv_); rc < 0) {
        mpv_terminate_destroy(mpv_);
        fail("mpv", rc);
    }
    if (!chosenOutput_ && !nullAudio_)
        mpv_observe_property(mpv_, 0, kAudioOutput, MPV_FORMAT_STRING);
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
        // The owner's handler runs inside a Qt callback: nothing escapes it.
        try {
            audioOutputChanged(*e);
            if (onEvent_)
                onEvent_(*e);
            for (const auto &listener : listeners_)
                listener(*e);
        } catch (...) {
            // A failed reaction to one event must not stop the others.
        }
    }
}

void MpvCore::audioOutputChanged(const mpv_event &e)
{
    if (e.event_id != MPV_EVENT_PROPERTY_CHANGE || nullAudio_ || switchToNull_)
        return;
    const auto *p = static_cast<const mpv_event_property *>(e.data);
    if (std::strcmp(p->name, kAudioOutput) != 0 || p->format != MPV_FORMAT_STRING)
        return;
    const char *ao = *static_cast<char **>(p->data);
    if (!ao || std::strcmp(ao, kNullOutput) != 0)
        return;
    // No device opened: keep the null output rather than probe at every
    // file. Switching the output under a playing file stalls it, so the
    // switch waits for the next load.
    switchToNull_ = true;
    gNoSoundDevice = true;
    mpv_unobserve_property(mpv_, 0);
}

void MpvCore::loadFile(const char *path)
{
    if (switchToNull_ && !nullAudio_) {
        if (mpv_set_property_string(mpv_, "ao", kNullOutput) >= 0)
            nullAudio_ = true;
        switchToNull_ = false;
    }
    command({"loadfile", path, "replace"});
}

void MpvCore::addListener(std::function<void(const mpv_event &)> listener)
{
    listeners_.push_back(std::move(listener));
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

void MpvCore::setText(const char *name, const char *value)
{
    if (int rc = mpv_set_property_string(mpv_, name, value); rc < 0)
        fail(name, rc);
}

void MpvCore::setList(const char *name, const QByteArrayList &items)
{
    std::vector<mpv_node> nodes(size_t(items.size()));
    for (size_t i = 0; i < nodes.size(); ++i) {
        nodes[i].format = MPV_FORMAT_STRING;
        nodes[i].u.string = const_cast<char *>(items[qsizetype(i)].constData());
    }
    mpv_node_list list{int(nodes.size()), nodes.data(), nullptr};
    mpv_node value;
    value.format = MPV_FORMAT_NODE_ARRAY;
    value.u.list = &list;
    if (int rc = mpv_set_property(mpv_, name, MPV_FORMAT_NODE, &value); rc < 0)
        fail(name, rc);
}

void MpvCore::observe(const char *name, int format)
{
    // Reply id 1: the audio-output watch above uses 0 and is dropped alone.
    if (int rc = mpv_observe_property(mpv_, 1, name, static_cast<mpv_format>(format)); rc < 0)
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
