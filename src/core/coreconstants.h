#pragma once
// Fixed texts and bounds of the setting-file reader and writer.

#include <QtGlobal>

namespace lirana::core {

// A setting file holds one path.
inline constexpr qint64 kMaxSettingFileBytes = 64 * 1024;

// Switch setting files: "1" on, "0" off, and never longer than this.
inline constexpr char kSwitchOn[] = "1";
inline constexpr char kSwitchOff[] = "0";
inline constexpr int kSwitchFileMaxBytes = 64;

// Errors the operator may read.
inline constexpr char kCannotOpenFile[] = "No se puede abrir el archivo \"%1\". %2";
inline constexpr char kCannotCreateFile[] = "No se puede crear el archivo \"%1\". %2";
inline constexpr char kFolderMissing[] = "La carpeta \"%1\" no existe";
inline constexpr char kFileTooLarge[] =
    "El archivo \"%1\" es demasiado grande: %2 bytes, como máximo %3";
inline constexpr char kNotAFile[] = "No es un archivo";

// The modules beside the executable, loaded the first time a part needs
// them (see module.h): the phones' server and the download client, on Qt's
// network libraries; TIFF covers, on libtiff.
inline constexpr char kNetworkModule[] = "lirana-network.so";
inline constexpr char kTiffModule[] = "lirana-tiff.so";
// A module that cannot be loaded; %1 is its file, %2 the system's reason.
inline constexpr char kModuleMissing[] = "No se puede cargar el módulo \"%1\" del programa: %2";

} // namespace lirana::core
