#include "playback/musicdeck.h"

#include "core/fsname.h"
#include "playback/musicconstants.h"

#include <dirent.h>

#include <algorithm>
#include <memory>

namespace lirana {

namespace {

bool isMusicName(const QString &name)
{
    if (name.startsWith(QLatin1Char('.')))
        return false;
    const QString extension = name.section(QLatin1Char('.'), -1);
    if (extension.size() == name.size())
        return false;
    for (const char *known : music::kMusicExtensions)
        if (extension.compare(QLatin1String(known), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

struct DirCloser {
    void operator()(DIR *d) const { closedir(d); }
};

} // namespace

QStringList listMusicFiles(const QString &folder)
{
    QStringList files;
    if (folder.isEmpty())
        return files;
    const std::unique_ptr<DIR, DirCloser> dir(opendir(encodeFileName(folder).constData()));
    if (!dir)
        return files;
    QString base = folder;
    if (!base.endsWith(QLatin1Char('/')))
        base += QLatin1Char('/');
    // Bounded both in names kept and in entries looked at: a folder of a
    // million other files must not hold the window.
    int seen = 0;
    while (const dirent *entry = readdir(dir.get())) {
        if (++seen > music::kMaxFolderEntries || files.size() >= music::kMaxMusicFiles)
            break;
        const QString name = decodeFileName(QByteArray(entry->d_name));
        if (isMusicName(name) && isRegularFile(base + name))
            files << base + name;
    }
    // readdir's order is the disk's; the shuffle should depend on the seed only.
    files.sort();
    return files;
}

MusicDeck::MusicDeck(std::function<QStringList()> list, unsigned seed) : list_(std::move(list)), random_(seed) {}

QString MusicDeck::next()
{
    if (order_.isEmpty()) {
        order_ = list_();
        roundSize_ = int(order_.size());
        std::shuffle(order_.begin(), order_.end(), random_);
        // A new round never begins with the file just heard, when it has others.
        if (order_.size() > 1 && order_.back() == last_)
            order_.swapItemsAt(0, order_.size() - 1);
    }
    if (order_.isEmpty())
        return {};
    last_ = order_.takeLast();
    return last_;
}

} // namespace lirana
