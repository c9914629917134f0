#pragma once
// The playlist as a list box: one line per entry, the list's current row is
// the playlist's selection, and the window talks to it with the calls it
// expects of a file list box. It follows its folder on disk: songs copied in
// or removed while the program runs come and go from the list by themselves.

#include "playback/playlist.h"

#include <QFileSystemWatcher>
#include <QListWidget>
#include <QTimer>

namespace lirana {

class FileListBox : public QListWidget {
    Q_OBJECT
public:
    explicit FileListBox(QWidget *parent = nullptr);

    int ItemIndex() const { return playlist_.itemIndex(); }
    void setItemIndex(int index);
    // Throws ListIndexError when index names no entry.
    QString Items(int index) const { return playlist_.item(index); }
    QString Directory() const { return playlist_.directory(); }
    // See Playlist::setBaseFolder.
    void setBaseFolder(const QString &folder) { playlist_.setBaseFolder(folder); }
    // See Playlist::applyFilePath; the lines follow the entries.
    void ApplyFilePath(const QString &text);
    // Reads the folder again now; the selection stays on the same song, or
    // clears when it is gone.
    void refresh();

    const Playlist &playlist() const { return playlist_; }

signals:
    // A double-click anywhere in the list, after the click selected a line.
    void dblClick();

protected:
    bool event(QEvent *e) override;
    void mouseDoubleClickEvent(QMouseEvent *e) override;

private:
    void showSelection();
    void showEntries();
    void onCurrentRowChanged(int row);
    void watchFolder();

    Playlist playlist_;
    QFileSystemWatcher watcher_;
    QTimer settle_;  // one read for a burst of changes
    bool syncing_ = false;
};

} // namespace lirana
