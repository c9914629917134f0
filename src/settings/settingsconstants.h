#pragma once
// Fixed texts, file names and measures of the control panel, the cover
// picture and the setting files.

#include <QColor>

namespace lirana::settings {

// Setting files and folders, relative to the program folder.
inline constexpr char kCoverSettingFile[] = "Config/Portada.txt";
inline constexpr char kFolderSettingFile[] = "Config/Directorio.txt";
inline constexpr char kVolumeSettingFile[] = "Config/Volumen.txt";
inline constexpr char kDefaultCoverFile[] = "Imagen/portada.jpg";
inline constexpr char kPictureFolder[] = "Imagen";

// The built-in cover picture, shown until a picture file is loaded.
inline constexpr char kBuiltInCover[] = ":/lirana/portada.jpg";

// The picture dialog: where it opens and its one filter, "Image" for
// "*.jpg" and "*.bmp".
inline constexpr char kPictureFilter[] = "Imagen (*.jpg *.bmp)";

// Bounds on what is read: a setting file holds one path; a picture file is
// read whole before decoding; a picture above this many pixels is refused
// before anything is allocated for it.
inline constexpr qint64 kMaxSettingFileBytes = 64 * 1024;
inline constexpr qint64 kMaxPictureFileBytes = 256 * 1024 * 1024;
inline constexpr qint64 kMaxPicturePixels = 100'000'000;

// The control panel's look.
inline const QColor kLabelColor(192, 192, 192);   // silver
inline const QColor kPathFieldColor(240, 240, 240); // button face
inline constexpr int kLabelFontPixels = 13;
inline constexpr int kCloseFontPixels = 11;
inline constexpr int kPathFontPixels = 13;
inline constexpr int kButtonPictureSize = 16;

// Switch setting files: "1" on, "0" off, and never longer than this.
inline constexpr char kSwitchOn[] = "1";
inline constexpr char kSwitchOff[] = "0";
inline constexpr int kSwitchFileMaxBytes = 64;

// The even-loudness check box, in a row added below the playlist.
inline constexpr char kVolumeCaption[] = "Volumen parejo";
inline constexpr int kVolumeRowHeight = 22;
inline constexpr int kVolumeLeft = 7;
inline constexpr int kVolumeWidth = 200;
inline constexpr int kVolumeHeight = 18;

// Errors the operator may read.
inline constexpr char kUnknownExtension[] = "Unknown picture file extension (.%1)";
inline constexpr char kNoMetafileDecoder[] =
    "Pictures of type .%1 cannot be shown: no decoder for them is available";
inline constexpr char kCannotOpenFile[] = "Cannot open file \"%1\". %2";
inline constexpr char kCannotCreateFile[] = "Cannot create file \"%1\". %2";
inline constexpr char kFolderMissing[] = "The folder \"%1\" does not exist";
inline constexpr char kBadPicture[] = "The picture \"%1\" cannot be read: %2";
inline constexpr char kTruncatedData[] = "the data ends too early";
inline constexpr char kPictureTooLarge[] = "%1 × %2 pixels is too large";
inline constexpr char kDecoderUnavailable[] = "the decoder cannot be started";
inline constexpr char kFileTooLarge[] =
    "El archivo \"%1\" es demasiado grande: %2 bytes, como máximo %3";
inline constexpr char kNotAFile[] = "no es un archivo";
inline constexpr char kPictureTooManyPixels[] =
    "%1 × %2 píxeles es demasiado grande: como máximo 100 megapíxeles";

} // namespace lirana::settings
