/*
 * Runs jobs on one worker thread, started by the first post() and joined by the destructor. The
 * owner's thread numbers each job and puts it in a single pending slot; the worker takes it, runs
 * it and queues the outcome back, where an outdated number is dropped. The mutex covers the slot,
 * the stop flag and the running job's cancel flag.
 */
#include "library/songunpacker.h"

#include "core/errors.h"

#include <QMetaObject>

namespace lirana {

SongUnpacker::SongUnpacker(QObject *parent) : SongUnpacker(SongScratch(), ZipLimits(), parent) {}

SongUnpacker::SongUnpacker(const SongScratch &scratch, const ZipLimits &limits, QObject *parent)
    : QObject(parent), scratch_(scratch), limits_(limits)
{
}

SongUnpacker::~SongUnpacker()
{
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        // Set under the mutex, so the worker cannot test the old value and then sleep through the
        // notify.
        stopping_ = true;
        pending_.reset();
        if (runningCancel_)
            runningCancel_->store(true);
    }
    wake_.notify_all();
    if (worker_.joinable())
        worker_.join();
    // Must follow the join: until then the worker may still be writing into the folder.
    scratch_.remove();
}

void SongUnpacker::start(const QString &zipPath)
{
    post(Job{zipPath, ++latest_});
}

void SongUnpacker::discard()
{
    // Taking a number also outdates an answer already queued for an earlier zip.
    post(Job{QString(), ++latest_});
}

void SongUnpacker::post(Job job)
{
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        // A job not yet begun is simply replaced.
        pending_ = std::move(job);
        if (runningCancel_)
            runningCancel_->store(true);
    }
    wake_.notify_all();
    if (!worker_.joinable())
        worker_ = std::thread([this] { work(); });
}

void SongUnpacker::work()
{
    for (;;) {
        Job job;
        std::shared_ptr<std::atomic<bool>> cancel;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || pending_.has_value(); });
            if (stopping_)
                return;
            job = std::move(*pending_);
            pending_.reset();
            // Made under the same lock that empties the slot, so a later post() or the destructor
            // finds a flag to raise for this job.
            cancel = std::make_shared<std::atomic<bool>>(false);
            runningCancel_ = cancel;
        }
        run(job, *cancel);
        const std::lock_guard<std::mutex> lock(mutex_);
        runningCancel_.reset();
    }
}

void SongUnpacker::run(const Job &job, const std::atomic<bool> &cancel)
{
    // The answer goes to this object's thread, and only the latest job's is said.
    const auto answer = [this, number = job.number](bool ok, const QString &text, const QString &reason = {}) {
        QMetaObject::invokeMethod(
            this,
            [this, number, ok, text, reason] {
                // Compared on the owner's thread, where latest_ changes: if job 1's answer is
                // queued when start() makes latest_ 2, nothing is emitted.
                if (number != latest_)
                    return;
                if (ok)
                    emit ready(text);
                else
                    emit failed(text, reason.isEmpty() ? text : reason);
            },
            Qt::QueuedConnection);
    };
    if (job.zipPath.isEmpty()) {
        try {
            scratch_.clear();
        } catch (const std::exception &) {
            // A folder that is not ours is refused by the next start().
        }
        return;
    }
    try {
        const QString folder = scratch_.prepare();
        scratch_.clear();
        answer(true, unpackSong(job.zipPath, folder, limits_, &cancel));
    } catch (const UnpackCancelled &) {
        // A newer job or the end asked for it: no one waits for this answer.
    } catch (const ZipRefused &e) {
        answer(false, e.text(), e.reason());
    } catch (const std::exception &e) {
        answer(false, errorText(e));
    } catch (...) {
        answer(false, QString::fromUtf8(kInternalErrorText));
    }
}

} // namespace lirana
