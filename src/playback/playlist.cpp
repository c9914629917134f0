#include "playback/playlist.h"

#include "core/errors.h"
#include "core/fsname.h"
#include "playback/playbackconstants.h"

namespace lirana {

using namespace playback;

void Playlist::setItemIndex(int index)
{
    if (index == index_)
        return;
    // Clearing on an index past the end lets Next on the last entry start
    // nothing, and the Next after it start over from the first entry.
    index_ = (index >= 0 && index < count()) ? index : -1;
}

const QString &Playlist::item(int index) const
{
    if (index < 0 || index >= count())
        throw ListIndexError(index);
    return entries().at(index);
}

QString Playlist::folderOf(const QString &text) const
{
    return folderNamed(text, base_);
}

bool Playlist::applyFilePath(const QString &text)
{
    const QString folder = folderOf(text);
    // Exactly: "Songs" and "songs" are two folders here.
    if (folder.isEmpty() || folder == folder_)
        return false;
    return adopt(readLibrary(folder, LibraryOptions{}));
}

bool Playlist::refresh()
{
    if (folder_.isEmpty() || !isDirectory(folder_))
        return false;
    return adopt(readLibrary(folder_, LibraryOptions{}));
}

bool Playlist::adopt(std::shared_ptr<const Library> library)
{
    if (!library || library->cancelled)
        return false;
    if (library->folder != folder_) {
        folder_ = library->folder;
        library_ = std::move(library);
        index_ = -1;
        return true;
    }
    const bool changed = library->entries != library_->entries
                         || library->truncated != library_->truncated;
    const QString selected = index_ >= 0 ? entries().at(index_) : QString();
    library_ = std::move(library);
    index_ = selected.isNull() ? -1 : int(entries().indexOf(selected));
    return changed;
}

QString entryPath(const QString &folder, const QString &name)
{
    return folder + kSeparator + name;
}

QString entryUrl(const QString &folder, const QString &name)
{
    return kUrlScheme + entryPath(folder, name);
}

} // namespace lirana
