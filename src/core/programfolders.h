#pragma once
// Where the program keeps its files. A copy of the program folder that can be
// written (a build, a USB stick) keeps everything in itself, as always. An
// installed one cannot be written: the user's data folder takes its place for
// everything written and for LMUSIC/ and Config/, and the shipped pictures
// and sounds are still read from the installed folder unless the user's
// folder has its own.

#include <QString>

namespace lirana {

struct ProgramFolders {
    QString own;        // written, LMUSIC/ and Config/; ending in "/"
    QString installed;  // the executable's folder; ending in "/"

    // A shipped file or folder ("Sonidos/puntos.ogg"): the own folder's copy
    // when it has one, else the installed one.
    QString resource(const QString &relative) const;
    bool separate() const { return own != installed; }
};

// What the choice depends on, read from the system by programFoldersHere.
struct FolderFacts {
    QString executableFolder;  // ending in "/"
    bool executableFolderWritable = true;
    QString xdgDataHome;  // $XDG_DATA_HOME as set, maybe empty
    QString home;         // the user's home folder, maybe empty
};

// The user's folder is $XDG_DATA_HOME/Lirana/ (a relative XDG_DATA_HOME is
// ignored, as the XDG rules say), else ~/.local/share/Lirana/; without
// either, the executable's folder is used anyway.
ProgramFolders chooseProgramFolders(const FolderFacts &facts);

// The choice, with the user's folder and its Config/ created when it is
// used (quietly: a folder that cannot be made fails later, where a setting
// is saved, as a read-only program folder did).
ProgramFolders makeProgramFolders(const FolderFacts &facts);
// The same for this process: the facts read from the system.
ProgramFolders programFoldersHere(const QString &executableFolder);

} // namespace lirana
