#include "playback/filelistbox.h"

#include "app/fsname.h"
#include "library/libraryconstants.h"
#include "playback/playbackconstants.h"

#include <QAbstractListModel>
#include <QKeyEvent>
#include <QLocale>
#include <QScopedValueRollback>
#include <QStyledItemDelegate>

#include <algorithm>

namespace lirana {

namespace L = library;

// The lines: every entry of the playlist, or the entries a search found.
class SongListModel : public QAbstractListModel {
public:
    SongListModel(const Playlist &playlist, const std::vector<int> &found, const QString &query,
                  QObject *parent)
        : QAbstractListModel(parent), playlist_(playlist), found_(found), query_(query)
    {
    }

    int rowCount(const QModelIndex &parent) const override
    {
        if (parent.isValid())
            return 0;
        return query_.isEmpty() ? playlist_.count() : int(found_.size());
    }

    QVariant data(const QModelIndex &index, int role) const override
    {
        if (role != Qt::DisplayRole || !index.isValid())
            return {};
        const int entry = entryOf(index.row());
        return entry < 0 ? QVariant() : QVariant(playlist_.library().shown[size_t(entry)]);
    }

    int entryOf(int row) const
    {
        if (row < 0 || row >= rowCount({}))
            return -1;
        return query_.isEmpty() ? row : found_[size_t(row)];
    }

    void reset()
    {
        beginResetModel();
        endResetModel();
    }

private:
    const Playlist &playlist_;
    const std::vector<int> &found_;
    const QString &query_;
};

namespace {

// Lines tall enough for every glyph of the font: accented capitals ("É",
// "Ú") reach above the font's ascent in some fonts, and a line only as
// tall as the ascent and descent would cut their accents off.
class WholeGlyphDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        const QFontMetrics fm(option.font);
        // The tallest marks of Latin text, above and below.
        const QRect ink = fm.boundingRect(QStringLiteral("ÁÉÍÓÚÑÜÅÇŁǺÂĄ|gjpqyÇ"));
        const int above = std::max(fm.ascent(), -ink.top());
        const int below = std::max(fm.descent(), ink.bottom() + 1);
        // The text is drawn centred on the line's height: equal room above
        // and below the font's own box.
        const int spare = std::max(above - fm.ascent(), below - fm.descent());
        size.setHeight(std::max(size.height(), fm.height() + 2 * spare + 2));
        return size;
    }
};

} // namespace

FileListBox::FileListBox(QWidget *parent) : QListView(parent), quickReadMs_(L::kQuickReadMs)
{
    model_ = new SongListModel(playlist_, found_, query_, this);
    setModel(model_);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setUniformItemSizes(true); // long folders stay quick to show
    setItemDelegate(new WholeGlyphDelegate(this));
    settle_.setSingleShot(true);
    settle_.setInterval(playback::kFolderSettleMs);
    connect(&settle_, &QTimer::timeout, this, &FileListBox::refresh);
    // A running timer is left alone: a download writing for minutes must
    // not hold the list back.
    connect(&watcher_, &QFileSystemWatcher::directoryChanged, this, [this] {
        if (!settle_.isActive())
            settle_.start();
    });
    watchMore_.setSingleShot(true);
    watchMore_.setInterval(0);
    connect(&watchMore_, &QTimer::timeout, this, &FileListBox::watchSlice);
    progress_.setInterval(L::kReadProgressMs);
    connect(&progress_, &QTimer::timeout, this, &FileListBox::statusChanged);
    reader_.onFinished = [this](std::shared_ptr<const Library> library) {
        progress_.stop();
        adopt(std::move(library));
        emit statusChanged();
    };
}

FileListBox::~FileListBox() = default;

void FileListBox::setItemIndex(int index)
{
    playlist_.setItemIndex(index);
    showSelection();
}

void FileListBox::ApplyFilePath(const QString &text)
{
    const QString folder = playlist_.folderOf(text);
    if (folder.isEmpty())
        return;
    // Exactly: "Songs" and "songs" are two folders here. A read of this
    // folder already under way is left to finish.
    if (folder == comingDirectory())
        return;
    startRead(folder);
}

void FileListBox::refresh()
{
    settle_.stop();
    const QString folder = comingDirectory();
    // A folder that is gone keeps the entries read earlier.
    if (folder.isEmpty() || !isDirectory(folder))
        return;
    startRead(folder);
}

void FileListBox::setSubfolders(bool on)
{
    if (playlist_.options().subfolders == on)
        return;
    LibraryOptions options = playlist_.options();
    options.subfolders = on;
    playlist_.setOptions(options);
    refresh();
}

