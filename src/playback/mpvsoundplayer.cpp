#include "playback/mpvsoundplayer.h"

#include "core/errors.h"
#include "core/fsname.h"
#include "playback/mpvcore.h"

#include <mpv/client.h>
#include <utility>

namespace lirana {

namespace {

const char kPlayerName[] = "cue";
const char kMissingFile[] = "No se encuentra el archivo %1";

} // namespace

MpvSoundPlayer::MpvSoundPlayer(const QString &audioOutput)
{
    // An empty output list lets mpv choose the device.
    const QByteArray ao = audioOutput.toUtf8();
    // Sound only: no video track, no video output, nothing of mpv's own on
    // screen or from the keyboard; the core waits idle between cues.
    core_ = std::make_unique<MpvCore>(
        std::initializer_list<MpvCore::Option>{
            {"vid", "no"},           {"vo", "null"},          {"force-window", "no"},
            {"audio-display", "no"}, {"idle", "yes"},         {"keep-open", "no"},
            {"loop-file", "no"},     {"pause", "no"},         {"volume", "100"},
            {"mute", "no"},          {"osc", "no"},           {"osd-level", "0"},
            {"input-default-bindings", "no"}, {"input-vo-keyboard", "no"},
            {"terminal", "no"},      {"config", "no"},        {"resume-playback", "no"},
            {"audio-client-name", kPlayerName}, {"ao", ao.constData()},
            {"load-scripts", "no"},  {"ytdl", "no"},         {"load-stats-overlay", "no"},
            {"load-osd-console", "no"},
        },
        this, [this](const mpv_event &e) {
            // The window waits on nothing here; the end of a cue is only announced.
            if (e.event_id == MPV_EVENT_END_FILE) {
                const auto *end = static_cast<const mpv_event_end_file *>(e.data);
                emit ended(end->reason == MPV_END_FILE_REASON_EOF);
            }
        });
}

MpvSoundPlayer::~MpvSoundPlayer() = default;

void MpvSoundPlayer::playFile(const QString &path)
{
    // The cue still sounding stops first, even when the new one cannot start.
    core_->command({"stop"});
    if (!isRegularFile(path))
        throw Error(QString::fromUtf8(kMissingFile).arg(path));
    // The plain local path, so names with "%", "#" or accents are taken as they are.
    const QByteArray target = encodeFileName(path);
    core_->loadFile(target.constData());
}

QString MpvSoundPlayer::currentPath() const { return core_->text("path"); }

bool MpvSoundPlayer::idle() const { return core_->flag("idle-active", true); }

double MpvSoundPlayer::position() const { return core_->number("time-pos", -1); }

} // namespace lirana
