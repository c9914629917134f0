#pragma once
// The playlist: the songs of one folder (and, when asked, of the folders
// below it), sorted by name, with one selection. Pure data; FileListBox
// shows it, and hands it each read of the song library to adopt.

#include "library/library.h"

#include <QString>
#include <QStringList>

#include <memory>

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
    // Paths from the folder ("Disco 1/Tema.cdg" when subfolders are read).
    const QStringList &entries() const { return library_->entries; }
    int count() const { return static_cast<int>(library_->entries.size()); }
    // The read the entries come from: shown names, search keys, folders.
    const Library &library() const { return *library_; }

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

    // The folder a text names, as applyFilePath takes it: empty for an empty
    // text; throws Error when it names no folder.
    QString folderOf(const QString &text) const;

    // Takes over a read made elsewhere. A read of another folder clears the
    // selection; a new read of the folder listed keeps it on the same entry
    // by name. Returns whether the folder or the entries changed.
    bool adopt(std::shared_ptr<const Library> library);


private:
    QString base_;
    QString folder_;
    std::shared_ptr<const Library> library_ = std::make_shared<const Library>();
    int index_ = -1;
};

// The path of an entry's file: the separator is added even after the root
// folder.
QString entryPath(const QString &folder, const QString &name);
// The URL the player is given for an entry: nothing is encoded.
QString entryUrl(const QString &folder, const QString &name);

} // namespace lirana
