#pragma once
// Fixed texts and measures of the playlist, the transport commands and the
// title banner.

#include <QLatin1String>
#include <QRect>

namespace lirana::playback {

// Entry URLs are this scheme, the folder, one separator and the name.
inline constexpr QLatin1String kUrlScheme{"file://"};
inline constexpr QLatin1Char kSeparator{'/'};

// The containers and raw streams songs come in (the MPEG-1/2 video of some
// ".mpg" files, CD+G graphics), mp3 also for MP3+G sound: what the player
// and the songs' lengths reader open, nothing else.
inline constexpr char kMediaFormats[] = "mov,mp4,m4a,3gp,3g2,mj2,matroska,webm,avi,flv,mpegts,mpeg,"
                                        "mpegvideo,asf,ogg,wav,mp3,aac,flac,cdg";

// Songs' lengths: what a song whose length cannot be read is taken to last;
// what one read may take, in time and in bytes examined (a length is in a
// file's first headers, or guessed from its first frames and its size);
// how often lengths read are handed back to the window, a batch at a time;
// the reading thread's nice value.
inline constexpr double kUnknownSongSeconds = 4 * 60;
inline constexpr int kLengthReadMs = 5000;
inline constexpr int kLengthProbeBytes = 4 << 20;
inline constexpr int kLengthBatchMs = 200;
inline constexpr int kLengthReaderNice = 10;
// The buffer libavformat reads a zipped song's sound through.
inline constexpr int kLengthZipBufferBytes = 64 * 1024;

// libmpv's error codes in the program's language; its own texts are English.
struct MpvErrorText {
    int code;
    const char *text;
};
inline constexpr MpvErrorText kMpvErrorTexts[] = {
    {-1, "la cola de eventos está llena"},
    {-2, "no hay memoria suficiente"},
    {-3, "el reproductor no está iniciado"},
    {-4, "parámetro no válido"},
    {-5, "no existe la opción"},
    {-6, "la opción tiene un formato no válido"},
    {-7, "el valor de la opción no es válido"},
    {-8, "no existe la propiedad"},
    {-9, "la propiedad tiene un formato no válido"},
    {-10, "la propiedad no está disponible"},
    {-11, "no se puede leer o cambiar la propiedad"},
    {-12, "la orden falló"},
    {-13, "no se pudo cargar el archivo"},
    {-14, "no se pudo abrir la salida de sonido"},
    {-15, "no se pudo abrir la salida de video"},
    {-16, "no hay nada que reproducir"},
    {-17, "formato desconocido"},
    {-18, "no admitido"},
    {-19, "no implementado"},
    {-20, "error no especificado"},
};
inline constexpr char kOtherMpvError[] = "error %1 del reproductor";

// The playlist on the control panel.
inline constexpr QRect kFileListBoxGeometry{6, 80, 411, 223};
// How far below the list's top "Sin resultados" stands.
inline constexpr int kNoResultsTop = 8;
// Lines the list box lays out per turn of the event loop. Measured: laying
// out 100,000 lines at once held the window some 8 ms; 10,000 take under one.
inline constexpr int kLayoutBatchLines = 10000;
// A read still running after this long is a large one: the list box then
// draws a scroll bar once off screen, so that the style's first drawing of
// one (some 13 ms here) is not added to the turn that shows the new list.
inline constexpr int kScrollBarWarmMs = 100;

// Game videos recognised by name anywhere in the player's URL.
inline constexpr char kSampleVideoName[] = "fandel-prueba%1.mp4"; // %1: 01 to 10
inline constexpr char kTimerVideoName[] = "fandel-timer00.mp4";
inline constexpr int kSampleVideoCount = 10;

// The captions of sample videos 1 to 10 when the scratch buffer is blank.
inline constexpr const char *kBuiltInTitles[kSampleVideoCount] = {
    "Primera ronda", "Segunda ronda", "Tercera ronda", "Cuarta ronda",
    "Quinta ronda",  "Sexta ronda",   "Séptima ronda", "Octava ronda",
    "Novena ronda",  "Ronda final",
};

// The transport commands' jump targets, one per digit button 1 to 9 and 0.
inline constexpr int kJumpTargets[] = {1, 3, 5, 7, 9, 11, 13, 15, 17, 19};

// Longest a rendered video frame waits for the time mpv means it to be seen.
inline constexpr int kMaxFrameWaitMs = 250;

// The key indicator: top right of the video, as the title banner is top left.
inline constexpr QRect kKeyIndicatorGeometry{710, 28, 150, 38};
inline constexpr int kKeyIndicatorMs = 2000;
inline constexpr char kKeyIndicatorText[] = "Tono %1"; // %1: +2, -1, 0
inline constexpr char kKeyUpCaption[] = "&+";
inline constexpr char kKeyDownCaption[] = "&-";
inline constexpr QRect kKeyUpButtonRect{312, 41, 21, 21};   // below the bar: never seen
inline constexpr QRect kKeyDownButtonRect{337, 41, 21, 21};
// Room the indicator leaves either side of a caption wider than itself; it
// then grows to the left, its right edge kept.
inline constexpr int kKeyIndicatorPadding = 10;

// A zipped song refused, said where the key shows (never a box: the room
// is watching); %1 the zip's name, %2 why.
inline constexpr char kZipRefusedText[] = "No se puede abrir «%1»: %2.";
inline constexpr int kZipRefusedMs = 4000;

// The songs' volume, in percent: steps of "," and ".", shown in the key
// indicator's place, kept in its own setting file (a decimal number).
inline constexpr int kFullVolume = 100;
inline constexpr int kVolumeStep = 5;
inline constexpr char kVolumeIndicatorText[] = "Volumen %1%"; // %1: 0 to 100
inline constexpr char kMutedIndicatorText[] = "Silencio";
inline constexpr char kVolumeDownCaption[] = "&,";
inline constexpr char kVolumeUpCaption[] = "&.";
inline constexpr char kMuteCaption[] = "&m";
inline constexpr QRect kVolumeDownButtonRect{412, 41, 21, 21}; // below the bar: never seen
inline constexpr QRect kVolumeUpButtonRect{437, 41, 21, 21};
inline constexpr QRect kMuteButtonRect{462, 41, 21, 21};
inline constexpr char kLevelSettingFile[] = "Config/Nivel.txt";
// A mark, three digits and a few blanks; anything longer is not a level.
inline constexpr int kLevelFileMaxBytes = 64;

// Even loudness: a switch on the control panel's sound page, kept in its
// own setting file.
inline constexpr char kEvenLoudnessSettingFile[] = "Config/Volumen.txt";
inline constexpr char kEvenLoudnessCaption[] = "Volumen parejo";
inline constexpr int kEvenLoudnessRowHeight = 22;
inline constexpr QRect kEvenLoudnessRect{4, 2, 200, 18};

// Tempo ("<", ">") and the guide voice ("v"), shown where the key shows.
inline constexpr char kTempoIndicatorText[] = "Tempo %1%"; // %1: 80 to 120
inline constexpr char kSlowerCaption[] = "&<";
inline constexpr char kFasterCaption[] = "&>";
inline constexpr QRect kSlowerButtonRect{362, 41, 21, 21}; // below the bar: never seen
inline constexpr QRect kFasterButtonRect{387, 41, 21, 21};
inline constexpr char kVoiceOriginalText[] = "Voz: original";
inline constexpr char kVoiceLeftText[] = "Voz: izquierda";
inline constexpr char kVoiceRightText[] = "Voz: derecha";
inline constexpr char kVoiceTrackText[] = "Voz: pista %1"; // %1: 2, 3, ...
inline constexpr char kVoiceCaption[] = "&v";
inline constexpr QRect kVoiceButtonRect{537, 41, 21, 21};

// Cutting a song's silent end: a switch beside even loudness, in its own
// setting file.
inline constexpr char kSilenceTrimSettingFile[] = "Config/Silencio.txt";
inline constexpr char kSilenceTrimCaption[] = "Cortar silencio final";
inline constexpr QRect kSilenceTrimRect{208, 2, 200, 18};

// The sound's delay against the picture, in milliseconds, on a row of its
// own, kept in its own setting file (a decimal number, maybe negative).
inline constexpr char kAudioDelaySettingFile[] = "Config/Retraso.txt";
inline constexpr char kAudioDelayCaption[] = "Retraso del sonido";
inline constexpr char kAudioDelaySuffix[] = " ms";
inline constexpr int kAudioDelayRowHeight = 26;
inline constexpr QRect kAudioDelayLabelRect{4, 4, 140, 16};
inline constexpr QRect kAudioDelayBoxRect{144, 1, 90, 22};
inline constexpr int kAudioDelayStepMs = 10;
inline constexpr int kAudioDelayFileMaxBytes = 64;

// The control panel's page of the sound.
inline constexpr char kSoundPage[] = "Sonido";

} // namespace lirana::playback
