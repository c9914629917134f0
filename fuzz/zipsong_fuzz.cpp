// A zipped song: the input is the zip file, unpacked into a scratch folder
// as the window's unpacker does. After a refusal the folder must be empty;
// after success it must hold the file to play, and nothing but the song.

#include "core/errors.h"
#include "core/fsname.h"
#include "library/songscratch.h"
#include "library/zipsong.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <unistd.h>

namespace {

QString newFolder()
{
    char pattern[] = "/tmp/lirana-zipfuzz-XXXXXX";
    if (!::mkdtemp(pattern))
        std::abort();
    return QString::fromUtf8(pattern);
}

// Made once per process, emptied after every input.
struct Place {
    Place() : root(newFolder()), zip(root + QStringLiteral("/entrada.zip")), scratch(root)
    {
        folder = scratch.prepare();
    }
    ~Place()
    {
        scratch.remove();
        ::unlink(QFile::encodeName(zip).constData());
        ::rmdir(QFile::encodeName(root).constData());
    }
    const QString root, zip;
    const lirana::SongScratch scratch;
    QString folder;
};

// The names in the folder.
int filesIn(const QString &folder)
{
    DIR *dir = ::opendir(QFile::encodeName(folder).constData());
    if (!dir)
        std::abort();
    int count = 0;
    while (const dirent *entry = ::readdir(dir))
        count += qstrcmp(entry->d_name, ".") != 0 && qstrcmp(entry->d_name, "..") != 0;
    ::closedir(dir);
    return count;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, std::size_t size)
{
    static Place place;
    {
        QFile file(place.zip);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)
            || file.write(reinterpret_cast<const char *>(data), qint64(size)) != qint64(size))
            std::abort();
    }
    try {
        const QString played = lirana::unpackSong(place.zip, place.folder);
        // The song's file lies in the folder itself, with a pair's sound file at most.
        const QFileInfo file(played);
        const int files = filesIn(place.folder);
        if (file.absolutePath() != place.folder || !lirana::isRegularFile(played) || files < 1
            || files > 2) {
            std::fprintf(stderr, "unpacked %s, %d files in the folder\n",
                         played.toUtf8().constData(), files);
            std::abort();
        }
    } catch (const lirana::Error &) {
        if (filesIn(place.folder) != 0) {
            std::fprintf(stderr, "a refusal left files in the folder\n");
            std::abort();
        }
    }
    place.scratch.clear();
    return 0;
}
