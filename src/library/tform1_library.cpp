// The song library on the control panel: the subfolders check box, kept in
// its own setting file; the line that counts the songs; the search box.

#include "app/tform1.h"

#include "app/controls.h"
#include "app/errorreport.h"
#include "app/focussink.h"
#include "app/speedbutton.h"
#include "library/libraryconstants.h"
#include "library/searchbox.h"
#include "playback/filelistbox.h"
#include "settings/settingfile.h"
#include "settings/settingsconstants.h"

#include <QCheckBox>
#include <QLabel>

using namespace lirana;
namespace B = lirana::library;
namespace S = lirana::settings;

void TForm1::buildLibrary()
{
    // The search row goes above the playlist, which moves down with what
    // is below it; the count line is a row of its own at the bottom.
    for (QWidget *below : {static_cast<QWidget *>(FileListBox1), static_cast<QWidget *>(CheckBoxVolumen)})
        below->move(below->x(), below->y() + B::kSearchRowHeight);
    Panel5->resize(Panel5->width(), Panel5->height() + B::kSearchRowHeight + B::kCountRowHeight);

    LabelBuscar = new QLabel(QString::fromUtf8(B::kSearchCaption), Panel5);
    LabelBuscar->setGeometry(B::kSearchLabelRect);
    LabelBuscar->setFont(Label4->font());
    setWindowTextColor(LabelBuscar, S::kLabelColor);
    EditBuscar = new SearchBox(Panel5);
    EditBuscar->setGeometry(B::kSearchBoxRect);
    EditBuscar->setAccessibleName(QString::fromUtf8(B::kSearchCaption));
    LabelBuscar->setBuddy(EditBuscar);

    CheckBoxSubcarpetas = new QCheckBox(QString::fromUtf8(B::kSubfoldersCaption), Panel5);
    CheckBoxSubcarpetas->setGeometry(B::kSubfoldersLeft, CheckBoxVolumen->y(), B::kSubfoldersWidth,
                                     CheckBoxVolumen->height());
    setWindowTextColor(CheckBoxSubcarpetas, S::kLabelColor);
    // Like the panel's buttons: clicking never takes the keyboard focus.
    CheckBoxSubcarpetas->setFocusPolicy(Qt::NoFocus);

    LabelCanciones = new QLabel(Panel5);
    LabelCanciones->setGeometry(B::kCountLeft, Panel5->height() - B::kCountRowHeight,
                                B::kCountWidth, B::kCountHeight);
    setWindowTextColor(LabelCanciones, S::kLabelColor);

    SpeedButtonBuscar = new SpeedButton(QString::fromLatin1(B::kSearchButtonCaption), Panel1);
    SpeedButtonBuscar->setGeometry(B::kSearchButtonRect);
    SpeedButtonBuscar->OnClick = [this] { SpeedButtonBuscarClick(); };

    connect(CheckBoxSubcarpetas, &QCheckBox::clicked, this,
            [this] { guarded([this] { CheckBoxSubcarpetasClick(); }); });
    connect(FileListBox1, &FileListBox::statusChanged, this,
            [this] { LabelCanciones->setText(FileListBox1->statusText()); });
    connect(EditBuscar, &QLineEdit::textChanged, this, [this] { guarded([this] { EditBuscarChange(); }); });
    connect(EditBuscar, &SearchBox::moveHighlight, FileListBox1, &FileListBox::moveHighlight);
    connect(EditBuscar, &SearchBox::taken, this, [this] { guarded([this] { EditBuscarTaken(); }); });
    connect(EditBuscar, &SearchBox::cancelled, this, [this] { guarded([this] { EditBuscarCancelled(); }); });
}

void TForm1::loadSubcarpetas()
{
    const bool on = readSwitchSetting(services_.programFolder + QLatin1String(B::kSubfoldersSettingFile));
    CheckBoxSubcarpetas->setChecked(on);
    FileListBox1->setSubfolders(on);
}

void TForm1::CheckBoxSubcarpetasClick()
{
    const bool on = CheckBoxSubcarpetas->isChecked();
    // Saved first, so that the choice holds at the next start whatever the read finds.
    writeSwitchSetting(services_.programFolder + QLatin1String(B::kSubfoldersSettingFile), on);
    FileListBox1->setSubfolders(on);
}

void TForm1::SpeedButtonBuscarClick()
{
    SpeedButton25Click();
    EditBuscar->setFocus();
    EditBuscar->selectAll();
}

void TForm1::EditBuscarChange()
{
    FileListBox1->setSearch(EditBuscar->text());
}

void TForm1::EditBuscarTaken()
{
    // As a double click on the line: the song found becomes the selection,
    // so Next and Previous go on from its place in the whole list.
    FileListBox1DblClick();
}

void TForm1::EditBuscarCancelled()
{
    EditBuscar->clear();
    Button1->setFocus();
}
