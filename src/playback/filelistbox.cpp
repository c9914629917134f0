#include "playback/filelistbox.h"


#include <QAbstractListModel>
#include <QKeyEvent>
#include <QScopedValueRollback>
#include <QStyledItemDelegate>

#include <algorithm>

namespace lirana {

// The lines: every entry of the playlist, or the entries a search found.
class SongListModel : public QAbstractListModel {
public:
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

    int entryOf(int row) const
    {
        if (row < 0 || row >= rowCount({}))
            return -1;
        return library_.searching() ? library_.found()[size_t(row)] : row;
    }

    void reset()
    {
        beginResetModel();
        endResetModel();
    }

private:
    const Playlist &playlist_;
    const SongLibrary &library_;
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

FileListBox::FileListBox(QWidget *parent) : FileListBox(nullptr, parent) {}

FileListBox::FileListBox(SongLibrary *library, QWidget *parent)
    : QListView(parent), library_(library ? library : new SongLibrary(this))
{
    model_ = new SongListModel(playlist_, *library_, this);
    setModel(model_);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setUniformItemSizes(true); // long folders stay quick to show
    setItemDelegate(new WholeGlyphDelegate(this));
    connect(library_, &SongLibrary::libraryChanged, this, &FileListBox::adopt);
    connect(library_, &SongLibrary::searchChanged, this, &FileListBox::showLines);
    connect(library_, &SongLibrary::statusChanged, this, &FileListBox::statusChanged);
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
        QScopedValueRollback<bool> guard(syncing_, true);
        model_->reset();
        // A search highlights the first song it found.
        if (searching() && !library_->found().empty()) {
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
