#include "library/songlibrary.h"

#include "core/fsname.h"
#include "library/libraryconstants.h"

#include <QLocale>
#include <QSet>
#include <QThreadPool>

#include <utility>

namespace lirana {

namespace L = library;

SongLibrary::SongLibrary(QObject *parent) : QObject(parent)
{
    settle_.setSingleShot(true);
    settle_.setInterval(L::kFolderSettleMs);
    connect(&settle_, &QTimer::timeout, this, &SongLibrary::refresh);
    // A running timer is left alone: a download writing for minutes must
    // not hold the list back.
    connect(&watcher_, &QFileSystemWatcher::directoryChanged, this, [this] {
        if (!settle_.isActive())
            settle_.start();
    });
    watchMore_.setSingleShot(true);
    watchMore_.setInterval(0);
    connect(&watchMore_, &QTimer::timeout, this, &SongLibrary::watchSlice);
    progress_.setInterval(L::kReadProgressMs);
    connect(&progress_, &QTimer::timeout, this, &SongLibrary::statusChanged);
    reader_.onFinished = [this](std::shared_ptr<const Library> library) {
        progress_.stop();
        adopt(std::move(library));
        emit statusChanged();
    };
}

SongLibrary::~SongLibrary() = default;

QString SongLibrary::folderOf(const QString &text) const
{
    return folderNamed(text, base_);
}

QString SongLibrary::comingFolder() const
{
    return reader_.busy() ? reader_.pendingFolder() : folder();
}

void SongLibrary::apply(const QString &text)
{
    const QString folder = folderOf(text);
    if (folder.isEmpty())
        return;
    appliedText_ = text;
    appliedFolder_ = folder;
    // Exactly: "Songs" and "songs" are two folders here. A read of this
    // folder already under way is left to finish.
    if (folder == comingFolder())
        return;
    startRead(folder);
}

void SongLibrary::refresh()
{
    settle_.stop();
    const QString folder = comingFolder();
    // A folder that is gone keeps the songs read earlier.
    if (folder.isEmpty() || !isDirectory(folder))
        return;
    startRead(folder);
}

void SongLibrary::setSubfolders(bool on)
{
    if (options_.subfolders == on)
        return;
    options_.subfolders = on;
    refresh();
}

void SongLibrary::startRead(const QString &folder)
{
    if (auto library = reader_.read(folder, options_, quickReadMs_)) {
        adopt(std::move(library));
        emit statusChanged();
        return;
    }
    progress_.start();
    emit statusChanged();
}

void SongLibrary::awaitNewFolder(int waitMs)
{
    if (!reader_.busy() || reader_.pendingFolder() == folder())
        return;
    if (auto library = reader_.wait(waitMs)) {
        progress_.stop();
        adopt(std::move(library));
        emit statusChanged();
    }
}

void SongLibrary::adopt(std::shared_ptr<const Library> library)
{
    if (!library || library->cancelled)
        return;
    // The same songs of the same folder: nothing to show anew.
    const bool changed = library->folder != library_->folder || library->entries != library_->entries
                         || library->truncated != library_->truncated
                         || library->foldersCapped != library_->foldersCapped
                         || library->longPaths != library_->longPaths;
    std::shared_ptr<const Library> old = std::exchange(library_, std::move(library));
    if (changed) {
        if (searching())
            filter(false);
        watchFolders();
        emit libraryChanged();
    }
    letGo(std::move(old));
}

void SongLibrary::letGo(std::shared_ptr<const Library> old)
{
    // Freeing the names of a large read takes the window a frame's time or
    // more: the last hold on it is let go on a pooled thread. A read still
    // held elsewhere (the list box's, a phone's search) goes when they let go.
    if (old.use_count() != 1 || old->entries.size() < L::kFreeElsewhereSongs)
        return;
    QThreadPool::globalInstance()->start([old = std::move(old)]() mutable { old.reset(); });
}

QString SongLibrary::statusText() const
{
    const QLocale spanish(QLocale::Spanish, QLocale::Spain);
    if (reader_.busy())
        return QString::fromUtf8(L::kReadingText).arg(spanish.toString(reader_.songsFound()));
    if (library_->truncated)
        return QString::fromUtf8(L::kCappedText).arg(spanish.toString(library_->options.maxSongs));
    if (library_->foldersCapped)
        return QString::fromUtf8(L::kFoldersCappedText).arg(spanish.toString(library_->options.maxFolders));
    if (folder().isEmpty())
        return {};
    const int n = int(library_->entries.size());
    if (searching())
        return QString::fromUtf8(n == 1 ? L::kFoundOfOneText : L::kFoundOfText)
            .arg(spanish.toString(int(found_.size())), spanish.toString(n));
    const QString count = n == 1 ? QString::fromUtf8(L::kOneSongText)
                                 : QString::fromUtf8(L::kSongCountText).arg(spanish.toString(n));
    if (library_->longPaths > 0)
        return QString::fromUtf8(L::kLongPathsText).arg(count, spanish.toString(library_->longPaths));
    return count;
}

void SongLibrary::setSearch(const QString &text)
{
    const QString query = searchKey(text);
    if (query == query_)
        return;
    // Typing on narrows what was found: every song holding the longer text
    // held the shorter.
    const bool narrowing = !query_.isEmpty() && query.startsWith(query_);
    query_ = query;
    if (searching())
        filter(narrowing);
    else
        found_.clear();
    emit searchChanged();
    emit statusChanged();
}

void SongLibrary::filter(bool narrowing)
{
    found_ = findSongs(library_->keys, query_, narrowing ? &found_ : nullptr);
}

void SongLibrary::watchFolders()
{
    QStringList wanted;
    for (const QString &f : library_->folders) {
        // Qt's watcher cannot name a folder whose bytes are not UTF-8; such
        // a folder is read again only through refresh().
        if (!hasEscapedBytes(f))
            wanted.append(f);
    }
    const QStringList watched = watcher_.directories();
    watchAdd_.clear();
    watchRemove_.clear();
    if (watched == wanted)
        return;
    const QSet<QString> want(wanted.begin(), wanted.end());
    const QSet<QString> have(watched.begin(), watched.end());
    for (const QString &f : watched)
        if (!want.contains(f))
            watchRemove_.append(f);
    for (const QString &f : wanted)
        if (!have.contains(f))
            watchAdd_.append(f);
    // A library of up to a slice of folders is all watched before this
    // returns; a larger one from the next turn on, so that the slices
    // never add to the turn that shows the new list.
    if (watchAdd_.size() + watchRemove_.size() <= L::kWatchSlice)
        watchSlice();
    else
        watchMore_.start();
}

void SongLibrary::watchSlice()
{
    int room = L::kWatchSlice;
    auto take = [&room](QStringList &from) {
        const QStringList part = from.mid(0, room);
        from.remove(0, part.size());
        room -= int(part.size());
        return part;
    };
    const QStringList gone = take(watchRemove_);
    if (!gone.isEmpty())
        watcher_.removePaths(gone);
    // Beyond the system's limit on watches some folders go unwatched; a
    // change there shows at the next read.
    const QStringList fresh = take(watchAdd_);
    if (!fresh.isEmpty())
        watcher_.addPaths(fresh);
    if (!watchRemove_.isEmpty() || !watchAdd_.isEmpty())
        watchMore_.start();
}

} // namespace lirana
