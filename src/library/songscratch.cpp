#include "library/songscratch.h"

#include "core/errors.h"
#include "core/fsname.h"
#include "core/syserror.h"
#include "library/zipconstants.h"

#include <QDir>

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lirana {

namespace {

constexpr mode_t kPrivateMode = 0700;

Error badFolder(const QString &path, const QString &why)
{
    return Error(QString::fromUtf8(library::kBadFolder).arg(boxFileName(path), why));
}

// A folder no one but us can enter or change.
bool isPrivateFolder(const struct stat &st)
{
    return S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 077) == 0;
}

// The runtime folder, when the session gives one that is ours alone.
QString runtimeFolder()
{
    const QByteArray runtime = qgetenv(library::kRuntimeVariable);
    struct stat st {};
    if (runtime.isEmpty() || !runtime.startsWith('/') || ::stat(runtime.constData(), &st) != 0
        || !isPrivateFolder(st))
        return QString();
    return decodeFileName(runtime);
}

QString defaultPath()
{
    const QString name = QString::fromUtf8(library::kScratchName);
    const QByteArray base = qgetenv(library::kScratchBaseVariable);
    if (!base.isEmpty())
        return absoluteFrom(decodeFileName(base), QDir::currentPath()) + QLatin1Char('/') + name;
    const QString runtime = runtimeFolder();
    if (!runtime.isEmpty())
        return runtime + QLatin1Char('/') + name;
    // The shared temporary folder: the user's number keeps users apart, and
    // the checks on opening keep a stranger's folder of that name out.
    return QDir::tempPath() + QLatin1Char('/') + name + QLatin1Char('-')
           + QString::number(::geteuid());
}

} // namespace

FileDescriptor openPrivateFolder(const QString &path)
{
    const QByteArray bytes = encodeFileName(path);
    FileDescriptor dir(::open(bytes.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat st {};
    if (!dir.valid()) {
        const int error = errno;
        if (::lstat(bytes.constData(), &st) == 0 && S_ISLNK(st.st_mode))
            throw badFolder(path, QString::fromUtf8(library::kFolderIsLink));
        if (error == ENOTDIR)
            throw badFolder(path, QString::fromUtf8(library::kFolderNotFolder));
        throw badFolder(path, systemErrorText(error));
    }
    if (::fstat(dir.get(), &st) != 0)
        throw badFolder(path, systemErrorText(errno));
    if (st.st_uid != ::geteuid())
        throw badFolder(path, QString::fromUtf8(library::kFolderForeign));
    if (!isPrivateFolder(st))
        throw badFolder(path, QString::fromUtf8(library::kFolderOpen));
    return dir;
}

SongScratch::SongScratch(const QString &base)
    : path_(base.isEmpty() ? defaultPath()
                           : absoluteFrom(base, QDir::currentPath()) + QLatin1Char('/')
                                 + QString::fromUtf8(library::kScratchName))
{
}

QString SongScratch::prepare() const
{
    const QByteArray bytes = encodeFileName(path_);
    if (::mkdir(bytes.constData(), kPrivateMode) == 0) {
        // A narrow umask may have taken the owner's own bits.
        FileDescriptor made(::open(bytes.constData(),
                                   O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (made.valid())
            ::fchmod(made.get(), kPrivateMode);
    } else if (errno != EEXIST) {
        throw badFolder(path_, systemErrorText(errno));
    }
    openPrivateFolder(path_);
    return path_;
}

void SongScratch::clear() const
{
    struct stat st {};
    if (::lstat(encodeFileName(path_).constData(), &st) != 0 && errno == ENOENT)
        return;
    const FileDescriptor folder = openPrivateFolder(path_);
    // The listing gets a descriptor of its own: closedir closes it.
    const int listed = ::dup(folder.get());
    DIR *dir = listed >= 0 ? ::fdopendir(listed) : nullptr;
    if (!dir) {
        const int error = errno;
        if (listed >= 0)
            ::close(listed);
        throw badFolder(path_, systemErrorText(error));
    }
    while (const dirent *entry = ::readdir(dir)) {
        // Only files we could have made go; a link is never followed.
        if (::fstatat(folder.get(), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0
            && S_ISREG(st.st_mode))
            ::unlinkat(folder.get(), entry->d_name, 0);
    }
    ::closedir(dir);
}

bool SongScratch::remove() const noexcept
{
    try {
        clear();
        const int gone = ::rmdir(encodeFileName(path_).constData());
        return gone == 0 || errno == ENOENT;
    } catch (...) {
        // A folder that is not ours is left as it is.
        return false;
    }
}

} // namespace lirana
