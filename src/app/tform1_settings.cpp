// Control panel, cover picture and the setting files.

#include "app/tform1.h"

#include "widgets/controls.h"
#include "core/errorreport.h"
#include "widgets/focussink.h"
#include "core/fsname.h"
#include "playback/filelistbox.h"
#include "settings/buttonpictures.h"
#include "widgets/panelevents.h"
#include "settings/picture.h"
#include "settings/picturebox.h"
#include "core/settingfile.h"
#include "library/librarypart.h"
#include "playback/soundpart.h"
#include "settings/settingsconstants.h"

#include <QFile>
#include <QScopeGuard>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>

#include <algorithm>
#include <optional>

namespace S = lirana::settings;

namespace {

void styleText(QWidget *w, int pixels, bool bold, QPalette::ColorRole role, const QColor &colour)
{
    QFont f = w->font();
    f.setPixelSize(pixels);
    f.setBold(bold);
    w->setFont(f);
    QPalette p = w->palette();
    p.setColor(role, colour);
    w->setPalette(p);
}

void stylePathField(QLineEdit *edit)
{
    styleText(edit, S::kPathFontPixels, false, QPalette::Base, S::kPathFieldColor);
    edit->setFrame(false);
    edit->setCursor(Qt::ForbiddenCursor);
}

void styleLabel(QLabel *label, int pixels, bool bold)
{
    styleText(label, pixels, bold, QPalette::WindowText, S::kLabelColor);
    // Sized for Tahoma; where another font stands in, the caption still shows whole.
    label->resize(std::max(label->width(), label->sizeHint().width()), label->height());
}

void styleButton(QPushButton *button, const QIcon &picture)
{
    button->setIcon(picture);
    button->setIconSize(QSize(S::kButtonPictureSize, S::kButtonPictureSize));
    // Like the title-bar buttons: clicking never takes the keyboard focus.
    button->setFocusPolicy(Qt::NoFocus);
}

// The largest the cover is ever drawn: its box now, or the whole screen
// once the window is maximised. A larger picture is kept only at this size.
QSize coverShownSize(const QWidget *image)
{
    QSize size = image->size();
    if (const QScreen *screen = image->screen())
        size = size.expandedTo(screen->availableGeometry().size());
    return size;
}

QImage builtInCover(const QSize &shownSize)
{
    QFile resource(QString::fromLatin1(S::kBuiltInCover));
    resource.open(QIODevice::ReadOnly);
    return lirana::decodeJpeg(resource.readAll(), shownSize);
}

} // namespace

void TForm1::buildSettings()
{
    styleLabel(Label4, S::kLabelFontPixels, true);
    styleLabel(Label59, S::kLabelFontPixels, true);
    styleLabel(Label58, S::kCloseFontPixels, false);
    Label58->setCursor(Qt::PointingHandCursor);
    stylePathField(Edit18);
    stylePathField(Edit22);
    styleButton(SpeedButton32, lirana::coverButtonPicture());
    styleButton(SpeedButton39, lirana::folderButtonPicture());

    connect(SpeedButton32, &QPushButton::clicked, this,
            [this] { lirana::guarded([this] { SpeedButton32Click(); }); });
    connect(SpeedButton39, &QPushButton::clicked, this,
            [this] { lirana::guarded([this] { SpeedButton39Click(); }); });
    lirana::onClick(Label58, [this] { Label58Click(); });
    lirana::onMouseMove(Edit18, [this] { Edit18MouseMove(); });
    lirana::onMouseMove(Edit22, [this] { Edit22MouseMove(); });
    new lirana::PanelDrag(Panel5, [this] { Panel5MouseDown(); });
    // Escape closes the panel while it or one of its controls has the
    // keyboard, which goes back to the focus sink. During a download the
    // hold takes every key first, and Escape cancels the download instead.
    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), Panel5);
    escape->setContext(Qt::WidgetWithChildrenShortcut);
    connect(escape, &QShortcut::activated, this, [this] {
        lirana::guarded([this] {
            Label58Click();
            Button1->setFocus();
        });
    });
}

void TForm1::loadSettings()
{
    // The built-in cover stands in for a cover not read, whatever stops the
    // loading; the default cover file is decoded alone, not after it.
    const auto builtInUnlessRead = qScopeGuard([this] {
        if (Image1->picture().isNull()) {
            try {
                Image1->setPicture(builtInCover(coverShownSize(Image1)));
            } catch (...) {
                // Part of the program itself: never seen to fail.
            }
        }
    });
    sound->load();
    library->load();
    const QString folder = services_.programFolder;
    QString coverPath = services_.resource(S::kDefaultCoverFile);
    if (const auto text = lirana::readSettingIfThere(folder + QLatin1String(S::kCoverSettingFile))) {
        Memo1->setText(*text);
        if (!lirana::isBlank(Memo1->text()))
            coverPath = Memo1->text();
    }
    // As the folder setting: a relative path is taken from the program folder.
    const QString coverFile = lirana::absoluteFrom(coverPath, folder);
    if (lirana::isRegularFile(coverFile))
        Image1->setPicture(lirana::decodePicture(coverFile, coverShownSize(Image1)));
    Edit18->setText(coverPath);

    if (const auto text = lirana::readSettingIfThere(folder + QLatin1String(S::kFolderSettingFile))) {
        Memo1->setText(*text);
        if (!lirana::isBlank(Memo1->text()))
            Edit22->setText(Memo1->text());
    } else {
        Edit22->setText(services_.mediaFolder());
    }
    FileListBox1->ApplyFilePath(Edit22->text());
}

void TForm1::SpeedButton25Click()
{
    Panel5->show();
}

void TForm1::Label58Click()
{
    Panel5->hide();
}

void TForm1::Panel5MouseDown()
{
    if (auto *drag = Panel5->findChild<lirana::PanelDrag *>())
        drag->begin();
}

void TForm1::SpeedButton32Click()
{
    const auto chosen = services_.dialogs->openPicture(
        this, services_.resource(S::kPictureFolder),
        QString::fromLatin1(S::kPictureFilter));
    if (!chosen)
        return;
    Edit18->setText(*chosen);
    Memo1->clear();
    Memo1->setText(Edit18->text());
    lirana::writeSettingFile(services_.programFolder + QLatin1String(S::kCoverSettingFile),
                             Memo1->text());
    Image1->setPicture(lirana::decodePicture(Edit18->text(), coverShownSize(Image1)));
    repaint();
}

void TForm1::SpeedButton39Click()
{
    try {
        const auto chosen = services_.dialogs->chooseFolder(this, services_.mediaFolder());
        if (!chosen)
            return;
        FileListBox1->ApplyFilePath(*chosen);
        Edit22->setText(*chosen);
        Memo1->clear();
        Memo1->setText(*chosen);
        lirana::writeSettingFile(services_.programFolder + QLatin1String(S::kFolderSettingFile),
                                 Memo1->text());
    } catch (...) {
        // The folder chooser never reports: what was done before the failure stays.
    }
}

void TForm1::Edit18MouseMove()
{
    Edit18->setToolTip(Edit18->text());
}

void TForm1::Edit22MouseMove()
{
    Edit22->setToolTip(Edit22->text());
}
