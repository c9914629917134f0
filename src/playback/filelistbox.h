#pragma once
// The playlist as a list box: one line per song of the song library, the
// list's current row is the playlist's selection, and the window talks to
// it with the calls it expects of a file list box. The library follows its
// folder on disk, so songs copied in or removed while the program runs come
// and go from the list by themselves.
//
// A search narrows the lines to the songs the library's search finds. While
// it does, the list's highlight is apart from the playlist's selection,
// which changes only when a found song is taken (takeHighlight).

#include "library/songlibrary.h"
#include "playback/playlist.h"

#include <QListView>
#include <QPersistentModelIndex>
#include <QTimer>

namespace lirana {

class SongListModel;

class FileListBox : public QListView {
    Q_OBJECT
public:
    // Shows the library given; without one, a library of its own.
    explicit FileListBox(QWidget *parent = nullptr);
    FileListBox(SongLibrary *library, QWidget *parent);
    ~FileListBox() override;

    SongLibrary &library() const { return *library_; }

    int ItemIndex() const { return playlist_.itemIndex(); }
    void setItemIndex(int index);
    // Throws ListIndexError when index names no entry.
    QString Items(int index) const { return playlist_.item(index); }
    QString Directory() const { return playlist_.directory(); }
    // The folder being read, or else the folder listed.
    QString comingDirectory() const { return library_->comingFolder(); }
    // See SongLibrary::setBaseFolder.
    void setBaseFolder(const QString &folder) { library_->setBaseFolder(folder); }
    // Lists the folder the text names (see SongLibrary::apply) when its
    // read is done, the lines in use staying until then.
    void ApplyFilePath(const QString &text) { library_->apply(text); }
    // See SongLibrary::awaitNewFolder.
    void awaitNewFolder(int waitMs) { library_->awaitNewFolder(waitMs); }
    // Reads the folder again now; the selection stays on the same song, or
    // clears when it is gone.
    void refresh() { library_->refresh(); }
    // Whether the folders below the folder are listed too; the folder is
    // read again when this changes.
    void setSubfolders(bool on) { library_->setSubfolders(on); }
    bool subfolders() const { return library_->options().subfolders; }

    const Playlist &playlist() const { return playlist_; }
    bool reading() const { return library_->reading(); }
    // See SongLibrary::setQuickReadMs.
    void setQuickReadMs(int ms) { library_->setQuickReadMs(ms); }
    QString statusText() const { return library_->statusText(); }
    // Selects the entry of that folder when the list shows it.
    void selectEntry(const QString &folder, const QString &entry);

    // ---- search
    // Narrows the lines to the songs matching the text (see searchKey); an
    // empty text shows every song again. The first line found is highlighted.
    void setSearch(const QString &text) { library_->setSearch(text); }
    bool searching() const { return library_->searching(); }
    // Moves the highlight by lines, within the lines shown.
    void moveHighlight(int lines);
    // The entry of the highlighted line, or -1.
    int highlightedEntry() const;
    // Makes the highlighted song the selection; false when none is highlighted.
    bool takeHighlight();

    // ---- the lines shown
    int lineCount() const;
    QString lineText(int line) const;
    QRect lineRect(int line) const;
    bool lineSelected(int line) const;

signals:
    // A double-click on a line, after the click selected (or, while
    // searching, highlighted) it.
    void dblClick();
    // statusText() changed.
    void statusChanged();

protected:
    bool event(QEvent *e) override;
    // "Sin resultados" over an empty list while a search finds nothing.
    void paintEvent(QPaintEvent *e) override;
    void mouseDoubleClickEvent(QMouseEvent *e) override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
    void updateGeometries() override;

private:
    void adopt();         // the library has a new read
    void showLines();     // the lines changed: the entries, or what a search found
    void showSelection();
    // Scrolls the line into view; a line not laid out yet is scrolled to
    // once it is.
    void scrollToLine(const QModelIndex &index);
    void warmScrollBar();

    SongLibrary *library_;
    Playlist playlist_;
    SongListModel *model_ = nullptr;
    bool syncing_ = false;
    QPersistentModelIndex pendingScroll_;
    QTimer warmTimer_;
    bool scrollBarWarm_ = false;
};

} // namespace lirana
