#include "library/library.h"

#include "core/errors.h"
#include "core/fsname.h"

#include <QCollator>
#include <QSet>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <set>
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

QString joinPath(const QString &folder, const QString &name)
{
    return folder.endsWith(QLatin1Char('/')) ? folder + name : folder + QLatin1Char('/') + name;
}

struct CloseDir {
    void operator()(DIR *d) const { closedir(d); }
};

struct Walk {
    const LibraryOptions &options;
    LibraryReadControl *control;
    QStringList songs;              // relative paths, read order
    QStringList folders;
    std::set<std::pair<dev_t, ino_t>> seen;
    bool truncated = false;

    bool stopped() const
    {
        return truncated || (control && control->cancel.load(std::memory_order_relaxed));
    }

    void addSong(const QString &relative)
    {
        if (songs.size() >= options.maxSongs) {
            truncated = true;
            return;
        }
        songs.append(relative);
        if (control && (songs.size() & 255) == 0)
            control->songsFound.store(int(songs.size()), std::memory_order_relaxed);
    }

    // Reads one folder; returns the folders below it to read next, as
    // (absolute path, path from the top).
    std::vector<std::pair<QString, QString>> readFolder(const QString &absolute, const QString &relative)
    {
        std::vector<std::pair<QString, QString>> below;
        const int fd = ::open(encodeFileName(absolute).constData(),
                              O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0)
            return below;
        struct stat st{};
        if (::fstat(fd, &st) != 0 || !seen.insert({st.st_dev, st.st_ino}).second) {
            ::close(fd);
            return below;
        }
        std::unique_ptr<DIR, CloseDir> dir(::fdopendir(fd));
        if (!dir) {
            ::close(fd);
            return below;
        }
        folders.append(absolute);

        struct Named {
            QString name;
            SongKind kind;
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
            bool folder = e->d_type == DT_DIR;
            if (e->d_type == DT_LNK || e->d_type == DT_UNKNOWN) {
                struct stat target{};
                if (::fstatat(::dirfd(dir.get()), name, &target, 0) != 0)
                    continue;
                file = S_ISREG(target.st_mode);
                folder = S_ISDIR(target.st_mode);
            }
            const QString decoded = decodeName(name, length);
            if (folder && options.subfolders) {
                below.emplace_back(joinPath(absolute, decoded),
                                   relative.isEmpty() ? decoded : relative + QLatin1Char('/') + decoded);
            } else if (file && sound) {
                soundBases.insert(decoded.chopped(int(std::strlen(kAudioSuffix)) + 1));
            } else if (file && kind != SongKind::None) {
                candidates.push_back({decoded, kind});
            }
        }
        const QString prefix = relative.isEmpty() ? QString() : relative + QLatin1Char('/');
        for (const Named &c : candidates) {
            if (c.kind == SongKind::Cdg
                && !soundBases.contains(c.name.chopped(int(std::strlen(kGraphicsSuffix)) + 1)))
                continue;
            addSong(prefix + c.name);
            if (truncated)
                break;
        }
        return below;
    }
};

void sortForList(QStringList &entries, std::vector<QString> &shown)
{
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
    keyed.reserve(entries.size());
    for (qsizetype i = 0; i < entries.size(); ++i)
        keyed.push_back({collator.sortKey(caseFolded(shown[size_t(i)])), i});
    std::sort(keyed.begin(), keyed.end(), [&entries](const Keyed &a, const Keyed &b) {
        const int c = a.key.compare(b.key);
        return c != 0 ? c < 0 : entries.at(a.at) < entries.at(b.at);
    });
    QStringList sortedEntries;
    std::vector<QString> sortedShown;
    sortedEntries.reserve(entries.size());
    sortedShown.reserve(shown.size());
    for (const Keyed &k : keyed) {
        sortedEntries.append(std::move(entries[k.at]));
        sortedShown.push_back(std::move(shown[size_t(k.at)]));
    }
    entries = std::move(sortedEntries);
    shown = std::move(sortedShown);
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

    Walk walk{options, control, {}, {}, {}, false};
    // Depth first, each folder's subfolders in the order read: the sort
    // below decides the order shown.
    std::vector<std::pair<QString, QString>> pending{{folder, QString()}};
    while (!pending.empty() && !walk.stopped()) {
        auto [absolute, relative] = std::move(pending.back());
        pending.pop_back();
        auto below = walk.readFolder(absolute, relative);
        for (auto it = below.rbegin(); it != below.rend(); ++it)
            pending.push_back(std::move(*it));
    }
    if (control && control->cancel.load()) {
        library->cancelled = true;
        return library;
    }
    if (control)
        control->songsFound.store(int(walk.songs.size()));

    library->entries = std::move(walk.songs);
    library->folders = std::move(walk.folders);
    library->truncated = walk.truncated;
    library->shown.reserve(library->entries.size());
    // Most names show as they are: the same text is shared, not copied.
    for (const QString &e : library->entries)
        library->shown.push_back(displayFileName(e));
    sortForList(library->entries, library->shown);
    library->keys.reserve(library->shown.size());
    for (const QString &s : library->shown)
        library->keys.push_back(searchKey(s));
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
