#include "playback/musicplayer.h"

#include "core/fsname.h"
#include "playback/mpvcore.h"
#include "playback/musicconstants.h"

#include <QDir>
#include <mpv/client.h>

#include <cstring>

namespace lirana {

namespace {

const char kPlayerName[] = "fondo";
const char kTitle[] = "media-title";

} // namespace

MusicPlayer::Output MusicPlayer::Output::ofThisProcess()
{
    Output out;
    out.audioOutput = qgetenv("LIRANA_AUDIO_OUTPUT");
    if (out.audioOutput == music::kPcmOutput)
        out.pcmFile = QDir::current().absoluteFilePath(QString::fromLatin1(music::kPcmDumpFile));
    return out;
}

MusicPlayer::MusicPlayer(const Output &output, QObject *parent) : QObject(parent)
{
    const bool pcm = !output.pcmFile.isEmpty();
    const QByteArray pcmFile = encodeFileName(output.pcmFile);
    // Sound only: no video track, output or window, nothing of mpv's own on
    // screen or from the keyboard; idle between files, each file once.
    core_ = std::make_unique<MpvCore>(
        std::initializer_list<MpvCore::Option>{
            {"vid", "no"},           {"vo", "null"},          {"force-window", "no"},
            {"audio-display", "no"}, {"idle", "yes"},         {"keep-open", "no"},
            {"loop-file", "no"},     {"pause", "yes"},        {"volume", "0"},
            {"mute", "no"},          {"osc", "no"},           {"osd-level", "0"},
            {"input-default-bindings", "no"}, {"input-vo-keyboard", "no"},
            {"terminal", "no"},      {"config", "no"},        {"resume-playback", "no"},
            {"audio-client-name", kPlayerName}, {"ao", output.audioOutput.constData()},
            {"load-scripts", "no"},  {"ytdl", "no"},         {"load-stats-overlay", "no"},
            {"load-osd-console", "no"},
            // A music file opens nothing else (no playlist, reference or file
            // beside it, no network address); only plain sound formats are
            // demuxed, as the songs' player holds its own to media formats.
            {"load-unsafe-playlists", "no"}, {"access-references", "no"},
            {"load-auto-profiles", "no"}, {"sub-auto", "no"}, {"audio-file-auto", "no"},
            {"cover-art-auto", "no"}, {"demuxer", "lavf"},
            {"demuxer-lavf-o", "protocol_whitelist=[file],format_whitelist=[mp3,ogg,flac,wav,"
                               "mov,mp4,m4a,3gp,3g2,mj2,aac]"},
        },
        this, [this](const mpv_event &e) { handleEvent(e); });
    if (pcm) {
        // Plain 16-bit samples, as any WAV reader takes them.
        core_->setText("ao-pcm-file", pcmFile.constData());
        core_->setText("audio-format", "s16");
        core_->setText("lavfi-complex", music::kPcmClock);
    }
    core_->observe(kTitle, MPV_FORMAT_STRING);
}

MusicPlayer::~MusicPlayer() = default;

void MusicPlayer::handleEvent(const mpv_event &e)
{
    if (e.event_id == MPV_EVENT_END_FILE) {
        const auto *end = static_cast<const mpv_event_end_file *>(e.data);
        if (end->reason == MPV_END_FILE_REASON_EOF || end->reason == MPV_END_FILE_REASON_ERROR)
            emit finished(end->reason == MPV_END_FILE_REASON_EOF);
        return;
    }
    // Until the file is open its title is its name; a tag read then follows.
    if (e.event_id == MPV_EVENT_FILE_LOADED) {
        loaded_ = true;
        const QString title = core_->text(kTitle);
        if (!title.isEmpty())
            emit titleKnown(title);
        return;
    }
    if (e.event_id != MPV_EVENT_PROPERTY_CHANGE || !loaded_)
        return;
    const auto *p = static_cast<const mpv_event_property *>(e.data);
    if (std::strcmp(p->name, kTitle) == 0 && p->format == MPV_FORMAT_STRING) {
        const char *title = *static_cast<char **>(p->data);
        if (title && *title)
            emit titleKnown(QString::fromUtf8(title));
    }
}

void MusicPlayer::load(const QString &path, bool paused)
{
    loaded_ = false;
    core_->setFlag("pause", paused);
    // The plain local path, so names with "%", "#" or accents are taken as they are.
    const QByteArray target = encodeFileName(path);
    core_->loadFile(target.constData());
}

void MusicPlayer::setPaused(bool paused) { core_->setFlag("pause", paused); }

void MusicPlayer::setVolume(double percent)
{
    double value = percent;
    if (int rc = mpv_set_property(core_->handle(), "volume", MPV_FORMAT_DOUBLE, &value); rc < 0)
        MpvCore::fail("volume", rc);
}

void MusicPlayer::setMuted(bool muted) { core_->setFlag("mute", muted); }

double MusicPlayer::position() const { return core_->number("time-pos", -1); }

bool MusicPlayer::paused() const { return core_->flag("pause", true); }

bool MusicPlayer::muted() const { return core_->flag("mute", false); }

double MusicPlayer::volume() const { return core_->number("volume", -1); }

QString MusicPlayer::path() const { return core_->text("path"); }

} // namespace lirana
