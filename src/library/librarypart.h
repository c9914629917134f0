#pragma once
// The song library on the control panel: the search box ("b" opens it),
// the subfolders switch and the line that counts the songs, on a page of
// their own. What the search finds shows in the playlist above.

#include "widgets/speedbutton.h"

#include <QList>
#include <QObject>
#include <QString>

class QCheckBox;
class QLabel;
class QWidget;

namespace lirana {

class SearchBox;
class SettingSwitch;
class SongLibrary;

class LibraryPart : public QObject {
    Q_OBJECT
public:
    struct Needs {
        QString programFolder;  // ending in "/"
        SongLibrary *library = nullptr;
        QWidget *page = nullptr;  // the control panel's page
    };
    LibraryPart(const Needs &needs, QObject *parent);

    QList<CommandKey> commands();
    // The start-up loading, before any folder is read: the subfolders switch.
    void load();

    QLabel *LabelBuscar = nullptr;            // "Buscar"
    SearchBox *EditBuscar = nullptr;
    QCheckBox *CheckBoxSubcarpetas = nullptr; // "Incluir subcarpetas"
    QLabel *LabelCanciones = nullptr;         // "12.345 canciones"

    // "b": the search box takes the keyboard, its text selected.
    void openSearch();
    // A found song was taken: the list shows every song again.
    void endSearch();

signals:
    // "b": the control panel must show before the box can take the keyboard.
    void panelWanted();
    // Enter: the highlighted song is to play.
    void songTaken();
    // Escape: the keyboard goes back to the window.
    void searchCancelled();

private:
    QWidget *page_;
    SettingSwitch *subfolders_ = nullptr;
};

} // namespace lirana
