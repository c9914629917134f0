#include "library/library.h"

#include "core/errors.h"
#include "core/filedescriptor.h"
#include "core/fsname.h"

#include <QCollator>
#include <QSet>

#include <dirent.h>
#include <fcntl.h>
#include <climits>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <optional>
#include <set>
#include <thread>
#include <utility>

namespace lirana {

namespace {

using library::kAudioSuffix;
using library::kGraphicsSuffix;
using library::kVideoSuffixes;
using library::kZipSuffix;

// Whether a name's bytes end in "." and the extension, in any letter case.
bool hasExtension(const char *name, size_t length, const char *extension)
{
    const size_t n = std::strlen(extension);
    if (length <= n + 1 || name[length - n - 1] != '.')
        return false;
    const char *tail = name + length - n;
    for (size_t i = 0; i < n; ++i) {
        char c = tail[i];
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
        if (c != extension[i])
            return false;
    }
    return true;
}

SongKind kindOfBytes(const char *name, size_t length)
{
    for (const char *extension : kVideoSuffixes)
        if (hasExtension(name, length, extension))
            return SongKind::Video;
    if (hasExtension(name, length, kGraphicsSuffix))
        return SongKind::Cdg;
    if (hasExtension(name, length, kZipSuffix))
        return SongKind::Zip;
    return SongKind::None;
}

// decodeFileName, without its checks on a name of ASCII bytes, which decode
// one to one.
QString decodeName(const char *name, size_t length)
{
    for (size_t i = 0; i < length; ++i)
        if (static_cast<unsigned char>(name[i]) >= 0x80)
            return decodeFileName(QByteArray::fromRawData(name, qsizetype(length)));
    return QString::fromLatin1(name, qsizetype(length));
}

// toCaseFolded, without its table look-ups on ASCII text, where only A-Z
// fold.
QString caseFolded(const QString &text)
{
    QString out(text.size(), Qt::Uninitialized);
    QChar *to = out.data();
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u >= 0x80)
            return text.toCaseFolded();
        *to++ = u >= 'A' && u <= 'Z' ? QChar(char16_t(u - 'A' + 'a')) : c;
    }
    return out;
}

struct CloseDir {
    void operator()(DIR *d) const { closedir(d); }
};
using OpenFolder = std::shared_ptr<DIR>;

using FolderId = std::pair<dev_t, ino_t>;

FolderId idOf(const struct stat &st) { return {st.st_dev, st.st_ino}; }

// Whether a path of this many bytes can be handed to open(): PATH_MAX
// counts the terminating NUL.
bool fitsInPath(qsizetype bytes) { return bytes < PATH_MAX; }

// A folder still to be read. Its path is the way in while it fits in a
// path; below that, nothing can be opened by path any more (no player could
// play a song there), so such a folder is reached by its name in the open
// folder above, only to count its songs.
struct Pending {
    QByteArray path;      // absolute; empty when too long
    QString relative;     // from the top, as listed; empty for the top and when too long
    OpenFolder above;     // when too long: the folder it lies in, open
    QByteArray name;      // when too long: its name there
};

// The songs found, a batch at a time, with what the list needs of each:
// the shown name, its sort key and its search key.
struct Batch {
    QStringList entries;
    std::vector<QString> shown;
    std::vector<QCollatorSortKey> sortKeys;
    std::vector<QString> keys;
};

// Songs a batch holds: large enough that handing one over costs nothing
// next to its keys, small enough that the keys keep up with the walk.
constexpr qsizetype kBatchSongs = 2048;

// Makes the keys of the songs on a second thread while the walk goes on,
// so that a large library's keys cost little more than the walk itself.
class KeyMaker {
public:
    explicit KeyMaker(LibraryReadControl *control) : control_(control) {}
    ~KeyMaker() { finish(); }

    // A whole batch starts the thread; a folder of fewer songs is keyed on
    // the calling thread, as quickly as a thread would start.
    void add(QStringList entries, bool whole)
    {
        auto batch = std::make_unique<Batch>();
        batch->entries = std::move(entries);
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            queue_.push_back(std::move(batch));
        }
        if (whole && !thread_.joinable())
            thread_ = std::thread([this] { run(); });
        wake_.notify_one();
    }

    // No more batches: waits for the keys of those given. The batches then
    // stand in the order they were given.
    std::vector<std::unique_ptr<Batch>> &finish()
    {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            closed_ = true;
        }
        wake_.notify_one();
        if (thread_.joinable())
            thread_.join();
        else
            run();
        return done_;
    }

