#pragma once
// Reads song folders on a thread of its own, so that a library of many
// thousands of songs never holds the window up. One read at a time: a new
// one cancels the one before, whose result is dropped.

#include "library/library.h"

#include <QObject>

#include <functional>
#include <memory>
#include <vector>

namespace lirana {

class LibraryReader : public QObject {
    Q_OBJECT
public:
    explicit LibraryReader(QObject *parent = nullptr);
    // Cancels the read in progress and waits for its thread.
    ~LibraryReader() override;

    // Starts reading the folder (absolute). A read that is done within
    // waitMs comes back at once and is never handed to onFinished;
    // otherwise this returns nothing and onFinished gets it later, on this
    // object's thread.
    std::shared_ptr<const Library> read(const QString &folder, const LibraryOptions &options,
                                        int waitMs);
    // Waits up to waitMs for the read in progress: when it is done by then
    // it comes back here and is never handed to onFinished.
    std::shared_ptr<const Library> wait(int waitMs);
    void cancel();

    // The read in progress, if any.
    bool busy() const { return bool(current_); }
    QString pendingFolder() const;
    LibraryOptions pendingOptions() const;
    int songsFound() const;

    std::function<void(std::shared_ptr<const Library>)> onFinished;

private:
    struct Job;
    void deliver(const std::shared_ptr<Job> &job);
    void reap(bool all);

    std::shared_ptr<Job> current_;
    std::vector<std::shared_ptr<Job>> retired_;  // cancelled, thread not yet joined
};

} // namespace lirana