void FileListBox::startRead(const QString &folder)
{
    auto library = reader_.read(folder, playlist_.options(), quickReadMs_);
    if (library) {
        adopt(std::move(library));
        emit statusChanged();
        return;
    }
    progress_.start();
    emit statusChanged();
}

void FileListBox::adopt(std::shared_ptr<const Library> library)
{
    if (!playlist_.adopt(std::move(library)))
        return;
    watchFolders();
    showEntries();
}

QString FileListBox::statusText() const
{
    const QLocale spanish(QLocale::Spanish, QLocale::Spain);
    if (reader_.busy())
        return QString::fromUtf8(L::kReadingText).arg(spanish.toString(reader_.songsFound()));
    const Library &library = playlist_.library();
    if (library.truncated)
        return QString::fromUtf8(L::kCappedText).arg(spanish.toString(library.options.maxSongs));
    if (playlist_.directory().isEmpty())
        return {};
    const int n = playlist_.count();
    return n == 1 ? QString::fromUtf8(L::kOneSongText)
                  : QString::fromUtf8(L::kSongCountText).arg(spanish.toString(n));
}

void FileListBox::watchFolders()
{
    QStringList wanted;
    for (const QString &f : playlist_.library().folders) {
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
    // A library of up to a slice of folders is all watched before this returns.
    watchSlice();
}

void FileListBox::watchSlice()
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

void FileListBox::showEntries()
{
    if (searching())
        filter(false);
    showLines();
}

void FileListBox::showLines()
{
    {
        QScopedValueRollback<bool> guard(syncing_, true);
        model_->reset();
        // A search highlights the first song it found.
        if (searching() && !found_.empty()) {
            const QModelIndex first = model_->index(0, 0);
            selectionModel()->setCurrentIndex(first, QItemSelectionModel::ClearAndSelect);
            scrollTo(first);
        }
    }
    showSelection();
}

void FileListBox::showSelection()
{
    if (searching())
        return;  // the highlight is the search's own
    // Not searching, every entry is a line, in the same place.
    const int line = playlist_.itemIndex();
    const QModelIndex index = model_->index(line, 0);
    if (currentIndex().row() == line && (line < 0 || selectionModel()->isSelected(index)))
        return;
    QScopedValueRollback<bool> guard(syncing_, true);
    if (line < 0) {
        setCurrentIndex(QModelIndex());
        clearSelection();
    } else {
        selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
        scrollTo(index);
    }
}

void FileListBox::setSearch(const QString &text)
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
    showLines();
}

void FileListBox::filter(bool narrowing)
{
    found_ = findSongs(playlist_.library().keys, query_, narrowing ? &found_ : nullptr);
}

void FileListBox::moveHighlight(int lines)
{
    const int count = lineCount();
    if (count == 0)
        return;
    const int from = currentIndex().isValid() ? currentIndex().row() : (lines > 0 ? -1 : count);
    const int to = std::clamp(from + lines, 0, count - 1);
    const QModelIndex index = model_->index(to, 0);
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    scrollTo(index);
}

int FileListBox::highlightedEntry() const
{
    return currentIndex().isValid() ? model_->entryOf(currentIndex().row()) : -1;
}

bool FileListBox::takeHighlight()
{
    const int entry = highlightedEntry();
    if (entry < 0)
        return false;
    playlist_.setItemIndex(entry);
    return true;
}

int FileListBox::lineCount() const
{
    return model_->rowCount({});
}

QString FileListBox::lineText(int line) const
{
    return model_->data(model_->index(line, 0), Qt::DisplayRole).toString();
}

QRect FileListBox::lineRect(int line) const
{
    return visualRect(model_->index(line, 0));
}

bool FileListBox::lineSelected(int line) const
{
    return selectionModel()->isSelected(model_->index(line, 0));
}

void FileListBox::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    QListView::currentChanged(current, previous);
    if (!syncing_ && !searching())
        playlist_.setItemIndex(current.isValid() ? current.row() : -1);
}

bool FileListBox::event(QEvent *e)
{
    // A list box takes typed characters itself (to find a line by its first
    // letters), so they must not reach the window's command characters.
    if (e->type() == QEvent::ShortcutOverride) {
        auto *key = static_cast<QKeyEvent *>(e);
        const bool plain = !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
        if (plain && !key->text().isEmpty() && key->text().at(0).isPrint()) {
            e->accept();
            return true;
        }
    }
    return QListView::event(e);
}

void FileListBox::mouseDoubleClickEvent(QMouseEvent *e)
{
    QListView::mouseDoubleClickEvent(e);
    emit dblClick();
}

} // namespace lirana
