#include "playback/mpvvideoplayer.h"

#include "core/benchtrace.h"
#include "core/errors.h"
#include "core/fsname.h"
#include "playback/audiofilters.h"
#include "playback/hwdec.h"
#include "playback/mp3g.h"
#include "playback/mpvcore.h"
#include "playback/mpvviews.h"
#include "playback/playbackconstants.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <mpv/client.h>
#include <utility>

namespace lirana {

namespace {

// What a CD+G song sets apart from a video, option by option; videos keep
// what mpv starts with.
struct CdgOption {
    const char *name, *value;
};
const CdgOption kCdgOptions[] = {
    // The pictures are 300 × 216 pixels of flat colour, scaled up to the
    // video area: nearest-neighbour scaling keeps their edges crisp where a
    // video's scalers would blur them. The software path scales with zimg,
    // or with swscale where zimg cannot convert; the OpenGL view scales
    // pixel art itself (see MpvGlView), and mpv's scale/dscale serve where
    // it cannot.
    {"scale", "nearest"},
    {"dscale", "nearest"},
    {"zimg-scaler", "point"},
    {"sws-scaler", "point"},
    // Frames come as palette pictures. Handed them directly, libmpv's
    // software renderer shows black in place of the last one once the
    // graphics have ended and the sound plays on; turned into plain RGB at
    // their own small size in the filter chain they show on either path.
    {"vf", "format=fmt=bgr0"},
};

// The sound file of an MP3+G song is opened as an extra audio track of the
// graphics file, through the same demuxer rules.
constexpr char kExternalAudio[] = "audio-files";

} // namespace

QString localPathOfUrl(const QString &url)
{
    static const QString scheme = QStringLiteral("file://");
    return url.startsWith(scheme, Qt::CaseInsensitive) ? url.mid(scheme.size()) : url;
}

MpvVideoPlayer::MpvVideoPlayer(VideoPath path, QWidget *parent) : QWidget(parent), path_(path)
{
    setAutoFillBackground(true);
    QPalette black = palette();
    black.setColor(QPalette::Window, Qt::black);
    setPalette(black);

    // Video only: no on-screen controls, keys, messages or scripts of mpv's
    // own, and nothing starts until play is asked for. A media file opens
    // nothing else: no playlist, reference, subtitle or sound file beside
    // it, no network address; only plain media formats are demuxed. (The
    // player itself adds an MP3+G song's sound: see load.)
    const HardwareDecoding hw = hardwareDecodingFor();
    static const QByteArray lavfOptions =
        QByteArray("protocol_whitelist=[file],format_whitelist=[") + playback::kMediaFormats + ']';
    core_ = std::make_unique<MpvCore>(
        std::initializer_list<MpvCore::Option>{
            {"vo", "libmpv"},        {"hwdec", hw.hwdec}, {"idle", "yes"},
            {"keep-open", "no"},     {"loop-file", "no"},    {"pause", "yes"},
            {"volume", "100"},       {"mute", "no"},         {"speed", "1"},
            {"keepaspect", "yes"},   {"osc", "no"},          {"osd-level", "0"},
            {"input-default-bindings", "no"}, {"input-vo-keyboard", "no"},
            {"terminal", "no"},      {"config", "no"},       {"audio-display", "no"},
            {"load-scripts", "no"},  {"ytdl", "no"},         {"load-stats-overlay", "no"},
            {"load-osd-console", "no"}, {"load-auto-profiles", "no"},
            {"resume-playback", "no"}, {"sub-auto", "no"},   {"audio-file-auto", "no"},
            {"cover-art-auto", "no"}, {"load-unsafe-playlists", "no"},
            {"access-references", "no"}, {"demuxer", "lavf"},
            {"gpu-hwdec-interop", hw.interop},
            // Media containers and raw streams only.
            {"demuxer-lavf-o", lavfOptions.constData()},
            // The software path scales as mpv's own window does (zimg,
            // lanczos). swscale's fast bilinear filter (sws-allow-zimg=no)
            // would save about an eighth of the CPU, but a bilinear filter
            // shrinking a 1080p song twofold aliases thin lyric lines.
        },
        this, [this](const mpv_event &e) { onEvent(e); });
    core_->observe("pause", MPV_FORMAT_FLAG);
    core_->observe("idle-active", MPV_FORMAT_FLAG);
    core_->observe("time-pos", MPV_FORMAT_DOUBLE);
    core_->observe("duration", MPV_FORMAT_DOUBLE);
    core_->observe("vo-configured", MPV_FORMAT_FLAG);
    core_->observe("volume", MPV_FORMAT_DOUBLE);
    core_->observe("mute", MPV_FORMAT_FLAG);
    for (const CdgOption &option : kCdgOptions)
        videoOptions_ << core_->text(option.name).toUtf8();
    makeView(path);
    audio_ = std::make_unique<AudioFilters>(*core_);
    audio_->onSilentEnd = [this] { endAtSilence(); };
}

MpvVideoPlayer::~MpvVideoPlayer()
{
    // The mirrors read the view, whose render context goes before the core.
    for (const QPointer<QWidget> &mirror : std::as_const(mirrors_))
        delete mirror.data();
    delete view_;
    view_ = nullptr;
}

void MpvVideoPlayer::makeView(VideoPath path)
{
    path_ = path;
    if (path == VideoPath::OpenGL) {
        auto *gl = new MpvGlView(core_->handle(), this);
        gl->onFailure = [this](const QString &reason) {
            // mpv refused this OpenGL: the software path takes over. The
            // failed view holds no render context and goes once back in the loop.
            view_->widget()->deleteLater();
            view_ = nullptr;
            try {
                makeView(VideoPath::Software);
            } catch (const std::exception &e) {
                emit videoUnavailable(reason + QStringLiteral("; ") + errorText(e));
            }
        };
        view_ = gl;
    } else {
        view_ = new MpvSwView(core_->handle(), this);
    }
    view_->onFrameShown = [this] {
        if (awaitingFrame_) {
            awaitingFrame_ = false;
            benchMark("frame");
        }
    };
    view_->frameEndsBlank = [this] { return fileLoaded_; };
    view_->setPixelArt(cdgOptions_ ? kCdgPictureSize : QSize());
    view_->setBlank(!videoShown_);
    view_->widget()->setGeometry(rect());
    view_->widget()->show();
}

void MpvVideoPlayer::resizeEvent(QResizeEvent *)
{
    if (view_)
        view_->widget()->setGeometry(rect());
}

void MpvVideoPlayer::onEvent(const mpv_event &e)
{
    if (e.event_id == MPV_EVENT_FILE_LOADED) {
        awaitingFrame_ = true;
        fileLoaded_ = true;
        if (OnSongStart)
            OnSongStart();
        return;
    }
    if (e.event_id == MPV_EVENT_END_FILE) {
        fileLoaded_ = false;
        const auto *end = static_cast<const mpv_event_end_file *>(e.data);
        const bool silent = std::exchange(endedBySilence_, false) && end && end->reason == MPV_END_FILE_REASON_STOP;
        if (end && (end->reason == MPV_END_FILE_REASON_EOF || silent) && OnSongEnd)
            OnSongEnd();
        return;
    }
    if (e.event_id != MPV_EVENT_PROPERTY_CHANGE)
        return;
    const auto *p = static_cast<const mpv_event_property *>(e.data);
    const bool known = p->format != MPV_FORMAT_NONE;
    const auto flagValue = [&] { return known && *static_cast<int *>(p->data) != 0; };
    if (std::strcmp(p->name, "pause") == 0) {
        paused_ = flagValue();
    } else if (std::strcmp(p->name, "idle-active") == 0) {
        idle_ = flagValue();
    } else if (std::strcmp(p->name, "time-pos") == 0) {
        position_ = known ? *static_cast<double *>(p->data) : -1;
    } else if (std::strcmp(p->name, "duration") == 0) {
        duration_ = known ? *static_cast<double *>(p->data) : -1;
    } else if (std::strcmp(p->name, "volume") == 0) {
        if (known)
            volume_ = qRound(*static_cast<double *>(p->data));
    } else if (std::strcmp(p->name, "mute") == 0) {
        muted_ = flagValue();
    } else if (std::strcmp(p->name, "vo-configured") == 0) {
        // Nothing loaded, or the file failed: black, not the last frame.
        videoShown_ = flagValue();
        if (view_)
            view_->setBlank(!videoShown_);
    }
}

void MpvVideoPlayer::load(const QString &path)
{
    if (fileLoaded_)
        benchDrops();
    // An MP3+G song's sound plays with its graphics; every other item has
    // only its own tracks. A CD+G file without its sound plays silent.
    // mpv takes these as it starts the file, so they are set first.
    const bool cdg = isCdgGraphics(path);
    // CD+G packets that draw nothing from the start are no song, however
    // long the file: played, they would cost a song's CPU for hours of
    // black. Such a song ends at once, as a file the player cannot open does.
    if (cdg && !cdgDrawsAtStart(path)) {
        core_->command({"stop"});
        idle_ = true;
        awaitingFrame_ = false;
        return;
    }
    const QString sound = cdg ? soundOfCdg(path) : QString();
    core_->setList(kExternalAudio, sound.isEmpty() ? QByteArrayList() : QByteArrayList{encodeFileName(sound)});
    setCdgOptions(cdg);
    // Every item, a CD+G one above all, starts from its beginning: nothing
    // here seeks and no position is resumed. CD+G packets draw on what the
    // packets before them drew, so one started in its middle shows black.
    // mpv gets the plain local path as the name's own bytes, so names with
    // "%", "#", spaces, accents or Latin-1 bytes are taken as they are.
    const QByteArray target = encodeFileName(path);
    endedBySilence_ = false;
    core_->loadFile(target.constData());
    idle_ = false;
    awaitingFrame_ = false;
    benchMark("load");
}

void MpvVideoPlayer::setCdgOptions(bool cdg)
{
    if (cdg == cdgOptions_)
        return;
    for (size_t i = 0; i < std::size(kCdgOptions); ++i) {
        const QByteArray value = cdg ? QByteArray(kCdgOptions[i].value) : videoOptions_.value(qsizetype(i));
        // One refused leaves the picture soft, and the song plays all the same.
        mpv_set_property_string(core_->handle(), kCdgOptions[i].name, value.constData());
    }
    cdgOptions_ = cdg;
    if (view_)
        view_->setPixelArt(cdg ? kCdgPictureSize : QSize());
}

void MpvVideoPlayer::benchDrops()
{
    // Frames the player dropped or showed late in the file now replaced.
    static const bool wanted = !qEnvironmentVariableIsEmpty("LIRANA_BENCH_LOG");
    if (!wanted)
        return;
    const QByteArray mark = QByteArrayLiteral("drops ")
        + QByteArray::number(core_->number("frame-drop-count", -1)) + ' '
        + QByteArray::number(core_->number("decoder-frame-drop-count", -1)) + ' '
        + QByteArray::number(core_->number("vo-delayed-frame-count", -1));
    benchMark(mark.constData());
}

void MpvVideoPlayer::setUrl(const QString &url)
{
    const QString path = localPathOfUrl(url);
    core_->setFlag("pause", true);
    paused_ = true;
    startInOwnKey();
    if (path.isEmpty()) {
        core_->command({"stop"});
        idle_ = true;
    } else {
        load(path);
    }
    url_ = path;
}

void MpvVideoPlayer::play()
{
    // A finished item has been unloaded; play starts it again from the top.
    if (idle_ && !url_.isEmpty()) {
        startInOwnKey();
        load(url_);
    }
    core_->setFlag("pause", false);
    paused_ = false;
}

void MpvVideoPlayer::pause()
{
    core_->setFlag("pause", true);
    paused_ = true;
}

void MpvVideoPlayer::stop()
{
    // Stopped means back at the start, ready for play.
    core_->setFlag("pause", true);
    paused_ = true;
    core_->command({"stop"});
    idle_ = true;
}

void MpvVideoPlayer::startInOwnKey()
{
    try {
        audio_->newItem();
    } catch (const Error &) {
        // The song plays all the same; keyShift() still tells the key it has.
    }
}

void MpvVideoPlayer::setKeyShift(int semitones) { audio_->setKeyShift(semitones); }
int MpvVideoPlayer::keyShift() const { return audio_->keyShift(); }
void MpvVideoPlayer::setLoudnessNormalisation(bool on) { audio_->setLoudnessNormalisation(on); }

void MpvVideoPlayer::setTempo(int percent) { audio_->setTempo(percent); }
int MpvVideoPlayer::tempo() const { return audio_->tempo(); }
void MpvVideoPlayer::setVoice(int voice) { audio_->setVoice(voice); }
int MpvVideoPlayer::voice() const { return audio_->voice(); }
int MpvVideoPlayer::soundTracks() const { return audio_->soundTracks(); }
void MpvVideoPlayer::setAudioDelay(int ms) { audio_->setAudioDelay(ms); }
void MpvVideoPlayer::setSilenceTrim(bool on) { audio_->setSilenceWatch(on); }

void MpvVideoPlayer::endAtSilence()
{
    if (!fileLoaded_ || idle_)
        return;
    // Stopped here, it ends as a song that played to its end: the end is
    // said when mpv reports the file gone.
    endedBySilence_ = true;
    try {
        core_->command({"stop"});
    } catch (const Error &) {
        // It plays on to its own end, which is said then.
        endedBySilence_ = false;
    }
}

void MpvVideoPlayer::setVolume(int percent)
{
    // mpv's own scale, cubic as the ear hears it; above 100 it would amplify.
    const int level = std::clamp(percent, 0, 100);
    core_->setText("volume", QByteArray::number(level).constData());
    volume_ = level;
}

void MpvVideoPlayer::setMuted(bool muted)
{
    core_->setFlag("mute", muted);
    muted_ = muted;
}

QWidget *MpvVideoPlayer::makeMirror(QWidget *parent)
{
    if (!view_)
        return nullptr;
    mirrors_.removeAll(nullptr);
    QWidget *mirror = view_->makeMirror(parent);
    mirrors_.append(mirror);
    return mirror;
}

QImage MpvVideoPlayer::frame() const
{
    if (view_)
        return view_->frame();
    QImage black(size(), QImage::Format_RGB32);
    black.fill(Qt::black);
    return black;
}

} // namespace lirana
