#pragma once
// At most one running copy per user: an exclusive lock on a file in the
// user's runtime folder. The kernel drops the lock when the process ends,
// however it ends, and taking it is atomic.

#include <QString>

namespace lirana {

class InstanceGuard {
public:
    enum class State { First, AlreadyRunning, Unavailable };

    // Empty path: "Lirana.exe.lock" in the user's private runtime folder.
    explicit InstanceGuard(const QString &lockPath = QString());
    ~InstanceGuard();
    InstanceGuard(const InstanceGuard &) = delete;
    InstanceGuard &operator=(const InstanceGuard &) = delete;

    State state() const { return state_; }
    static QString defaultLockPath();

private:
    int fd_ = -1;
    State state_ = State::Unavailable;
};

} // namespace lirana
