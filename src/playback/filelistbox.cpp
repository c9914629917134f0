/*
 * Shows a playlist's entries as lines, or those a search found, and keeps the view's highlight in
 * step with the playlist's selection. A changed library passes through adopt() into the playlist,
 * and like a changed search it ends in showLines(), which resets the model and restores the
 * highlight. Moves by the user come back through currentChanged(), which syncing_ holds off while
 * the box sets the highlight itself. During a search the highlight stays apart from the playlist
 * until takeHighlight() carries it over.
 */
#include "playback/filelistbox.h"

#include "library/libraryconstants.h"
#include "playback/playbackconstants.h"
#include "widgets/wholeglyphdelegate.h"


#include <QAbstractListModel>
#include <QKeyEvent>
#include <QPainter>
#include <QPixmap>
#include <QScopedValueRollback>
#include <QScrollBar>

#include <algorithm>

namespace lirana {

// The lines: every entry of the playlist, or the entries a search found.
class SongListModel : public QAbstractListModel {
public:
    // Both are held by reference and read at each call, so they must outlive the model's use, and
    // a change in them needs a reset() before the view can follow.
    SongListModel(const Playlist &playlist, const SongLibrary &library, QObject *parent)
        : QAbstractListModel(parent), playlist_(playlist), library_(library)
    {
    }

    int rowCount(const QModelIndex &parent) const override
    {
        if (parent.isValid())
            return 0;
        return library_.searching() ? int(library_.found().size()) : playlist_.count();
    }

    QVariant data(const QModelIndex &index, int role) const override
    {
        if (role != Qt::DisplayRole || !index.isValid())
            return {};
        const int entry = entryOf(index.row());
        return entry < 0 ? QVariant() : QVariant(playlist_.library().shown[size_t(entry)]);
    }

    // The playlist entry behind a line, or -1 outside the lines. If a search found entries 4 and
    // 9, row 1 is entry 9 and row 2 gives -1; without a search row 1 is entry 1.
    int entryOf(int row) const
    {
        if (row < 0 || row >= rowCount({}))
            return -1;
        return library_.searching() ? library_.found()[size_t(row)] : row;
    }

