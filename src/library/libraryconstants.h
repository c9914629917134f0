#pragma once
// Fixed texts and measures of the song library: the folder reads, the count
// line and the search.

#include <QRect>

#include <linux/magic.h>

#include <array>

namespace lirana::library {

// The extensions of the files that make songs, after the dot and compared
// without regard to letter case: videos, the two halves of an MP3+G song
// (the graphics and their sound), and zipped songs.
inline constexpr std::array<const char *, 8> kVideoSuffixes = {
    "mp4", "mkv", "webm", "avi", "mov", "m4v", "mpg", "mpeg"};
inline constexpr char kGraphicsSuffix[] = "cdg";
inline constexpr char kAudioSuffix[] = "mp3";
inline constexpr char kZipSuffix[] = "zip";

// Songs a list holds at most. Measured: 100,000 songs read, sorted and
// indexed for search in well under a second, and searched per keystroke in
// a few milliseconds.
inline constexpr int kMaxSongs = 100000;
// Folders a read goes into at most; more make the read stop and say so. A
// library of 100,000 songs is some 2,200 folders; a link to a whole disk of
// other things must not cost minutes and a watch on every folder.
inline constexpr int kMaxFolders = 20000;

// File systems whose folders are never read, whatever link leads there: the
// kernel's views of processes, devices and settings (/proc, /sys and what is
// mounted below them, /dev/pts). Their entries change at every read, and
// /proc leads into every process's working folder, that is into the whole
// machine again. Songs live on disks, USB sticks, network shares and FUSE
// mounts, none of which is here; tmpfs and ramfs are left alone too, since a
// /tmp on tmpfs may hold songs. /dev is devtmpfs, which says it is tmpfs:
// the file system mounted at /dev is refused by where it is mounted instead.
inline constexpr std::array<unsigned long, 16> kPseudoFileSystems = {
    PROC_SUPER_MAGIC, SYSFS_MAGIC,     DEVPTS_SUPER_MAGIC, CGROUP_SUPER_MAGIC,
    CGROUP2_SUPER_MAGIC, DEBUGFS_MAGIC, TRACEFS_MAGIC,     SECURITYFS_MAGIC,
    PSTOREFS_MAGIC,   BPF_FS_MAGIC,    EFIVARFS_MAGIC,     SELINUX_MAGIC,
    SMACK_MAGIC,      BINFMTFS_MAGIC,  NSFS_MAGIC,         HUGETLBFS_MAGIC};
inline constexpr char kDeviceFolder[] = "/dev";

// How long the library lets a burst of changes in its folders settle before
// it reads the folder again.
inline constexpr int kFolderSettleMs = 250;
// Shown when a folder text names no folder; %1 is the resolved path.
inline constexpr char kMissingFolderText[] = "La carpeta \"%1\" no existe";

// How long Next and Previous wait for the read of a folder just named, so
// that they step in it: a small folder is read by then, a larger one is
// stepped in once it is listed. Nothing else waits on a read.
inline constexpr int kStepReadWaitMs = 30;
// Reads of at least this many songs are freed off the window's thread, once
// a new read has replaced them (some 10 ms for 100,000 songs here).
inline constexpr int kFreeElsewhereSongs = 5000;
// How often the count line follows a read in progress.
inline constexpr int kReadProgressMs = 100;
// Folders put under watch (or taken off it) per turn of the event loop.
// Measured: Qt's watcher takes some 20 µs a folder, so the 2,200 folders of
// a library of 100,000 songs held the window up 40 to 100 ms taken at once;
// a slice takes about 5 ms.
inline constexpr int kWatchSlice = 256;

// The count line; %1 is a number as Spanish writes it ("12.345").
inline constexpr char kOneSongText[] = "1 canción";
inline constexpr char kSongCountText[] = "%1 canciones";
inline constexpr char kReadingText[] = "Leyendo… %1";
inline constexpr char kCappedText[] = "Hay más de %1 canciones: se muestran solo %1";
inline constexpr char kFoldersCappedText[] = "Hay más de %1 carpetas: se leen solo %1";
// Songs whose path is longer than the system can open (see Library::
// longPaths); %1 is the count line above, %2 how many were left out.
inline constexpr char kLongPathsText[] = "%1; %2 no se muestran (ruta demasiado larga)";
// While a search narrows the list: what it found, of how many.
inline constexpr char kFoundOfText[] = "%1 de %2 canciones";
inline constexpr char kFoundOfOneText[] = "%1 de 1 canción";
// In the list, when a search finds nothing.
inline constexpr char kNoResultsText[] = "Sin resultados";

// The control panel's page of the library: the search, the subfolders
// check box, the count line, a row each, in the page's coordinates.
inline constexpr char kLibraryPage[] = "Biblioteca";
inline constexpr char kSearchCaption[] = "Buscar";
inline constexpr int kSearchRowHeight = 24;
inline constexpr QRect kSearchLabelRect{1, 3, 50, 16};
inline constexpr QRect kSearchBoxRect{54, 0, 357, 22};
inline constexpr char kSubfoldersCaption[] = "Incluir subcarpetas";
inline constexpr int kSubfoldersRowHeight = 22;
inline constexpr QRect kSubfoldersRect{1, 2, 200, 18};
inline constexpr int kCountRowHeight = 20;
inline constexpr QRect kCountRect{1, 2, 408, 16};
// The search's command character, hidden below the title bar as the other
// unseen commands are.
inline constexpr char kSearchButtonCaption[] = "&b";
inline constexpr QRect kSearchButtonRect{362, 41, 21, 21};

// The setting file of the subfolders check box, relative to the program folder.
inline constexpr char kSubfoldersSettingFile[] = "Config/Subcarpetas.txt";

} // namespace lirana::library
