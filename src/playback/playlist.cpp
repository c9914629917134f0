#include "playback/playlist.h"

#include "app/errors.h"
#include "playback/playbackconstants.h"

#include <QCollator>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

#include <algorithm>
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

QString Playlist::resolveFolder(const QString &text)
{
    // cleanPath drops a trailing separator but keeps the root's.
    return QDir::cleanPath(QDir(text).absolutePath());
}

bool Playlist::applyFilePath(const QString &text)
{
    if (text.isEmpty())
        return false;
    const QString folder = resolveFolder(text);
    if (!QFileInfo(folder).isDir())
        throw Error(QString::fromUtf8(kMissingFolderText).arg(folder));
    if (folder.compare(folder_, Qt::CaseInsensitive) == 0)
        return false;
    QStringList read = readEntries(folder);
    folder_ = folder;
    entries_ = std::move(read);
    index_ = -1;
    return true;
}

QStringList Playlist::readEntries(const QString &folder)
{
    // Without QDir::Hidden the iterator skips dot-files; without System it
    // skips sockets, pipes and devices.
    QDirIterator it(folder, QDir::Files | QDir::NoDotAndDotDot);
    QStringList names;
    while (it.hasNext()) {
        it.next();
        const QString name = it.fileName();
        if (name.endsWith(kEntrySuffix, Qt::CaseInsensitive))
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
        keyed.push_back({collator.sortKey(names.at(i).toCaseFolded()), i});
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
