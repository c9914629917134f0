#include "screens/stagepart.h"

#include "core/errorreport.h"
#include "core/settingfile.h"
#include "playback/videoplayer.h"
#include "screens/consolepicture.h"
#include "screens/screenchoice.h"
#include "screens/screensconstants.h"
#include "screens/singerswindow.h"
#include "screens/widgetloan.h"
#include "widgets/controls.h"
#include "widgets/look.h"
#include "widgets/panelpages.h"

#include <QComboBox>
#include <QEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>

#include <functional>
#include <utility>

namespace lirana {

using namespace screens;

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

StagePart::StagePart(const Needs &needs, QObject *parent)
    : QObject(parent), folder_(needs.programFolder), console_(needs.console), player_(needs.player),
      cover_(needs.cover), coverButton_(needs.coverButton), room_(needs.room)
{
    QWidget *row = addRow(needs.page, kScreenRowHeight);
    ComboBoxPantalla = new QComboBox(row);
    ComboBoxPantalla->setGeometry(kScreenListRect);
    // Like the panel's buttons: clicking never takes the keyboard focus.
    ComboBoxPantalla->setFocusPolicy(Qt::NoFocus);
    LabelPantalla = captionFor(ComboBoxPantalla, kScreenLabel, kScreenLabelRect);

    // In the video's place while the video is on the singers' screen.
    PanelConsola = new ConsolePicture(console_);
    PanelConsola->setGeometry(needs.videoArea);
    setAnchors(PanelConsola, kAllEdges);
    PanelConsola->hide();
    // The cover's own button is the host's: over the picture, while the cover shows.
    coverButtons_ = new QWidget(PanelConsola);
    coverButtons_->setGeometry(PanelConsola->rect());
    setAnchors(coverButtons_, kAllEdges);
    followVisibility(coverButtons_, cover_);
    roomLoan_ = new WidgetLoan(this);
    coverButtonLoan_ = new WidgetLoan(this);

    connect(ComboBoxPantalla, &QComboBox::activated, this, [this] { guarded([this] { ComboBoxPantallaChange(); }); });
    // The list follows the screens as they come and go, and so does the window.
    const auto changed = [this] {
        guarded([this] {
            fillScreenList();
            apply();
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
    new ScreenChangeWatch(console_, changed);
    fillScreenList();
}

StagePart::~StagePart()
{
    // The room's widgets come home first, and go as they always went.
    close();
}

void StagePart::load()
{
    const auto text = readSettingIfThere(folder_ + QLatin1String(kScreenSettingFile));
    pantalla_ = text ? screenNameOfSetting(*text) : QString();
    fillScreenList();
    apply();
}

void StagePart::ComboBoxPantallaChange()
{
    pantalla_ = ComboBoxPantalla->currentData().toString();
    // A screen no longer chosen and not connected leaves the list.
    fillScreenList();
    // Applied first: the window follows the choice even where it cannot be saved.
    apply();
    writeSettingFile(folder_ + QLatin1String(kScreenSettingFile), pantalla_);
}

void StagePart::fillScreenList()
{
    const QList<ScreenListEntry> list = screenList(connectedScreens(), pantalla_);
    ComboBoxPantalla->clear();
    for (const ScreenListEntry &entry : list)
        ComboBoxPantalla->addItem(entry.text, entry.name);
    ComboBoxPantalla->setCurrentIndex(chosenIndex(list, pantalla_));
}

void StagePart::apply()
{
    const QString console = console_->screen() ? console_->screen()->name() : QString();
    const QString target = stageScreen(connectedScreens(), pantalla_, console);
    if (FormCantantes && target != stageScreen_)
        close();
    QScreen *screen = target.isEmpty() ? nullptr : screenNamed(target);
    if (!screen)
        return;
    if (FormCantantes)
        FormCantantes->showOn(screen);  // the screen's size or place changed
    else
        open(screen);
}

void StagePart::open(QScreen *screen)
{
    auto *stage = new SingersWindow(console_);
    FormCantantes = stage;
    stageScreen_ = screen->name();
    // The button first, while the cover still has its size here.
    coverButtonLoan_->lend({coverButton_}, coverButtons_, cover_->rect());
    // The singers' window stands for the video area.
    const QRect area = PanelConsola->geometry();
    roomLoan_->lend(room_, stage, area);
    PanelConsola->show();
    QWidget *video = player_ ? player_->widget() : nullptr;
    PanelConsola->watch(stage, video, player_ ? player_->makeMirror(PanelConsola) : nullptr);
    coverButtons_->raise();
    stage->showOn(screen);
    emit changed();
}

void StagePart::close()
{
    if (!FormCantantes)
        return;
    PanelConsola->unwatch();
    PanelConsola->hide();
    // The cover first, so the button finds it at the size it has here.
    roomLoan_->giveBack();
    coverButtonLoan_->giveBack();
    emit returned();
    delete std::exchange(FormCantantes, nullptr);
    stageScreen_.clear();
    emit changed();
}

} // namespace lirana
