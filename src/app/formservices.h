#pragma once
// What the main window talks to outside itself. The program passes the real
// ones; tests pass fakes.

#include "widgets/dialogs.h"
#include "playback/soundplayer.h"
#include "playback/videoplayer.h"

#include <QString>
#include <functional>
#include <memory>

class QWidget;

namespace lirana {

struct FormServices {
    // The executable folder, ending in "/"; every own file is found from it.
    QString programFolder;
    std::shared_ptr<Dialogs> dialogs;
    // The player is a widget; the parent given owns it.
    std::function<VideoPlayer *(QWidget *parent)> makeVideoPlayer;
    std::function<std::unique_ptr<SoundPlayer>()> makeSoundPlayer;
    // The single-instance lock file; empty: the user's runtime folder.
    QString instanceLockPath;
    // Where zipped songs are unpacked (see SongScratch); empty: the user's
    // own place for it.
    QString scratchBase;

    QString mediaFolder() const { return programFolder + QStringLiteral("LMUSIC"); }
};

// The real services for the program running from programFolder.
FormServices realServices(const QString &programFolder);

} // namespace lirana
