#pragma once
// Fixed texts, files and measures of the music between songs.

#include <QRect>

namespace lirana::music {

// The folder of music, as the songs' folder is kept: a one-line path file;
// empty or missing: no music.
inline constexpr char kFolderSettingFile[] = "Config/Fondo.txt";
// The music's own level in percent, as the songs' level is kept.
inline constexpr char kLevelSettingFile[] = "Config/NivelFondo.txt";
inline constexpr int kLevelFileMaxBytes = 64;
inline constexpr int kDefaultLevel = 60;

// What is played, by extension in any letter case.
inline constexpr const char *kMusicExtensions[] = {"mp3", "ogg", "opus", "flac", "m4a", "wav"};
// A music folder is read on the window's thread: its first names only.
inline constexpr int kMaxMusicFiles = 5000;
inline constexpr int kMaxFolderEntries = 50000;

// Fades in and out between songs, and how often the level steps meanwhile.
inline constexpr int kFadeMs = 2000;
inline constexpr int kFadeStepMs = 40;

// The key that skips to the next music file; below the bar: never seen.
inline constexpr char kNextCaption[] = "&n";
inline constexpr QRect kNextButtonRect{512, 41, 21, 21};

// The control panel's page and its rows.
inline constexpr char kMusicPage[] = "Música";
inline constexpr char kFolderCaption[] = "Música de fondo";
inline constexpr char kChooseCaption[] = "Carpeta";
inline constexpr char kChooseTip[] = "Seleccionar la carpeta de música para entre canciones";
inline constexpr char kNoneCaption[] = "Ninguna";
inline constexpr char kNoneTip[] = "Sin música entre canciones";
inline constexpr char kLevelCaption[] = "Volumen de fondo";
inline constexpr char kLevelSuffix[] = " %";
inline constexpr int kFolderRowHeight = 40;
inline constexpr QRect kFolderCaptionRect{4, 0, 200, 16};
inline constexpr QRect kFolderEditRect{4, 16, 255, 22};
inline constexpr QRect kChooseButtonRect{262, 16, 73, 22};
inline constexpr QRect kNoneButtonRect{338, 16, 66, 22};
inline constexpr int kLevelRowHeight = 26;
inline constexpr QRect kLevelCaptionRect{4, 4, 120, 18};
inline constexpr QRect kLevelBoxRect{128, 2, 70, 22};

// The music's name over the room between songs, bottom left of the video.
inline constexpr char kTitleText[] = "Música: %1";
inline constexpr QRect kTitleGeometry{0, 550, 300, 38};
inline constexpr int kTitlePadding = 10;

// The music's own sound dump when the audio output is asked to be "pcm",
// beside the songs' own (libmpv's "audiodump.wav" in the current folder).
inline constexpr char kPcmOutput[] = "pcm";
inline constexpr char kPcmDumpFile[] = "fondo.wav";
// Without a picture a file is written as fast as it decodes; a tiny still
// one keeps the dump in step with the clock, as the room would hear it.
inline constexpr char kPcmClock[] = "[aid1]anull[ao];color=s=16x16:r=10[vo]";

} // namespace lirana::music
