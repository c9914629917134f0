#pragma once
// Fixed texts and measures of the song library: the folder reads, the count
// line and the search.

#include <QRect>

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

// How long the library lets a burst of changes in its folders settle before
// it reads the folder again.
inline constexpr int kFolderSettleMs = 250;
// Shown when a folder text names no folder; %1 is the resolved path.
inline constexpr char kMissingFolderText[] = "La carpeta \"%1\" no existe";

// How long the window waits for a folder read before it goes on with the
// list in use; a read done by then is listed at once.
inline constexpr int kQuickReadMs = 30;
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