private:
    void run()
    {
        // A collator of this thread's own: one is not to be shared between
        // threads. The user's locale collation, blind to letter case, as a
        // list box sorts its lines; the names are case-folded first because
        // in the C locale a sort key is the plain text, whatever the case
        // setting says.
        QCollator collator;
        collator.setCaseSensitivity(Qt::CaseInsensitive);
        for (;;) {
            std::unique_ptr<Batch> batch;
            {
                std::unique_lock<std::mutex> lock(mutex_);
                wake_.wait(lock, [this] { return !queue_.empty() || closed_; });
                if (queue_.empty())
                    return;
                batch = std::move(queue_.front());
                queue_.pop_front();
            }
            if (!(control_ && control_->cancel.load(std::memory_order_relaxed)))
                makeKeys(*batch, collator);
            done_.push_back(std::move(batch));
        }
    }

    static void makeKeys(Batch &batch, const QCollator &collator)
    {
        const size_t n = size_t(batch.entries.size());
        batch.shown.reserve(n);
        batch.sortKeys.reserve(n);
        batch.keys.reserve(n);
        for (const QString &e : std::as_const(batch.entries)) {
            // Most names show as they are: the same text is shared, not copied.
            batch.shown.push_back(displayFileName(e));
            batch.sortKeys.push_back(collator.sortKey(caseFolded(batch.shown.back())));
            batch.keys.push_back(searchKey(batch.shown.back()));
        }
    }

    LibraryReadControl *control_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::unique_ptr<Batch>> queue_;
    bool closed_ = false;
    std::vector<std::unique_ptr<Batch>> done_;  // the thread's until it is joined
    std::thread thread_;
};

struct Walk {
    const LibraryOptions &options;
    LibraryReadControl *control;
    KeyMaker &keyMaker;
    QStringList batch;              // relative paths, read order, not yet handed over
    qsizetype songs = 0;            // found so far
    QStringList folders;
    // Every folder read or waiting to be, by what it is: a folder is read
    // once however many ways lead to it, and no more than the cap wait.
    std::set<FolderId> seen;
    // The top's own folders above it, up to "/": a link to one of them would
    // read the top again and everything beside it.
    std::set<FolderId> above;
    // The file system mounted at /dev (devtmpfs says it is tmpfs), if any.
    std::optional<dev_t> devices;
    int longPaths = 0;
    bool truncated = false;
    bool foldersCapped = false;     // folders were found past the cap and left out

    Walk(const LibraryOptions &o, LibraryReadControl *c, KeyMaker &k) : options(o), control(c), keyMaker(k)
    {
        struct stat dev{}, root{};
        if (::stat(library::kDeviceFolder, &dev) == 0 && ::stat("/", &root) == 0
            && dev.st_dev != root.st_dev)
            devices = dev.st_dev;
    }

    bool stopped() const
    {
        return truncated || (control && control->cancel.load(std::memory_order_relaxed));
    }

