#pragma once
// The private folder zipped songs are unpacked into while they play:
// $XDG_RUNTIME_DIR/lirana-canciones, or lirana-canciones-<uid> in the
// temporary folder when there is no usable runtime folder. A folder of
// that name that is a link, belongs to someone else or is open to others is
// never used: whoever put it there may be waiting for us to write into it.

#include "core/filedescriptor.h"

#include <QString>

namespace lirana {

// Opens the folder at `path` for work by name (openat, unlinkat), after
// checking it is a folder, not a link, ours and closed to others. Throws
// lirana::Error with the reason otherwise.
FileDescriptor openPrivateFolder(const QString &path);

class SongScratch {
public:
    // The folder is made in `base` (named lirana-canciones there); without
    // one, in $LIRANA_SCRATCH_DIR when set, else the runtime folder, else
    // the temporary folder.
    explicit SongScratch(const QString &base = QString());

    const QString &path() const { return path_; }
    // Makes the folder (mode 0700) or checks the one there; returns its path.
    QString prepare() const;
    // Removes every plain file in the folder; anything else in it is left.
    // Nothing to do when there is no folder. Throws when a folder of that
    // name is not ours.
    void clear() const;
    // Clears the folder and removes it. False when something stays.
    bool remove() const noexcept;
    // At start: removes the folder a crash left behind.
    static bool removeLeftover() noexcept { return SongScratch().remove(); }

private:
    QString path_;
};

} // namespace lirana
