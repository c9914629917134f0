// The singers' screen: the list of screens on the control panel, kept in its
// own setting file; the singers' window on the chosen screen with what the
// room sees; the console's picture in the video's place meanwhile; screens
// plugged and unplugged while the program runs.

#include "app/tform1.h"

#include "app/controls.h"
#include "app/errorreport.h"
#include "app/layout.h"
#include "requests/phonesscreen.h"
#include "screens/consolepicture.h"
#include "screens/screenchoice.h"
#include "screens/screensconstants.h"
#include "screens/singerswindow.h"
#include "screens/widgetloan.h"
#include "settings/settingfile.h"
#include "settings/settingsconstants.h"

#include <QComboBox>
#include <QEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>

#include <functional>
#include <utility>

using namespace lirana;
using namespace lirana::screens;
namespace L = lirana::layout;
namespace S = lirana::settings;

namespace {

constexpr int kAllEdges = AnchorLeft | AnchorTop | AnchorRight | AnchorBottom;

QList<ScreenInfo> connectedScreens()
{
    QList<ScreenInfo> list;
    for (const QScreen *s : QGuiApplication::screens())
        list.append({s->name(), s->geometry().size()});
    return list;
}

QScreen *screenNamed(const QString &name)
{
    for (QScreen *s : QGuiApplication::screens())
        if (s->name() == name)
            return s;
    return nullptr;
}

// Calls back when a window has moved to another screen.
class ScreenChangeWatch : public QObject {
public:
    ScreenChangeWatch(QWidget *window, std::function<void()> changed)
        : QObject(window), window_(window), changed_(std::move(changed))
    {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == window_ && event->type() == QEvent::ScreenChangeInternal)
            guarded(changed_);
        return false;
    }

private:
    QWidget *window_;
    std::function<void()> changed_;
};

} // namespace

void TForm1::buildScreens()
{
    // A row below the count line, above the phones' switch.
    const int row = Panel5->height();
    Panel5->resize(Panel5->width(), row + kScreenRowHeight);
    LabelPantalla = new QLabel(QString::fromUtf8(kScreenLabel), Panel5);
    LabelPantalla->setGeometry(kScreenLabelRect.translated(0, row));
    LabelPantalla->setFont(Label4->font());
    setWindowTextColor(LabelPantalla, S::kLabelColor);
    ComboBoxPantalla = new QComboBox(Panel5);
    ComboBoxPantalla->setGeometry(kScreenListRect.translated(0, row));
    ComboBoxPantalla->setAccessibleName(QString::fromUtf8(kScreenLabel));
    // Like the panel's buttons: clicking never takes the keyboard focus.
    ComboBoxPantalla->setFocusPolicy(Qt::NoFocus);
    LabelPantalla->setBuddy(ComboBoxPantalla);

    // In the video's place while the video is on the singers' screen.
    PanelConsola = new ConsolePicture(this);
    const QWidget *player = WindowsMediaPlayer1 ? WindowsMediaPlayer1->widget() : nullptr;
    PanelConsola->setGeometry(player ? player->geometry() : L::kCoverRect);
    setAnchors(PanelConsola, kAllEdges);
    PanelConsola->hide();
    // The cover's own button is the host's: over the picture, while the cover shows.
    coverButtons_ = new QWidget(PanelConsola);
    coverButtons_->setGeometry(PanelConsola->rect());
    setAnchors(coverButtons_, kAllEdges);
    followVisibility(coverButtons_, Panel2);
    roomLoan_ = new WidgetLoan(this);
    coverButtonLoan_ = new WidgetLoan(this);

    connect(ComboBoxPantalla, &QComboBox::activated, this, [this] { guarded([this] { ComboBoxPantallaChange(); }); });
    // The list follows the screens as they come and go, and so does the window.
    const auto changed = [this] {
        guarded([this] {
            fillScreenList();
            applyPantalla();
        });
    };
    const auto watchScreen = [this, changed](QScreen *screen) {
        connect(screen, &QScreen::geometryChanged, this, changed);
    };
    for (QScreen *screen : QGuiApplication::screens())
        watchScreen(screen);
    connect(qGuiApp, &QGuiApplication::screenAdded, this, [watchScreen, changed](QScreen *screen) {
        watchScreen(screen);
        changed();
    });
    connect(qGuiApp, &QGuiApplication::screenRemoved, this, changed);
    connect(qGuiApp, &QGuiApplication::primaryScreenChanged, this, changed);
    new ScreenChangeWatch(this, changed);
    fillScreenList();
}

void TForm1::loadPantalla()
{
    const auto text = readSetting(services_.programFolder + QLatin1String(kScreenSettingFile));
    pantalla_ = text ? screenNameOfSetting(*text) : QString();
    fillScreenList();
    applyPantalla();
}

void TForm1::ComboBoxPantallaChange()
{
    pantalla_ = ComboBoxPantalla->currentData().toString();
    // A screen no longer chosen and not connected leaves the list.
    fillScreenList();
    // Applied first: the window follows the choice even where it cannot be saved.
    applyPantalla();
    writeSettingFile(services_.programFolder + QLatin1String(kScreenSettingFile), pantalla_);
}

void TForm1::fillScreenList()
{
    const QList<ScreenListEntry> list = screenList(connectedScreens(), pantalla_);
    ComboBoxPantalla->clear();
    for (const ScreenListEntry &entry : list)
        ComboBoxPantalla->addItem(entry.text, entry.name);
    ComboBoxPantalla->setCurrentIndex(chosenIndex(list, pantalla_));
}

void TForm1::applyPantalla()
{
    const QString console = screen() ? screen()->name() : QString();
    const QString target = stageScreen(connectedScreens(), pantalla_, console);
    if (FormCantantes && target != stageScreen_)
        closeStage();
    QScreen *screen = target.isEmpty() ? nullptr : screenNamed(target);
    if (!screen)
        return;
    if (FormCantantes)
        FormCantantes->showOn(screen);  // the screen's size or place changed
    else
        openStage(screen);
}

QList<QWidget *> TForm1::roomWidgets() const
{
    return {WindowsMediaPlayer1 ? WindowsMediaPlayer1->widget() : nullptr,
            Panel2, PanelPedidos, Panel4, PanelCanta, PanelTono};
}

void TForm1::openStage(QScreen *screen)
{
    auto *stage = new SingersWindow(this);
    FormCantantes = stage;
    stageScreen_ = screen->name();
    // The button first, while the cover still has its size here.
    coverButtonLoan_->lend({Button4}, coverButtons_, Panel2->rect());
    // The singers' window stands for the video area, below the title bar.
    roomLoan_->lend(roomWidgets(), stage, QRect(0, L::kTitleBarHeight, width(), height() - L::kTitleBarHeight));
    PanelConsola->show();
    QWidget *video = WindowsMediaPlayer1 ? WindowsMediaPlayer1->widget() : nullptr;
    PanelConsola->watch(stage, video, WindowsMediaPlayer1 ? WindowsMediaPlayer1->makeMirror(PanelConsola) : nullptr);
    coverButtons_->raise();
    stage->showOn(screen);
    updatePhonesScreen();
}

void TForm1::closeStage()
{
    if (!FormCantantes)
        return;
    PanelConsola->unwatch();
    PanelConsola->hide();
    // The cover first, so the button finds it at the size it has here.
    roomLoan_->giveBack();
    coverButtonLoan_->giveBack();
    stackControls();
    delete std::exchange(FormCantantes, nullptr);
    stageScreen_.clear();
    updatePhonesScreen();
}