    // Notes the folders above the top, by "..", from the folder itself (so
    // whatever links its path went through).
    void noteFoldersAbove(int topFd)
    {
        FileDescriptor at(::dup(topFd));
        struct stat here{};
        if (!at.valid() || ::fstat(at.get(), &here) != 0)
            return;
        // "/" is its own "..": the walk up ends there.
        for (int i = 0; i < PATH_MAX; ++i) {
            FileDescriptor up(::openat(at.get(), "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
            struct stat st{};
            if (!up.valid() || ::fstat(up.get(), &st) != 0 || idOf(st) == idOf(here))
                return;
            above.insert(idOf(st));
            at = std::move(up);
            here = st;
        }
    }

    bool pseudoFileSystem(int fd, const struct stat &st) const
    {
        if (devices && st.st_dev == *devices)
            return true;
        struct statfs fs{};
        if (::fstatfs(fd, &fs) != 0)
            return false;
        const auto type = static_cast<unsigned long>(fs.f_type);
        return std::find(library::kPseudoFileSystems.begin(), library::kPseudoFileSystems.end(), type)
               != library::kPseudoFileSystems.end();
    }

    void addSong(const QString &relative)
    {
        if (songs >= options.maxSongs) {
            truncated = true;
            return;
        }
        batch.append(relative);
        ++songs;
        if (batch.size() >= kBatchSongs) {
            keyMaker.add(std::move(batch), true);
            batch = QStringList();
            batch.reserve(kBatchSongs);
        }
        if (control && (songs & 255) == 0)
            control->songsFound.store(int(songs), std::memory_order_relaxed);
    }

    // Opens a folder to read, or gives null for one not to read: gone,
    // above the top, or of a pseudo file system.
    OpenFolder openFolder(const Pending &folder, bool top)
    {
        constexpr int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK;
        FileDescriptor fd(folder.above ? ::openat(::dirfd(folder.above.get()), folder.name.constData(), flags)
                                       : ::open(folder.path.constData(), flags));
        struct stat st{};
        if (!fd.valid() || ::fstat(fd.get(), &st) != 0)
            return {};
        if (top) {
            noteFoldersAbove(fd.get());
            seen.insert(idOf(st));
        }
        // Looked at again: what was queued may have been replaced since.
        if (above.count(idOf(st)) || pseudoFileSystem(fd.get(), st))
            return {};
        DIR *dir = ::fdopendir(fd.get());
        if (!dir)
            return {};
        (void)fd.release();
        return OpenFolder(dir, CloseDir());
    }

    // Reads the top folder, and the folders below it when asked to, depth
    // first, each folder's subfolders in the order read: the sort afterwards
    // decides the order shown.
    void run(const QString &folder)
    {
        batch.reserve(kBatchSongs);
        std::vector<Pending> pending(1);
        pending.front().path = encodeFileName(folder);
        for (bool top = true; !pending.empty() && !stopped(); top = false) {
            const Pending next = std::move(pending.back());
            pending.pop_back();
            auto below = readFolder(next, top);
            for (auto it = below.rbegin(); it != below.rend(); ++it)
                pending.push_back(std::move(*it));
        }
        if (!batch.isEmpty())
            keyMaker.add(std::move(batch), false);
        batch = QStringList();
    }

    // Reads one folder; returns the folders below it to read next.
    std::vector<Pending> readFolder(const Pending &folder, bool top)
    {
        std::vector<Pending> below;
        const OpenFolder dir = openFolder(folder, top);
        if (!dir)
            return below;
        const bool tooLong = folder.path.isEmpty();
        if (!tooLong)
            folders.append(decodeFileName(folder.path));

        struct Named {
            QString name;
            SongKind kind;
            bool tooLong;
        };
        std::vector<Named> candidates;
        QSet<QString> soundBases;  // base names of the ".mp3" files here
        while (const dirent *e = ::readdir(dir.get())) {
            if (stopped())
                return below;
            const char *name = e->d_name;
            if (name[0] == '.')
                continue;  // hidden, and "." and ".."
            const size_t length = std::strlen(name);
            const SongKind kind = kindOfBytes(name, length);
            const bool sound = kind == SongKind::None && hasExtension(name, length, kAudioSuffix);
            const bool maybeFolder = options.subfolders
                                     && (e->d_type == DT_DIR || e->d_type == DT_LNK || e->d_type == DT_UNKNOWN);
            if (kind == SongKind::None && !sound && !maybeFolder)
                continue;
            bool file = e->d_type == DT_REG;
            bool isFolder = e->d_type == DT_DIR;
            struct stat target{};
            if (e->d_type == DT_LNK || e->d_type == DT_UNKNOWN || (isFolder && options.subfolders)) {
                if (::fstatat(::dirfd(dir.get()), name, &target, 0) != 0)
                    continue;
                file = S_ISREG(target.st_mode);
                isFolder = S_ISDIR(target.st_mode);
            }
            const bool longName = tooLong || !fitsInPath(folder.path.size() + 1 + qsizetype(length));
            const QString decoded = decodeName(name, length);
            if (isFolder && options.subfolders) {
                if (above.count(idOf(target)) || seen.count(idOf(target)))
                    continue;
                if (qsizetype(seen.size()) >= options.maxFolders) {
                    foldersCapped = true;
                    continue;
                }
                seen.insert(idOf(target));
                Pending next;
                if (longName) {
                    next.above = dir;
                    next.name = QByteArray(name, qsizetype(length));
                } else {
                    next.path = (folder.path.endsWith('/') ? folder.path : folder.path + '/')
                                + QByteArray(name, qsizetype(length));
                    next.relative = folder.relative.isEmpty() ? decoded
                                                              : folder.relative + QLatin1Char('/') + decoded;
                }
                below.push_back(std::move(next));
            } else if (file && sound) {
                soundBases.insert(decoded.chopped(int(std::strlen(kAudioSuffix)) + 1));
            } else if (file && kind != SongKind::None) {
                candidates.push_back({decoded, kind, longName});
            }
        }
        const QString prefix = folder.relative.isEmpty() ? QString() : folder.relative + QLatin1Char('/');
        for (const Named &c : candidates) {
            if (c.kind == SongKind::Cdg
                && !soundBases.contains(c.name.chopped(int(std::strlen(kGraphicsSuffix)) + 1)))
                continue;
            if (c.tooLong) {
                ++longPaths;
                continue;
            }
            addSong(prefix + c.name);
            if (truncated)
                break;
        }
        return below;
    }
};

// Puts the batches' songs together in collation order, names equal to it
// in code order so the order is the same on every read. The two halves are
// sorted side by side, on two threads, then merged.
void sortInto(Library &library, std::vector<std::unique_ptr<Batch>> &batches)
{
    struct Ref {
        const QCollatorSortKey *key;
        const QString *entry;
        Batch *batch;
        size_t at;
    };
    std::vector<Ref> refs;
    size_t total = 0;
    for (const auto &b : batches)
        total += size_t(b->entries.size());
    refs.reserve(total);
    for (const auto &b : batches)
        for (size_t i = 0; i < size_t(b->entries.size()); ++i)
            refs.push_back({&b->sortKeys[i], &b->entries.at(qsizetype(i)), b.get(), i});
    const auto before = [](const Ref &a, const Ref &b) {
        const int c = a.key->compare(*b.key);
        return c != 0 ? c < 0 : *a.entry < *b.entry;
    };
    const auto middle = refs.begin() + std::ptrdiff_t(refs.size() / 2);
    if (refs.size() >= size_t(kBatchSongs)) {
        std::thread other([&] { std::sort(refs.begin(), middle, before); });
        std::sort(middle, refs.end(), before);
        other.join();
        std::inplace_merge(refs.begin(), middle, refs.end(), before);
    } else {
        std::sort(refs.begin(), refs.end(), before);
    }
    library.entries.reserve(qsizetype(total));
    library.shown.reserve(total);
    library.keys.reserve(total);
    for (const Ref &r : refs) {
        library.entries.append(std::move(r.batch->entries[qsizetype(r.at)]));
        library.shown.push_back(std::move(r.batch->shown[r.at]));
        library.keys.push_back(std::move(r.batch->keys[r.at]));
    }
}

} // namespace

SongKind songKindOf(const QString &name)
{
    const QByteArray bytes = name.right(8).toLatin1();
    return kindOfBytes(bytes.constData(), size_t(bytes.size()));
}

QString searchKey(const QString &text)
{
    QString out;
    out.reserve(text.size());
    bool space = false;
    auto put = [&](QChar c) {
        if (c.isSpace()) {
            space = !out.isEmpty();
            return;
        }
        if (space) {
            out.append(QLatin1Char(' '));
            space = false;
        }
        out.append(c);
    };
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 0x80) {
            put(u >= 'A' && u <= 'Z' ? QChar(u - 'A' + 'a') : c);
            continue;
        }
        // Canonical decomposition, with the marks left out: "Ñ" is "N" and a
        // combining tilde.
        const QString parts = QString(c).normalized(QString::NormalizationForm_D);
        for (QChar p : parts) {
            if (p.category() == QChar::Mark_NonSpacing)
                continue;
            const QString folded = QString(p).toCaseFolded();
            for (QChar f : folded)
                put(f);
        }
    }
    return out;
}

