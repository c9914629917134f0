/*
 * Holds the part of the downloads that needs no FTP code: file name rules, free space, clearing of
 * leftovers and the hand-over to the network module. The same name rule serves new names and
 * leftovers, so clearing touches only names that partFileName could have made from a bare file
 * name. fetchFile itself checks nothing and passes its arguments on unchanged.
 */
#include "download/fetch.h"

#include "core/errors.h"
#include "core/coreconstants.h"
#include "core/module.h"

#include <QDir>
#include <QFile>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

// Null in the program, which loads the network module instead.
extern "C" const lirana::DownloadModule *lirana_download_module() __attribute__((weak));

namespace lirana {

namespace {

// The shape partFileName gives, on a name's own bytes.
bool isPartFileName(const QByteArray &name)
{
    const QByteArray prefix(download::kPartPrefix);
    const QByteArray suffix(download::kPartSuffix);
    // The size test demands at least one byte between the prefix and the suffix and keeps the two
    // from overlapping. ".a.mp4.part" leaves "a.mp4" to be checked.
    if (name.size() <= prefix.size() + suffix.size() || !name.startsWith(prefix)
        || !name.endsWith(suffix))
        return false;
    const QByteArray inner = name.mid(prefix.size(), name.size() - prefix.size() - suffix.size());
    return isBareFileName(QFile::decodeName(inner));
}

} // namespace

bool hasControlCharacter(const QString &text)
{
    for (QChar c : text)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            return true;
    return false;
}

bool isBareFileName(const QString &name)
{
    // Two dots are refused anywhere, so "a..mp4" fails as well as "..".
    return !name.isEmpty() && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\'))
           && !name.contains(QLatin1String("..")) && name != QLatin1String(".")
           && !hasControlCharacter(name);
}

void requireBareFileName(const QString &name)
{
    // The name is cut to 80 characters so that a very long one cannot swell the message.
    if (!isBareFileName(name))
        throw Error(QStringLiteral("Nombre de archivo no válido: ") + name.left(80));
}

QString partFileName(const QString &name)
{
    return QLatin1String(download::kPartPrefix) + name + QLatin1String(download::kPartSuffix);
}

qint64 diskFreeBytes(const QString &folder)
{
    struct statvfs st {};
    if (::statvfs(QFile::encodeName(folder).constData(), &st) != 0)
        return -1;
    // f_bavail leaves out blocks reserved for the superuser and is counted in units of f_frsize.
    // Widening both first keeps the product from overflowing a narrower type.
    return qint64(st.f_bavail) * qint64(st.f_frsize);
}

void removeStalePartFiles(const QString &mediaFolder) noexcept
{
    // Names are looked at and removed through the folder's descriptor, and
    // a link is removed as a link, so nothing outside the folder is reached.
    const int fd = ::open(QFile::encodeName(mediaFolder).constData(),
                          O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return;
    // On success the stream owns fd, which stays usable for the calls below until closedir.
    DIR *dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return;
    }
    while (const dirent *entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        struct stat st {};
        // The cheap name test comes first, so other entries are not looked up. With
        // AT_SYMLINK_NOFOLLOW a link is judged as itself, is no regular file and stays.
        if (isPartFileName(name) && ::fstatat(fd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0
            && S_ISREG(st.st_mode))
            ::unlinkat(fd, entry->d_name, 0);
    }
    ::closedir(dir); // closes fd too
}

void fetchFile(const DownloadServer &server, const QString &remoteFolder, const QString &name,
               const QString &mediaFolder, const FetchHooks &hooks, const FtpTimeouts &timeouts)
{
    // The reference is to a table of function pointers, so the call below goes through the
    // module's own fetchFile entry.
    const auto &module = moduleApi(&lirana_download_module, core::kNetworkModule, "lirana_download_module");
    module.fetchFile(server, remoteFolder, name, mediaFolder, hooks, timeouts);
}

} // namespace lirana
