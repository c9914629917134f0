#pragma once
// The reason of a failed system call, in the program's language: the C
// library's own texts are English whatever the locale.

#include <QString>

#include <cerrno>

namespace lirana {

struct SystemErrorText {
    int number;
    const char *text;
};

// The common reasons a file cannot be opened, read or written.
inline constexpr SystemErrorText kSystemErrorTexts[] = {
    {ENOENT, "No existe el archivo o la carpeta"},
    {EACCES, "Permiso denegado"},
    {EPERM, "Operación no permitida"},
    {EROFS, "El sistema de archivos es de solo lectura"},
    {ENOSPC, "No queda espacio en el dispositivo"},
    {EDQUOT, "Se ha superado la cuota de disco"},
    {EISDIR, "Es una carpeta"},
    {ENOTDIR, "Una parte de la ruta no es una carpeta"},
    {ELOOP, "Demasiados enlaces simbólicos en la ruta"},
    {ENAMETOOLONG, "El nombre es demasiado largo"},
    {EMFILE, "Demasiados archivos abiertos"},
    {ENFILE, "Demasiados archivos abiertos en el sistema"},
    {EIO, "Error de entrada o salida"},
    {EEXIST, "El archivo ya existe"},
    {EBUSY, "El dispositivo o recurso está ocupado"},
    {ETXTBSY, "El archivo está ocupado"},
    {EFBIG, "El archivo es demasiado grande"},
    {ENOMEM, "No hay memoria suficiente"},
    {EAGAIN, "El recurso no está disponible por ahora"},
    {EINVAL, "Argumento no válido"},
    {ENXIO, "No existe el dispositivo o la dirección"},
    {ENODEV, "No existe el dispositivo"},
    {EXDEV, "El archivo está en otro sistema de archivos"},
    {ESTALE, "El archivo de red ya no está disponible"},
};
// Any other number.
inline constexpr char kOtherSystemError[] = "Error del sistema número %1";

// The text for an errno value.
QString systemErrorText(int number);

} // namespace lirana