std::vector<int> findSongs(const std::vector<QString> &keys, const QString &query,
                           const std::vector<int> *among)
{
    const QStringList words = query.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    std::vector<int> found;
    auto matches = [&](int entry) {
        const QString &key = keys[size_t(entry)];
        for (const QString &w : words)
            if (!key.contains(w))
                return false;
        return true;
    };
    if (among) {
        for (int entry : *among)
            if (entry >= 0 && size_t(entry) < keys.size() && matches(entry))
                found.push_back(entry);
    } else {
        for (int entry = 0; entry < int(keys.size()); ++entry)
            if (matches(entry))
                found.push_back(entry);
    }
    return found;
}

std::shared_ptr<const Library> readLibrary(const QString &folder, const LibraryOptions &options,
                                           LibraryReadControl *control)
{
    auto library = std::make_shared<Library>();
    library->folder = folder;
    library->options = options;

    KeyMaker keyMaker(control);
    Walk walk(options, control, keyMaker);
    walk.run(folder);
    auto &batches = keyMaker.finish();
    if (control && control->cancel.load()) {
        library->cancelled = true;
        return library;
    }
    if (control)
        control->songsFound.store(int(walk.songs));

    library->folders = std::move(walk.folders);
    library->truncated = walk.truncated;
    library->foldersCapped = walk.foldersCapped;
    library->longPaths = walk.longPaths;
    sortInto(*library, batches);
    return library;
}

QString folderNamed(const QString &text, const QString &base)
{
    if (text.isEmpty())
        return {};
    const QString folder = absoluteFrom(text, base);
    if (!isDirectory(folder))
        throw Error(QString::fromUtf8(library::kMissingFolderText).arg(boxFileName(folder)));
    return folder;
}

} // namespace lirana
