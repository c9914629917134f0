#pragma once
// Zips made at test time for the song unpacker, and looks at folders.

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace lirana::test {

// The folder every zip of hostile_zips.py lies in, with the encrypted ones
// libarchive writes beside them; made once per process.
const QString &testZips();
// A zip from that folder.
QString testZip(const char *name);
// The bytes a good zip's song file holds: "video", "cdg" or "mp3".
QByteArray payload(const char *kind);

// The names in a folder, sorted, as this program decodes them ("." and ".." left out).
QStringList namesIn(const QString &folder);
// The bytes of a file whose name may not be valid UTF-8.
QByteArray bytesOf(const QString &path);
// Removes the files in a folder by their names' bytes (QTemporaryDir cannot).
void removeFilesIn(const QString &folder);
// A new folder closed to others (mode 0700) at path.
bool makePrivateFolder(const QString &path);

} // namespace lirana::test
