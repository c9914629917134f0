#pragma once
// The main window on real mp4 files made in its media folder, with the real
// libmpv player on this machine's video path and a fake cue player.

#include "fixtures.h"
#include "playback/mpvvideopath.h"
#include "playback/mpvvideoplayer.h"

#include <QTest>
#include <memory>

namespace lirana::test {

// The window on real mp4 files with the real player on this machine's path.
struct RealForm {
    // make: how each song is made (makeLongMp4 for songs of minutes).
    RealForm(const QStringList &files, int seconds, void (*make)(const QString &, int) = makeMp4)
    {
        for (const QString &name : files)
            make(folder.media() + QLatin1Char('/') + name, seconds);
        services.programFolder = folder.path();
        services.dialogs = dialogs;
        services.makeVideoPlayer = [this](QWidget *parent) -> VideoPlayer * {
            mpv = new MpvVideoPlayer(videoPathForThisMachine(), parent);
            return mpv;
        };
        services.makeSoundPlayer = [] { return std::make_unique<FakeSoundPlayer>(); };
        services.instanceLockPath = folder.file("instance.lock");
        services.scratchBase = folder.path();
        form = std::make_unique<TForm1>(services);
        form->showFirst();
    }
    // Playing: the position moves on by a good part of a second, waited for
    // as long as a busy machine needs to start the output again.
    bool advancesSoon() const
    {
        const double before = mpv->position();
        return QTest::qWaitFor([&] { return mpv->position() > before + 0.3; }, 10000);
    }
    // Paused: over a whole second the position stays within a frame or two
    // (one update may still be on its way when the pause lands).
    bool standsStill() const
    {
        QTest::qWait(200);
        const double before = mpv->position();
        QTest::qWait(1000);
        return mpv->position() < before + 0.1;
    }
    TempProgramFolder folder;
    std::shared_ptr<FakeDialogs> dialogs = std::make_shared<FakeDialogs>();
    FormServices services;
    MpvVideoPlayer *mpv = nullptr;
    std::unique_ptr<TForm1> form;
};

} // namespace lirana::test