    void reset()
    {
        // Nothing stands between the two calls because the data has already changed elsewhere. The
        // reset also drops the view's current line, so showLines() has to set it again.
        beginResetModel();
        endResetModel();
    }

private:
    const Playlist &playlist_;
    const SongLibrary &library_;
};


FileListBox::FileListBox(QWidget *parent) : FileListBox(nullptr, parent) {}

FileListBox::FileListBox(SongLibrary *library, QWidget *parent)
    : QListView(parent), library_(library ? library : new SongLibrary(this))
{
    model_ = new SongListModel(playlist_, *library_, this);
    setModel(model_);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setUniformItemSizes(true); // long folders stay quick to show
    // A large library's lines are laid out over a few turns, so that the
    // window never stands still for them.
    setLayoutMode(QListView::Batched);
    setBatchSize(playback::kLayoutBatchLines);
    setItemDelegate(new WholeGlyphDelegate(this));
    connect(library_, &SongLibrary::libraryChanged, this, &FileListBox::adopt);
    connect(library_, &SongLibrary::searchChanged, this, &FileListBox::showLines);
    connect(library_, &SongLibrary::statusChanged, this, &FileListBox::statusChanged);
    // The scroll bar is warmed when the library is still being read after this delay; a shorter
    // reading ends without it.
    warmTimer_.setSingleShot(true);
    warmTimer_.setInterval(playback::kScrollBarWarmMs);
    connect(&warmTimer_, &QTimer::timeout, this, [this] {
        if (reading())
            warmScrollBar();
    });
    connect(library_, &SongLibrary::statusChanged, this, [this] {
        // A running timer is left alone, since starting it again at each status change could put
        // it off for as long as they keep coming.
        if (!scrollBarWarm_ && reading() && !warmTimer_.isActive())
            warmTimer_.start();
    });
    // A library handed in may already hold songs, whose signal came before the connections above.
    adopt();
}

FileListBox::~FileListBox() = default;

void FileListBox::setItemIndex(int index)
{
    playlist_.setItemIndex(index);
    showSelection();
}

void FileListBox::selectEntry(const QString &folder, const QString &entry)
{
    // An entry name means something just within its own folder, so a request for another folder is
    // dropped. A name not found leaves the selection as it is.
    if (Directory() != folder)
        return;
    const int index = int(playlist_.entries().indexOf(entry));
    if (index >= 0)
        setItemIndex(index);
}

void FileListBox::adopt()
{
    // The selection stays on the same song by name, or clears when it is gone.
    playlist_.adopt(library_->library());
    showLines();
}

void FileListBox::showLines()
{
    {
        // Neither the reset nor the search's own highlight is a choice by the user, so neither may
        // reach the playlist.
        QScopedValueRollback<bool> guard(syncing_, true);
        model_->reset();
        // A search highlights the first song it found.
        if (searching() && !library_->found().empty()) {
            const QModelIndex first = model_->index(0, 0);
            selectionModel()->setCurrentIndex(first, QItemSelectionModel::ClearAndSelect);
            scrollToLine(first);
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
    // Nothing to do if the line is already shown, which also spares the user a scroll. With no
    // selection, line is -1, and so is the row of an invalid current index.
    if (currentIndex().row() == line && (line < 0 || selectionModel()->isSelected(index)))
        return;
    QScopedValueRollback<bool> guard(syncing_, true);
    if (line < 0) {
        setCurrentIndex(QModelIndex());
        clearSelection();
    } else {
        selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
        scrollToLine(index);
    }
}

void FileListBox::scrollToLine(const QModelIndex &index)
{
    // A line in a batch not yet laid out has no rectangle to scroll to, so it is remembered for
    // updateGeometries(). A newer request replaces the older one, and a model reset makes the
    // persistent index invalid.
    pendingScroll_ = QPersistentModelIndex();
    if (visualRect(index).isValid())
        scrollTo(index);
    else
        pendingScroll_ = index;
}

void FileListBox::updateGeometries()
{
    QListView::updateGeometries();
    // Called again once the last batch of lines is laid out.
    if (pendingScroll_.isValid() && visualRect(pendingScroll_).isValid()) {
        const QModelIndex index = pendingScroll_;
        // Cleared before scrolling, so that a call back into this method finds nothing pending.
        pendingScroll_ = QPersistentModelIndex();
        scrollTo(index);
    }
}

void FileListBox::warmScrollBar()
{
    // Set first, so this runs once for a box. A throwaway bar with the real one's palette is drawn
    // off screen, which gets the style's first drawing of a scroll bar over with early.
    scrollBarWarm_ = true;
    QScrollBar probe(Qt::Vertical);
    probe.setPalette(verticalScrollBar()->palette());
    probe.resize(probe.sizeHint().width(), qMax(height(), probe.sizeHint().height()));
    probe.setRange(0, 1);
    QPixmap canvas(probe.size());
    probe.render(&canvas);
}

void FileListBox::moveHighlight(int lines)
{
    const int count = lineCount();
    if (count == 0)
        return;
    // Without a current line, a move down starts above the list and a move up starts below it, so
    // +1 lands on the first line and -1 on the last. The clamp stops at the ends: in 10 lines, row
    // 8 moved by 5 stays at row 9.
    const int from = currentIndex().isValid() ? currentIndex().row() : (lines > 0 ? -1 : count);
    const int to = std::clamp(from + lines, 0, count - 1);
    const QModelIndex index = model_->index(to, 0);
    // Not guarded by syncing_: outside a search, currentChanged() is meant to pass this move on to
    // the playlist.
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    scrollToLine(index);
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
    // The view is not touched here; the selection becomes visible when showLines() runs after the
    // search.
    playlist_.setItemIndex(entry);
    return true;
}

int FileListBox::lineCount() const
{
    return model_->rowCount({});
}

QString FileListBox::lineText(int line) const
{
    // A line out of range gives an invalid index and so an empty text.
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
    // A row equals an entry number just outside a search; during one it is a place among the songs
    // found and would select the wrong song.
    if (!syncing_ && !searching())
        playlist_.setItemIndex(current.isValid() ? current.row() : -1);
}

bool FileListBox::event(QEvent *e)
{
    // A list box takes typed characters itself (to find a line by its first
    // letters), so they must not reach the window's command characters.
    if (e->type() == QEvent::ShortcutOverride) {
        auto *key = static_cast<QKeyEvent *>(e);
        // Shift is left out of the test, so capitals count as typing. Enter and Escape carry no
        // printable text and go on to the base class.
        const bool plain = !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
        if (plain && !key->text().isEmpty() && key->text().at(0).isPrint()) {
            e->accept();
            return true;
        }
    }
    return QListView::event(e);
}

void FileListBox::paintEvent(QPaintEvent *e)
{
    QListView::paintEvent(e);
    // The note is for a search without results; an empty playlist stays blank.
    if (!searching() || lineCount() > 0)
        return;
    QPainter painter(viewport());
    painter.setPen(palette().color(QPalette::PlaceholderText));
    painter.drawText(viewport()->rect().adjusted(0, playback::kNoResultsTop, 0, 0), Qt::AlignHCenter | Qt::AlignTop,
                     QString::fromUtf8(library::kNoResultsText));
}

void FileListBox::mouseDoubleClickEvent(QMouseEvent *e)
{
    QListView::mouseDoubleClickEvent(e);
    // Sent wherever in the list the double click fell, even beside the lines, so a receiver has to
    // check that a line is highlighted.
    emit dblClick();
}

} // namespace lirana
