#include "playback/playlist.h"

#include "app/errors.h"
#include "app/fsname.h"
#include "playback/playbackconstants.h"

#include <QCollator>

#include <dirent.h>

#include <algorithm>
#include <memory>
#include <vector>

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
    return entries_.at(index);
}

bool Playlist::applyFilePath(const QString &text)
{
    if (text.isEmpty())
        return false;
    const QString folder = absoluteFrom(text, base_);
    if (!isDirectory(folder))
        throw Error(QString::fromUtf8(kMissingFolderText).arg(boxFileName(folder)));
    // Exactly: "Songs" and "songs" are two folders here.
    if (folder == folder_)
        return false;
    QStringList read = readEntries(folder);
    folder_ = folder;
    entries_ = std::move(read);
    index_ = -1;
    return true;
}

bool Playlist::refresh()
{
    if (folder_.isEmpty() || !isDirectory(folder_))
        return false;
    QStringList read = readEntries(folder_);
    if (read == entries_)
        return false;
    const QString selected = index_ >= 0 ? entries_.at(index_) : QString();
    entries_ = std::move(read);
    index_ = selected.isNull() ? -1 : int(entries_.indexOf(selected));
    return true;
}

QStringList Playlist::readEntries(const QString &folder)
{
    // Read on the name's bytes: Qt's own listing would turn bytes that are
    // not UTF-8 into replacement characters, and the file could not be
    // opened again by that name.
    struct CloseDir {
        void operator()(DIR *d) const { closedir(d); }
    };
    std::unique_ptr<DIR, CloseDir> dir(opendir(encodeFileName(folder).constData()));
    QStringList names;
    if (!dir)
        return names;
    const QString prefix = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
    int seen = 0;
    while (const dirent *e = readdir(dir.get())) {
        if (++seen > kMaxFolderNames)
            break;
        // Dot-files are hidden; sockets, pipes, devices and folders are no songs.
        if (e->d_name[0] == '.')
            continue;
        const QString name = decodeFileName(QByteArray(e->d_name));
        if (name.endsWith(kEntrySuffix, Qt::CaseInsensitive) && isRegularFile(prefix + name))
            names.append(name);
    }

    // The user's locale collation, blind to letter case, as a list box sorts
    // its lines; names equal to it fall back to code order so the order is
    // the same on every read. The names are case-folded first because in the
    // C locale a sort key is the plain text, whatever the case setting says.
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    struct Keyed {
        QCollatorSortKey key;
        qsizetype at;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(names.size());
    for (qsizetype i = 0; i < names.size(); ++i)
        keyed.push_back({collator.sortKey(displayFileName(names.at(i)).toCaseFolded()), i});
    std::sort(keyed.begin(), keyed.end(), [&names](const Keyed &a, const Keyed &b) {
        const int c = a.key.compare(b.key);
        return c != 0 ? c < 0 : names.at(a.at) < names.at(b.at);
    });
    QStringList sorted;
    sorted.reserve(names.size());
    for (const Keyed &k : keyed)
        sorted.append(names.at(k.at));
    return sorted;
}

QString entryUrl(const QString &folder, const QString &name)
{
    return kUrlScheme + folder + kSeparator + name;
}

} // namespace lirana
