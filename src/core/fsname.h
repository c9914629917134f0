#pragma once
// File names are bytes on Linux. Names that are not valid UTF-8 (Latin-1
// media copied from old machines) must still be listed, shown and opened, so
// a QString holding a path keeps each byte that UTF-8 cannot decode as a lone
// surrogate U+DC80..U+DCFF ("surrogate escape"). Only these functions turn
// such a string back into the bytes of the name; QFile and QFileInfo would
// replace the escapes.

#include <QByteArray>
#include <QString>

namespace lirana {

// The name's bytes as text: valid UTF-8 decoded, every other byte escaped.
QString decodeFileName(const QByteArray &bytes);
// The bytes of a name decoded by decodeFileName; plain text becomes UTF-8.
QByteArray encodeFileName(const QString &name);
// The name as the operator sees it: each escaped byte, and each mark that
// would turn the direction of the text around it, shown as U+FFFD.
QString displayFileName(const QString &name);
// Longest path a message box shows; a longer one is cut and ends in "…".
inline constexpr qsizetype kMaxBoxPathChars = 160;
// A path as a message box shows it: as displayFileName, with control
// characters and line breaks shown as U+FFFD too, and cut to its readable
// start when longer than kMaxBoxPathChars.
QString boxFileName(const QString &name);
// Whether the text holds escaped bytes, so Qt's file classes cannot open it.
bool hasEscapedBytes(const QString &name);
// stat() on the real bytes: a regular file, or a folder (links followed).
bool isRegularFile(const QString &path);
bool isDirectory(const QString &path);
// A path taken from base when relative, never from the current directory.
// Plain text work, so escaped bytes survive; cleanPath drops a trailing
// separator but keeps the root's.
QString absoluteFrom(const QString &path, const QString &base);

} // namespace lirana
