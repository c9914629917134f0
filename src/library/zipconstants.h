#pragma once
// Fixed texts, names and measures of zipped songs and their scratch folder,
// in one place.

#include "library/libraryconstants.h"

#include <QtGlobal>

namespace lirana::library {

// Bytes asked of the zip file at a time. Stored entries come through in
// blocks of this size; deflated ones in libarchive's own (256 KiB).
inline constexpr int kReadBlockBytes = 128 * 1024;
// While an entry unpacks, its ratio so far may run over the limit by this
// much: a CDG starts with seconds of empty packets that pack to almost
// nothing. The whole entry must keep to the ratio once it ends.
inline constexpr qint64 kRatioSlackBytes = 16LL << 20;
// The most one entry of a zip's central directory can take (its fixed part,
// then a name, extra fields and a comment of up to 64 KiB each), and the
// most the records after the directory can (zip64 end record and locator,
// end record, comment).
inline constexpr qint64 kMaxDirectoryEntryBytes = 46 + 3 * 65535;
inline constexpr qint64 kMaxDirectoryEndBytes = 56 + 20 + 22 + 65535;
// The zip's end record: its signature, its size before the comment, and
// the longest comment it can announce.
inline constexpr quint32 kEndRecordSignature = 0x06054B50;
inline constexpr qint64 kEndRecordBytes = 22;
inline constexpr qint64 kMaxCommentBytes = 65535;
// The zip64 locator, right before the end record of a zip64 zip.
inline constexpr quint32 kZip64LocatorSignature = 0x07064B50;
inline constexpr qint64 kZip64LocatorBytes = 20;
// Longest file name the file systems we write to take.
inline constexpr int kMaxNameBytes = 255;

// The scratch folder: its name in the runtime folder, or, in the shared
// temporary folder, followed by "-" and the user's number.
inline constexpr char kScratchName[] = "lirana-canciones";
// Overrides the folder the scratch folder is made in (tests, odd machines).
inline constexpr char kScratchBaseVariable[] = "LIRANA_SCRATCH_DIR";
inline constexpr char kRuntimeVariable[] = "XDG_RUNTIME_DIR";

// Why a zipped song cannot be played: the zip's name, then the reason.
inline constexpr char kCannotUnpack[] = "No se puede abrir la canción comprimida \"%1\": %2";
inline constexpr char kNotAFile[] = "no es un archivo";
inline constexpr char kCannotRead[] = "no se puede leer (%1)";
inline constexpr char kNotAZip[] = "no es un archivo zip válido";
inline constexpr char kDamaged[] = "el archivo zip está dañado";
inline constexpr char kTooManyEntries[] = "tiene más de %1 archivos";
inline constexpr char kNoName[] = "un archivo del zip no tiene nombre";
inline constexpr char kUnreadableName[] = "el nombre de un archivo del zip no se puede leer";
inline constexpr char kNotPlainName[] =
    "\"%1\" no es un nombre de archivo simple (lleva carpetas o caracteres no válidos)";
inline constexpr char kNotRegular[] = "\"%1\" no es un archivo normal (es una carpeta o un enlace)";
inline constexpr char kEncrypted[] = "tiene archivos protegidos con contraseña";
inline constexpr char kTooLarge[] = "\"%1\" ocupa más de %2 MB descomprimido";
inline constexpr char kTooPacked[] = "\"%1\" crece más de %2 veces al descomprimirlo";
inline constexpr char kLargerThanSaid[] = "\"%1\" ocupa más de lo que dice el zip";
inline constexpr char kNoSong[] =
    "no contiene ninguna canción (un vídeo, o un .cdg con su .mp3)";
inline constexpr char kManySongs[] = "contiene más de una canción";
inline constexpr char kRepeatedName[] = "\"%1\" está repetido";
inline constexpr char kMissingAudio[] = "falta el .mp3 de \"%1\"";
inline constexpr char kMissingGraphics[] = "falta el .cdg de \"%1\"";
inline constexpr char kCannotWrite[] = "no se puede escribir \"%1\" (%2)";
inline constexpr char kCancelled[] = "se ha cancelado";

// Why the folder a song unpacks into cannot be used.
inline constexpr char kBadFolder[] = "No se puede usar la carpeta temporal de canciones \"%1\": %2";
inline constexpr char kFolderIsLink[] = "es un enlace";
inline constexpr char kFolderNotFolder[] = "no es una carpeta";
inline constexpr char kFolderForeign[] = "pertenece a otro usuario";
inline constexpr char kFolderOpen[] = "otros usuarios pueden entrar en ella";

} // namespace lirana::library
