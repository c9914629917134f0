#pragma once
// The playlist as a list box: one line per entry, the list's current row is
// the playlist's selection, and the window talks to it with the calls it
// expects of a file list box.

#include "playback/playlist.h"

#include <QListWidget>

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
    // See Playlist::applyFilePath; the lines follow the entries.
    void ApplyFilePath(const QString &text);

    const Playlist &playlist() const { return playlist_; }

signals:
    // A double-click anywhere in the list, after the click selected a line.
    void dblClick();

protected:
    bool event(QEvent *e) override;
    void mouseDoubleClickEvent(QMouseEvent *e) override;

private:
    void showSelection();
    void onCurrentRowChanged(int row);

    Playlist playlist_;
    bool syncing_ = false;
};

} // namespace lirana
