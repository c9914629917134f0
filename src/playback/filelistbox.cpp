#include "playback/filelistbox.h"

#include "app/fsname.h"
#include "playback/playbackconstants.h"

#include <QKeyEvent>
#include <QScopedValueRollback>

namespace lirana {

FileListBox::FileListBox(QWidget *parent) : QListWidget(parent)
{
    setSelectionMode(QAbstractItemView::SingleSelection);
    setUniformItemSizes(true); // long folders stay quick to show
    connect(this, &QListWidget::currentRowChanged, this, &FileListBox::onCurrentRowChanged);
    settle_.setSingleShot(true);
    settle_.setInterval(playback::kFolderSettleMs);
    connect(&settle_, &QTimer::timeout, this, &FileListBox::refresh);
    // A running timer is left alone: a download writing for minutes must
    // not hold the list back.
    connect(&watcher_, &QFileSystemWatcher::directoryChanged, this, [this] {
        if (!settle_.isActive())
            settle_.start();
    });
}

void FileListBox::setItemIndex(int index)
{
    playlist_.setItemIndex(index);
    showSelection();
}

void FileListBox::ApplyFilePath(const QString &text)
{
    if (!playlist_.applyFilePath(text))
        return;
    watchFolder();
    showEntries();
}

void FileListBox::refresh()
{
    settle_.stop();
    if (playlist_.refresh())
        showEntries();
}

void FileListBox::watchFolder()
{
    if (!watcher_.directories().isEmpty())
        watcher_.removePaths(watcher_.directories());
    // Qt's watcher cannot name a folder whose bytes are not UTF-8; such a
    // folder is read again only through refresh().
    if (!hasEscapedBytes(playlist_.directory()))
        watcher_.addPath(playlist_.directory());
}

void FileListBox::showEntries()
{
    QScopedValueRollback<bool> guard(syncing_, true);
    clear();
    for (const QString &name : playlist_.entries())
        addItem(displayFileName(name));
    showSelection();
}

void FileListBox::showSelection()
{
    const int index = playlist_.itemIndex();
    if (currentRow() == index && (index < 0 || item(index)->isSelected()))
        return;
    QScopedValueRollback<bool> guard(syncing_, true);
    if (index < 0) {
        setCurrentRow(-1);
        clearSelection();
    } else {
        setCurrentRow(index, QItemSelectionModel::ClearAndSelect);
        scrollToItem(item(index));
    }
}

void FileListBox::onCurrentRowChanged(int row)
{
    if (!syncing_)
        playlist_.setItemIndex(row);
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
    return QListWidget::event(e);
}

void FileListBox::mouseDoubleClickEvent(QMouseEvent *e)
{
    QListWidget::mouseDoubleClickEvent(e);
    emit dblClick();
}

} // namespace lirana
