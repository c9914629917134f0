#pragma once
// How long songs last, read from their files: what the phones' waits are
// made of. A read opens the file with libavformat and may take a while on a
// slow disk, so the window asks, and a thread of its own reads and hands
// the lengths back; each song is read once a run (a night).

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

namespace lirana {

// A song's length in seconds as its file says: a video's or sound file's
// own; an MP3+G song's sound (the ".mp3" beside its ".cdg"); a zipped
// song's sound, read through the zip without writing it anywhere.
// nullopt when it cannot be read. Bounded in the bytes it reads and in time;
// stop (looked at while reading) gives up early.
std::optional<double> readSongLength(const QString &path, const std::atomic<bool> *stop = nullptr);

class SongLengths : public QObject {
    Q_OBJECT
public:
    using Reader = std::function<std::optional<double>(const QString &path, const std::atomic<bool> *stop)>;
    // The reader is for tests; the real one reads the files.
    explicit SongLengths(QObject *parent = nullptr, Reader reader = readSongLength);
    ~SongLengths() override;

    // The song's length is read, off this thread, unless known or asked for already.
    void want(const QString &path);
    // Its length read, or the length every song is taken to have (4
    // minutes) until read or when it cannot be.
    double seconds(const QString &path) const;
    // Whether its length was read (found or not).
    bool known(const QString &path) const { return lengths_.contains(path); }
    // Increases whenever lengths come back.
    quint64 version() const { return version_; }

signals:
    // Lengths came back (a few at once, as the reader gets through them).
    void learned();

private:
    struct Read {
        QString path;
        double seconds;   // negative: cannot be read
    };
    void work();
    void take(const QVector<Read> &reads);

    Reader reader_;
    QHash<QString, double> lengths_;   // negative: cannot be read
    QSet<QString> asked_;              // sent to the thread, not back yet
    quint64 version_ = 1;

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<QString> waiting_;      // under mutex_
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

} // namespace lirana
