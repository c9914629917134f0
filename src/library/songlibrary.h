#pragma once
// The song library in use: the folder (and, when asked, the folders below
// it) read off the interface thread, followed on disk while the program
// runs, and the search over its songs. The list box shows it; the search
// box and the phones read it. The read in use stays until a new one
// replaces it whole.

#include "library/library.h"
#include "library/libraryreader.h"

#include <QFileSystemWatcher>
#include <QObject>
#include <QStringList>
#include <QTimer>

#include <memory>
#include <vector>

namespace lirana {

class SongLibrary : public QObject {
    Q_OBJECT
public:
    explicit SongLibrary(QObject *parent = nullptr);
    ~SongLibrary() override;

    // The folder a relative folder text is taken from (the program folder);
    // the root until set. The current directory never counts.
    void setBaseFolder(const QString &folder) { base_ = folder; }
    // The folder a text names: empty for an empty text; throws Error when
    // it names no folder.
    QString folderOf(const QString &text) const;

    // Reads the folder the text names, unless it is listed or being read
    // already. It is in use when its read is done, the list in use staying
    // until then.
    void apply(const QString &text);
    // Waits up to waitMs for the read of a folder other than the one listed
    // (one just named), and puts it in use when it is done by then.
    void awaitNewFolder(int waitMs);
    // The text last applied, as written, when it names this folder; the
    // folder itself otherwise.
    QString textOf(const QString &folder) const { return folder == appliedFolder_ ? appliedText_ : folder; }
    // Reads the folder again now (a folder that is gone keeps its songs).
    void refresh();
    // Whether the folders below the folder are read too; read again when
    // this changes.
    void setSubfolders(bool on);
    const LibraryOptions &options() const { return options_; }

    // The read in use, whole for its holder whatever is read next.
    std::shared_ptr<const Library> library() const { return library_; }
    // The folder listed; empty before the first read.
    const QString &folder() const { return library_->folder; }
    // The folder being read, or else the folder listed.
    QString comingFolder() const;
    bool reading() const { return reader_.busy(); }
    // How long a read may take and still be in use before apply or refresh
    // returns: none by default, so that the window never waits on a folder
    // (a benchmark waits for each).
    void setQuickReadMs(int ms) { quickReadMs_ = ms; }
    // "12.345 canciones", "Leyendo… 40.000", the cap reached, or while a
    // search narrows the list "3 de 17 canciones".
    QString statusText() const;

    // ---- search
    // The songs whose shown name holds every word of the text (see
    // searchKey); an empty text ends the search.
    void setSearch(const QString &text);
    bool searching() const { return !query_.isEmpty(); }
    // The entries found, in entry order, while searching.
    const std::vector<int> &found() const { return found_; }

signals:
    // A new read is in use: another folder, or the songs changed. What was
    // found is found again in it first.
    void libraryChanged();
    // statusText() changed.
    void statusChanged();
    // What the search finds changed (not for a new read).
    void searchChanged();

private:
    void startRead(const QString &folder);
    void adopt(std::shared_ptr<const Library> library);
    void letGo(std::shared_ptr<const Library> old);
    void filter(bool narrowing);
    void watchFolders();
    void watchSlice();

    QString base_;
    QString appliedText_, appliedFolder_;
    LibraryOptions options_;
    std::shared_ptr<const Library> library_ = std::make_shared<const Library>();
    LibraryReader reader_;
    QFileSystemWatcher watcher_;
    // Folders still to put under watch, or to take off it, a slice a turn.
    QStringList watchAdd_, watchRemove_;
    QTimer watchMore_;
    QTimer settle_;    // one read for a burst of changes
    QTimer progress_;  // the count while a read runs
    QString query_;    // searchKey of the search text
    std::vector<int> found_;
    int quickReadMs_ = 0;
};

} // namespace lirana
