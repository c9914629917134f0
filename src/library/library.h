#pragma once
// The songs of a folder, as the playlist lists them: video files, MP3+G
// pairs (listed once, by their ".cdg") and zipped songs, optionally from
// every folder below it too. A read makes one immutable Library that the
// window takes over whole; it can run on any thread.

#include "library/libraryconstants.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <memory>
#include <vector>

namespace lirana {

// The kinds of file the playlist lists, by name alone.
enum class SongKind { None, Video, Cdg, Zip };
// The kind the name's extension (any letter case) says. A ".cdg" is a song
// only with the ".mp3" of its name beside it (see mp3g.h).
SongKind songKindOf(const QString &name);

// The text a search compares: case-folded, accents taken off (á is a, Ñ is
// n, ü is u), every run of white space one space.
QString searchKey(const QString &text);

// The entries whose key holds every word of the query (a searchKey), in
// entry order; only among `among` when given (a query that extends the one
// that found them).
std::vector<int> findSongs(const std::vector<QString> &keys, const QString &query,
                           const std::vector<int> *among = nullptr);

struct LibraryOptions {
    bool subfolders = false;
    // Songs kept at most; more make the read stop and say so.
    int maxSongs = library::kMaxSongs;
    // Folders read at most; more make the read stop and say so.
    int maxFolders = library::kMaxFolders;
};

struct Library {
    QString folder;                 // absolute, as read
    LibraryOptions options;
    // Paths from the folder, '/'-separated, undecodable bytes escaped (see
    // fsname.h), in collation order of their shown names.
    QStringList entries;
    std::vector<QString> shown;     // displayFileName of each entry
    std::vector<QString> keys;      // searchKey of each shown name
    // The folder and every folder read below it (absolute), for the watch.
    QStringList folders;
    bool truncated = false;         // the folder holds more than maxSongs songs
    bool foldersCapped = false;     // more than maxFolders folders were to be read
    // Songs left out because their path is longer than a path the system
    // opens may be (PATH_MAX): no player could open them.
    int longPaths = 0;
    bool cancelled = false;
};

// Progress and cancellation shared with a read in progress.
struct LibraryReadControl {
    std::atomic<bool> cancel{false};
    std::atomic<int> songsFound{0};
};

// The folder a folder text names, a relative text taken from base: empty
// for an empty text; throws Error when it names no folder.
QString folderNamed(const QString &text, const QString &base);

// Reads the folder (which must be absolute) now, on the calling thread. A
// folder that cannot be opened gives an empty library. Links to folders are
// followed, each folder read once whatever way it is reached, except links
// back up (to the folder or a folder above it) and links into the kernel's
// own file systems (/proc, /sys, /dev); hidden names (starting with ".")
// are skipped.
std::shared_ptr<const Library> readLibrary(const QString &folder, const LibraryOptions &options,
                                           LibraryReadControl *control = nullptr);

} // namespace lirana
