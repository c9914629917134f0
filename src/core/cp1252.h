#pragma once
// Windows-1252, the 8-bit code page the setting files were always written in.
// Our own table, so reading and writing them depends on no conversion library.

#include <QByteArray>
#include <QString>
#include <optional>

namespace lirana {

QString fromCp1252(const QByteArray &bytes);

// The bytes of text in Windows-1252, or nothing when a character has no place
// in it.
std::optional<QByteArray> toCp1252(const QString &text);

} // namespace lirana
