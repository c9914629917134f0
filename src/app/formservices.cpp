/*
 * Builds the set of real services the main window is given. The player and sound makers run only
 * when called, and a video failure, at creation or later, ends in the same message through the
 * shared dialogs.
 */
#include "app/formservices.h"

#include "core/benchtrace.h"
#include "core/errors.h"
#include "playback/mpvsoundplayer.h"
#include "playback/mpvvideopath.h"
#include "playback/mpvvideoplayer.h"

#include <QTimer>

namespace lirana {

namespace {

// Said once, after the window is up: the program goes on without video.
void reportNoVideo(const std::shared_ptr<Dialogs> &dialogs, QWidget *parent, const QString &reason)
{
    // A zero timer waits for the event loop, and with parent as context the message is dropped if
    // parent is destroyed first.
    QTimer::singleShot(0, parent, [dialogs, parent, reason] {
        dialogs->message(parent, QString::fromUtf8(kNoVideoText).arg(reason));
    });
}

VideoPlayer *makeVideoPlayer(const std::shared_ptr<Dialogs> &dialogs, QWidget *parent)
{
    try {
        const VideoPath path = videoPathForThisMachine();
        benchMark(path == VideoPath::Software ? "path-sw" : "path-gl");
        auto *player = new MpvVideoPlayer(path, parent);
        QObject::connect(player, &MpvVideoPlayer::videoUnavailable, parent,
                         [dialogs, parent](const QString &reason) { reportNoVideo(dialogs, parent, reason); });
        return player;
    } catch (const Error &e) {
        reportNoVideo(dialogs, parent, e.text());
        // The caller gets nullptr and must do without a player.
        return nullptr;
    }
}

} // namespace

FormServices realServices(const ProgramFolders &folders)
{
    FormServices s;
    s.programFolder = folders.own;
    s.installedFolder = folders.installed;
    s.dialogs = std::make_shared<QtDialogs>();
    // Captures its own shared pointer, not s, which is a local here.
    s.makeVideoPlayer = [dialogs = s.dialogs](QWidget *parent) { return makeVideoPlayer(dialogs, parent); };
    s.makeSoundPlayer = []() -> std::unique_ptr<SoundPlayer> { return std::make_unique<MpvSoundPlayer>(); };
    return s;
}

} // namespace lirana
