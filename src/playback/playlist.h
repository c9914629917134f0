#pragma once
// The playlist: the ".mp4" files of one folder, sorted by name, with one
// selection. Pure data; FileListBox shows it.

#include <QString>
#include <QStringList>

namespace lirana {

class Playlist {
public:
    // A new playlist points at no folder and has no entries.
    Playlist() = default;

    // The folder a relative folder text is taken from (the program folder);
    // the root until set. The current directory never counts.
    void setBaseFolder(const QString &folder) { base_ = folder; }

    // The folder listed: absolute, no trailing separator except at the root.
    const QString &directory() const { return folder_; }
    const QStringList &entries() const { return entries_; }
    int count() const { return static_cast<int>(entries_.size()); }

    // The selected entry's index, or -1 for none.
    int itemIndex() const { return index_; }
    // -1, or any value that names no entry, clears the selection.
    void setItemIndex(int index);

    // The entry's name; throws ListIndexError when index names no entry.
    const QString &item(int index) const;

    // Points the playlist at the folder the text names. An empty text, or the
    // folder already listed (a trailing separator aside; letter case counts,
    // as it does on disk), changes nothing. A folder that does not exist throws Error and changes
    // nothing. Otherwise the entries are read anew and the selection cleared.
    // Returns whether the playlist changed folder.
    bool applyFilePath(const QString &text);

    // Reads the folder listed again, keeping the selection on the same entry
    // by name, or clearing it when that entry is gone. A folder that is gone
    // keeps the entries read earlier. Returns whether anything changed.
    bool refresh();

    // The entry names of a folder as the playlist lists them: regular files,
    // not hidden, named "*.mp4" in any letter case, in collation order. Names
    // keep their undecodable bytes escaped (see fsname.h); the folder may
    // hold such escapes too.
    static QStringList readEntries(const QString &folder);

private:
    QString base_;
    QString folder_;
    QStringList entries_;
    int index_ = -1;
};

// The URL the player is given for an entry: nothing is encoded, and the
// separator is added even after the root folder.
QString entryUrl(const QString &folder, const QString &name);

} // namespace lirana
