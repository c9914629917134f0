/*
 * Runs each readLibrary call on a thread of its own and gives the result back on the reader's
 * thread, either straight from wait() or later through onFinished, not both. current_ is the read
 * still wanted; cancel() moves it to retired_, where it stays until reap() joins its thread.
 * Neither has a lock, so call the methods from the reader's own thread.
 */
#include "library/libraryreader.h"

#include <QMetaObject>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace lirana {

// Shared by the reader and the read's thread: the mutex guards done and result, and control is
// atomic. The thread must be joined before the last reference goes, as destroying a joinable
// std::thread ends the program.
struct LibraryReader::Job {
    QString folder;
    LibraryOptions options;
    LibraryReadControl control;
    std::mutex mutex;
    std::condition_variable doneChanged;
    bool done = false;
    std::shared_ptr<const Library> result;
    std::thread thread;

    bool finished()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return done;
    }
};

LibraryReader::LibraryReader(QObject *parent) : QObject(parent) {}

LibraryReader::~LibraryReader()
{
    cancel();
    reap(true);
}

std::shared_ptr<const Library> LibraryReader::read(const QString &folder,
                                                   const LibraryOptions &options, int waitMs)
{
    cancel();
    reap(false);
    auto job = std::make_shared<Job>();
    job->folder = folder;
    job->options = options;
    current_ = job;
    job->thread = std::thread([this, job] {
        auto library = readLibrary(job->folder, job->options, &job->control);
        {
            std::lock_guard<std::mutex> lock(job->mutex);
            job->result = std::move(library);
            job->done = true;
        }
        job->doneChanged.notify_all();
        // The destructor joins this thread before the object goes, and a
        // call queued to an object that is gone is dropped.
        QMetaObject::invokeMethod(this, [this, job] { deliver(job); }, Qt::QueuedConnection);
    });

    return wait(waitMs);
}

std::shared_ptr<const Library> LibraryReader::wait(int waitMs)
{
    const std::shared_ptr<Job> job = current_;
    if (!job || waitMs <= 0)
        return nullptr;  // no wait at all: even a read done at once comes later
    std::unique_lock<std::mutex> lock(job->mutex);
    // The predicate covers a read that finished before the wait began, as well as spurious
    // wake-ups.
    if (!job->doneChanged.wait_for(lock, std::chrono::milliseconds(waitMs), [&] { return job->done; }))
        return nullptr;
    auto result = job->result;
    lock.unlock();
    // With current_ empty, the deliver() call still queued for this job does nothing.
    current_.reset();
    job->thread.join();
    return result;
}

void LibraryReader::cancel()
{
    if (!current_)
        return;
    current_->control.cancel = true;
    retired_.push_back(std::move(current_));
    current_.reset();
}

QString LibraryReader::pendingFolder() const
{
    return current_ ? current_->folder : QString();
}

LibraryOptions LibraryReader::pendingOptions() const
{
    return current_ ? current_->options : LibraryOptions{};
}

int LibraryReader::songsFound() const
{
    return current_ ? current_->control.songsFound.load(std::memory_order_relaxed) : 0;
}

void LibraryReader::deliver(const std::shared_ptr<Job> &job)
{
    if (job != current_)
        return;  // cancelled, or already taken by read()
    // Cleared before onFinished, so the callback can start another read().
    current_.reset();
    job->thread.join();
    if (onFinished)
        onFinished(job->result);
}

// Without all, unfinished reads stay for a later call: of two retired jobs with one done, one is
// joined and one kept.
void LibraryReader::reap(bool all)
{
    for (auto it = retired_.begin(); it != retired_.end();) {
        if (all || (*it)->finished()) {
            if ((*it)->thread.joinable())
                (*it)->thread.join();
            it = retired_.erase(it);
        } else {
            ++it;
        }
    }
}

} // namespace lirana
