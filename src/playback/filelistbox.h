#pragma once
// The playlist as a list box: one line per entry, the list's current row is
// the playlist's selection, and the window talks to it with the calls it
// expects of a file list box. It follows its folder on disk: songs copied in
// or removed while the program runs come and go from the list by themselves.
// Folders are read off the interface thread; the list in use stays until
// the new one replaces it.
//
// A search narrows the lines to the songs whose shown name holds every word
// typed. While it does, the list's highlight is apart from the playlist's
// selection, which changes only when a found song is taken (takeHighlight).

#include "library/libraryreader.h"
#include "playback/playlist.h"

#include <QFileSystemWatcher>
#include <QListView>
#include <QTimer>

#include <vector>

namespace lirana {

class SongListModel;

class FileListBox : public QListView {
    Q_OBJECT
public:
    explicit FileListBox(QWidget *parent = nullptr);
    ~FileListBox() override;

    int ItemIndex() const { return playlist_.itemIndex(); }
    void setItemIndex(int index);
    // Throws ListIndexError when index names no entry.
    QString Items(int index) const { return playlist_.item(index); }
    QString Directory() const { return playlist_.directory(); }
    // The folder being read, or else the folder listed.
    QString comingDirectory() const { return reader_.busy() ? reader_.pendingFolder() : Directory(); }
    // See Playlist::setBaseFolder.
    void setBaseFolder(const QString &folder) { playlist_.setBaseFolder(folder); }
    // Lists the folder the text names (see Playlist::applyFilePath). A
    // folder read quickly is listed before this returns; a large one is
    // listed when its read is done.
    void ApplyFilePath(const QString &text);
    // Reads the folder again now; the selection stays on the same song, or
    // clears when it is gone.
    void refresh();
    // Whether the folders below the folder are listed too; the folder is
    // read again when this changes.
    void setSubfolders(bool on);
    bool subfolders() const { return playlist_.options().subfolders; }

    const Playlist &playlist() const { return playlist_; }
    bool reading() const { return reader_.busy(); }
    // How long a read may take and still be listed before ApplyFilePath or
    // refresh returns (tests set 0: every read finishes later).
    void setQuickReadMs(int ms) { quickReadMs_ = ms; }
    // "12.345 canciones", "Leyendo… 40.000", or the cap reached.
    QString statusText() const;

    // ---- search
    // Narrows the lines to the songs matching the text (see searchKey); an
    // empty text shows every song again. The first line found is highlighted.
    void setSearch(const QString &text);
    bool searching() const { return !query_.isEmpty(); }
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
    void mouseDoubleClickEvent(QMouseEvent *e) override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;

private:
    void startRead(const QString &folder);
    void adopt(std::shared_ptr<const Library> library);
    void showEntries();   // the entries changed
    void showLines();     // the lines changed: the entries, or what a search found
    void showSelection();
    void filter(bool narrowing);
    void watchFolders();
    void watchSlice();

    Playlist playlist_;
    SongListModel *model_ = nullptr;
    LibraryReader reader_;
    QFileSystemWatcher watcher_;
    // Folders still to put under watch, or to take off it, a slice a turn.
    QStringList watchAdd_, watchRemove_;
    QTimer watchMore_;
    QTimer settle_;    // one read for a burst of changes
    QTimer progress_;  // the count while a read runs
    QString query_;    // searchKey of the search text
    std::vector<int> found_;  // entries shown while searching
    int quickReadMs_;
    bool syncing_ = false;
};

} // namespace lirana
