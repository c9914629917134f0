#pragma once
// What the main window talks to outside itself. The program passes the real
// ones; tests pass fakes.

#include "widgets/dialogs.h"
#include "playback/soundplayer.h"
#include "playback/videoplayer.h"
#include "core/programfolders.h"

#include <QString>
#include <functional>
#include <memory>

class QWidget;

namespace lirana {

struct FormServices {
    // Where the program's own files are, ending in "/": the executable's
    // folder, or the user's in its place when that cannot be written (see
    // ProgramFolders). Every file written and LMUSIC/ and Config/ are here.
    QString programFolder;
    // The executable's folder when it is not programFolder; empty: the same.
    // The shipped pictures and sounds are read from it (see resource()).
    QString installedFolder;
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
    ProgramFolders folders() const
    {
        return {programFolder, installedFolder.isEmpty() ? programFolder : installedFolder};
    }
    // A shipped file or folder: programFolder's own copy when it has one.
    QString resource(const char *relative) const { return folders().resource(QLatin1String(relative)); }
};

// The real services for the program with its folders.
FormServices realServices(const ProgramFolders &folders);
// The same for a program folder that is both (a portable copy).
inline FormServices realServices(const QString &programFolder) { return realServices({programFolder, programFolder}); }

} // namespace lirana
