#pragma once
// Fixed texts, file names and measures of the control panel, the cover
// picture and the setting files.

#include "widgets/look.h"

#include <QColor>

namespace lirana::settings {

// Setting files and folders, relative to the program folder.
inline constexpr char kCoverSettingFile[] = "Config/Portada.txt";
inline constexpr char kFolderSettingFile[] = "Config/Directorio.txt";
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
inline constexpr qint64 kMaxPictureFileBytes = 256 * 1024 * 1024;
inline constexpr qint64 kMaxPicturePixels = 100'000'000;
// What decoding a cover may take beyond the picture it keeps: the decoders'
// own buffers (a TIFF strip or tile, JPEG's coefficients of a progressive
// file) and a picture that only decodes whole (BMP, ICO). A picture that
// needs more is refused.
inline constexpr qint64 kDecodeMarginBytes = 48 * 1024 * 1024;
inline constexpr qint64 kBytesPerMegabyte = 1024 * 1024;

// The control panel's look.
using look::kLabelColor;
inline const QColor kPathFieldColor(240, 240, 240); // button face
using look::kLabelFontPixels;
inline constexpr int kCloseFontPixels = 11;
inline constexpr int kPathFontPixels = 13;
inline constexpr int kButtonPictureSize = 16;


// Errors the operator may read. The unknown extension keeps the platform's
// own text.
inline constexpr char kUnknownExtension[] = "Unknown picture file extension (.%1)";
inline constexpr char kNoMetafileDecoder[] =
    "Las imágenes de tipo .%1 no se pueden mostrar: no hay un decodificador para ellas";
inline constexpr char kBadPicture[] = "No se puede leer la imagen \"%1\": %2";
inline constexpr char kTruncatedData[] = "los datos terminan antes de tiempo";
inline constexpr char kDamagedData[] = "los datos de la imagen están dañados";
inline constexpr char kNotOfType[] = "no es una imagen %1";
inline constexpr char kNoMemoryFor[] = "no hay memoria para %1 × %2 píxeles";
inline constexpr char kDecoderUnavailable[] = "no se puede iniciar el decodificador";
inline constexpr char kPictureTooManyPixels[] =
    "%1 × %2 píxeles es demasiado grande: como máximo 100 megapíxeles";
inline constexpr char kNeedsTooMuchMemory[] =
    "decodificarla necesita más de %1 MB de memoria; guárdela en otro formato o más pequeña";
inline constexpr char kWholeTooLarge[] =
    "%1 × %2 píxeles es demasiado grande para una imagen %3: como máximo %4 megapíxeles";

} // namespace lirana::settings
