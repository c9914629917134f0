/*
 * Builds the library page's three rows and ties them to the SongLibrary it is given: the search
 * text and the subfolders switch go in, and the status text comes back to the count line at each
 * statusChanged. A taken song, Escape and the search command leave as signals, so playing and
 * keyboard moves are left to whoever connects to them.
 */
#include "library/librarypart.h"

#include "core/errorreport.h"
#include "library/libraryconstants.h"
#include "library/searchbox.h"
#include "library/songlibrary.h"
#include "widgets/controls.h"
#include "widgets/look.h"
#include "widgets/panelpages.h"
#include "widgets/settingswitch.h"

#include <QCheckBox>
#include <QLabel>

namespace lirana {

using namespace library;

LibraryPart::LibraryPart(const Needs &needs, QObject *parent) : QObject(parent), page_(needs.page)
{
    QWidget *search = addRow(page_, kSearchRowHeight);
    EditBuscar = new SearchBox(search);
    EditBuscar->setGeometry(kSearchBoxRect);
    LabelBuscar = captionFor(EditBuscar, kSearchCaption, kSearchLabelRect);

    QWidget *switchRow = addRow(page_, kSubfoldersRowHeight);
    CheckBoxSubcarpetas = new QCheckBox(QString::fromUtf8(kSubfoldersCaption), switchRow);
    CheckBoxSubcarpetas->setGeometry(kSubfoldersRect);
    setWindowTextColor(CheckBoxSubcarpetas, look::kLabelColor);
    SongLibrary *songs = needs.library;
    // The callback keeps the plain library pointer, so the library must live as long as the check
    // box can call it.
    subfolders_ = new SettingSwitch(CheckBoxSubcarpetas, needs.programFolder + QLatin1String(kSubfoldersSettingFile),
                                    [songs](bool on) {
                                        songs->setSubfolders(on);
                                        return on;
                                    });

    QWidget *count = addRow(page_, kCountRowHeight);
    LabelCanciones = new QLabel(count);
    LabelCanciones->setGeometry(kCountRect);
    setWindowTextColor(LabelCanciones, look::kLabelColor);

    connect(songs, &SongLibrary::statusChanged, this, [this, songs] { LabelCanciones->setText(songs->statusText()); });
    // textChanged also fires when code changes the text, so clear() in endSearch() or on Escape
    // reaches setSearch() with an empty text.
    connect(EditBuscar, &QLineEdit::textChanged, this,
            [this, songs] { guarded([this, songs] { songs->setSearch(EditBuscar->text()); }); });
    connect(EditBuscar, &SearchBox::taken, this, &LibraryPart::songTaken);
    // Clears first, so directly connected receivers of searchCancelled find the search already
    // empty.
    connect(EditBuscar, &SearchBox::cancelled, this, [this] {
        EditBuscar->clear();
        emit searchCancelled();
    });
}

QList<CommandKey> LibraryPart::commands()
{
    return {{kSearchButtonCaption, kSearchButtonRect, [this] { openSearch(); }}};
}

void LibraryPart::load()
{
    subfolders_->load();
}

void LibraryPart::openSearch()
{
    emit panelWanted();
    bringForward(page_);
    EditBuscar->setFocus();
    // Selected text is replaced by the first key typed, so a new search needs no deleting.
    EditBuscar->selectAll();
}

void LibraryPart::endSearch()
{
    EditBuscar->clear();
}

} // namespace lirana
