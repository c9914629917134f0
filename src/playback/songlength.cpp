#include "playback/songlength.h"

#include "core/fsname.h"
#include "library/zipsong.h"
#include "playback/mp3g.h"
#include "playback/playbackconstants.h"

#include <QMetaObject>
#include <QVector>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/mem.h>
}

#include <chrono>
#include <sys/resource.h>
#include <unistd.h>

namespace lirana {

using namespace playback;

namespace {

using Clock = std::chrono::steady_clock;

// What libavformat looks at to give up: the time allowed, and the caller's stop.
struct Interrupt {
    Clock::time_point deadline;
    const std::atomic<bool> *stop;
    static int check(void *self)
    {
        const auto *i = static_cast<const Interrupt *>(self);
        return (i->stop && i->stop->load(std::memory_order_relaxed)) || Clock::now() > i->deadline;
    }
};

struct DictionaryFree {
    AVDictionary *d = nullptr;
    ~DictionaryFree() { av_dict_free(&d); }
};

// The length of what url names (or io reads, when given).
std::optional<double> probe(const QByteArray &url, AVIOContext *io, const Interrupt &interrupt)
{
    AVFormatContext *format = avformat_alloc_context();
    if (!format)
        return std::nullopt;
    format->interrupt_callback = {&Interrupt::check, const_cast<Interrupt *>(&interrupt)};
    if (io) {
        format->pb = io;
        format->flags |= AVFMT_FLAG_CUSTOM_IO;
    }
    DictionaryFree options;
    const QByteArray probeBytes = QByteArray::number(kLengthProbeBytes);
    av_dict_set(&options.d, "protocol_whitelist", "file", 0);
    av_dict_set(&options.d, "format_whitelist", kMediaFormats, 0);
    av_dict_set(&options.d, "probesize", probeBytes.constData(), 0);
    av_dict_set(&options.d, "formatprobesize", probeBytes.constData(), 0);
    // Frees the context when it fails.
    if (avformat_open_input(&format, url.constData(), nullptr, &options.d) < 0)
        return std::nullopt;
    std::optional<double> seconds;
    // Most containers say their length in their header; raw streams are
    // measured from their first frames and their size.
    if (format->duration == AV_NOPTS_VALUE || format->duration <= 0)
        avformat_find_stream_info(format, nullptr);
    if (format->duration != AV_NOPTS_VALUE && format->duration > 0)
        seconds = double(format->duration) / AV_TIME_BASE;
    avformat_close_input(&format);
    return seconds;
}

// libavformat reads a zipped song's sound through the zip's reader; it may
// ask for the entry's size (to measure a raw stream), and nothing else.
struct ZipIo {
    ZipSoundReader *zip;
    static int read(void *self, uint8_t *buffer, int size)
    {
        const qint64 n = static_cast<ZipIo *>(self)->zip->read(reinterpret_cast<char *>(buffer), size);
        return n < 0 ? AVERROR_INVALIDDATA : n == 0 ? AVERROR_EOF : int(n);
    }
    static int64_t seek(void *self, int64_t, int whence)
    {
        const qint64 declared = static_cast<ZipIo *>(self)->zip->declared;
        return (whence & AVSEEK_SIZE) && declared >= 0 ? declared : AVERROR(ENOSYS);
    }
};

std::optional<double> zippedLength(const QString &zipPath, const Interrupt &interrupt)
{
    std::optional<double> seconds;
    try {
        readZippedSound(zipPath, [&](ZipSoundReader &zip) {
            ZipIo state{&zip};
            auto *buffer = static_cast<unsigned char *>(av_malloc(kLengthZipBufferBytes));
            if (!buffer)
                return;
            AVIOContext *io = avio_alloc_context(buffer, kLengthZipBufferBytes, 0, &state, &ZipIo::read, nullptr,
                                                 &ZipIo::seek);
            if (!io) {
                av_free(buffer);
                return;
            }
            io->seekable = 0;
            seconds = probe(QByteArray(), io, interrupt);
            // The context may have swapped its buffer for another.
            av_freep(&io->buffer);
            avio_context_free(&io);
        }, {}, interrupt.stop);
    } catch (const std::exception &) {
        // A zip the player would refuse has no length either.
    }
    return seconds;
}

bool isZip(const QString &path)
{
    return path.endsWith(QLatin1String(".zip"), Qt::CaseInsensitive);
}

} // namespace

std::optional<double> readSongLength(const QString &path, const std::atomic<bool> *stop)
{
    const Interrupt interrupt{Clock::now() + std::chrono::milliseconds(kLengthReadMs), stop};
    if (isZip(path))
        return zippedLength(path, interrupt);
    QString media = path;
    if (isCdgGraphics(path)) {
        media = soundOfCdg(path);
        if (media.isEmpty())
            return std::nullopt;
    }
    // A name is only ever a file: "file:" keeps one that looks like another
    // protocol's address ("concat:...") a file name.
    return probe("file:" + encodeFileName(media), nullptr, interrupt);
}

SongLengths::SongLengths(QObject *parent, Reader reader) : QObject(parent), reader_(std::move(reader)) {}

SongLengths::~SongLengths()
{
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    // A read gives up when told to stop, or in kLengthReadMs at most.
    if (thread_.joinable())
        thread_.join();
}

void SongLengths::want(const QString &path)
{
    if (path.isEmpty() || lengths_.contains(path) || asked_.contains(path))
        return;
    asked_.insert(path);
    // The reader's thread starts with the first song asked for: a night
    // without the phones never has one.
    if (!thread_.joinable())
        thread_ = std::thread([this] { work(); });
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        waiting_.push_back(path);
    }
    wake_.notify_one();
}

double SongLengths::seconds(const QString &path) const
{
    const double seconds = lengths_.value(path, -1);
    return seconds > 0 ? seconds : kUnknownSongSeconds;
}

void SongLengths::take(const QVector<Read> &reads)
{
    for (const Read &read : reads) {
        asked_.remove(read.path);
        lengths_.insert(read.path, read.seconds);
    }
    ++version_;
    emit learned();
}

void SongLengths::work()
{
    // The window's thread comes first.
    (void)setpriority(PRIO_PROCESS, id_t(gettid()), kLengthReaderNice);
    QVector<Read> done;
    Clock::time_point lastHanded = Clock::now();
    const auto handBack = [&] {
        if (done.isEmpty())
            return;
        QMetaObject::invokeMethod(this, [this, reads = std::exchange(done, {})] { take(reads); },
                                  Qt::QueuedConnection);
        lastHanded = Clock::now();
    };
    for (;;) {
        QString path;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            if (waiting_.empty() && !done.isEmpty()) {
                lock.unlock();
                handBack();
                lock.lock();
            }
            wake_.wait(lock, [this] { return stop_ || !waiting_.empty(); });
            if (stop_)
                return;
            path = std::move(waiting_.front());
            waiting_.pop_front();
        }
        std::optional<double> seconds;
        try {
            seconds = reader_(path, &stop_);
        } catch (...) {
            // Taken as a song that cannot be read.
        }
        done.append({path, seconds && *seconds > 0 ? *seconds : -1.0});
        if (Clock::now() - lastHanded > std::chrono::milliseconds(kLengthBatchMs))
            handBack();
    }
}

} // namespace lirana
