#pragma once
// Unpacks zipped songs off the interface thread, one at a time, into the
// scratch folder, and hands the file to play back through a signal.

#include "library/songscratch.h"
#include "library/zipsong.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace lirana {

class SongUnpacker : public QObject {
    Q_OBJECT
public:
    explicit SongUnpacker(QObject *parent = nullptr);
    SongUnpacker(const SongScratch &scratch, const ZipLimits &limits, QObject *parent = nullptr);
    // Cancels the work under way, waits for it, and removes the folder.
    ~SongUnpacker() override;

    // Empties the scratch folder and unpacks the zip there. A job started
    // before is cancelled and nothing more is heard of it.
    void start(const QString &zipPath);
    // Cancels any job and empties the folder (after the job has stopped):
    // for a song that is not zipped.
    void discard();

    const SongScratch &scratch() const { return scratch_; }

signals:
    // Delivered on the thread the unpacker lives in, for the latest start() only.
    void ready(const QString &mediaPath);
    // text names the zip and says why; reason says why alone.
    void failed(const QString &text, const QString &reason);

private:
    struct Job {
        QString zipPath; // empty: only empty the folder
        quint64 number = 0;
    };

    void post(Job job);
    void work();
    void run(const Job &job, const std::atomic<bool> &cancel);

    const SongScratch scratch_;
    const ZipLimits limits_;
    quint64 latest_ = 0; // the number of the last job asked for; this thread only

    std::mutex mutex_; // guards what follows
    std::condition_variable wake_;
    std::optional<Job> pending_;
    std::shared_ptr<std::atomic<bool>> runningCancel_;
    bool stopping_ = false;
    std::thread worker_; // started at the first job
};

} // namespace lirana
