#include "app/instanceguard.h"

#include <QFile>
#include <QStandardPaths>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace lirana {

QString InstanceGuard::defaultLockPath()
{
    // Qt checks the folder is the user's own with mode 0700, and makes a
    // private one under /tmp when XDG_RUNTIME_DIR is not set.
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    return dir.isEmpty() ? QString() : dir + QStringLiteral("/Lirana.exe.lock");
}

InstanceGuard::InstanceGuard(const QString &lockPath)
{
    const QString path = lockPath.isEmpty() ? defaultLockPath() : lockPath;
    if (path.isEmpty())
        return;
    fd_ = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd_ < 0)
        return;
    int rc;
    do {
        rc = ::flock(fd_, LOCK_EX | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    if (rc == 0) {
        state_ = State::First;
        return;
    }
    state_ = errno == EWOULDBLOCK ? State::AlreadyRunning : State::Unavailable;
    ::close(fd_);
    fd_ = -1;
}

InstanceGuard::~InstanceGuard()
{
    if (fd_ >= 0)
        ::close(fd_);
}

} // namespace lirana
