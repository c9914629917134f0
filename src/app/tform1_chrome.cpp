// The window's own commands: key map, drag, minimise, maximise, close, focus sink.

#include "app/tform1.h"

#include "widgets/controls.h"
#include "core/errorreport.h"
#include "widgets/focussink.h"
#include "app/keymap.h"
#include "app/layout.h"
#include "widgets/speedbutton.h"
#include "widgets/windowdrag.h"
#include "playback/transport.h"
#include "screens/consolepicture.h"
#include "screens/stagepart.h"

#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QScreen>
#include <QTimer>

namespace L = lirana::layout;

namespace {

// Takes mouse presses so that they reach no parent: the title label is not
// a drag handle.
class PressStop : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *, QEvent *e) override
    {
        return e->type() == QEvent::MouseButtonPress || e->type() == QEvent::MouseButtonDblClick;
    }
};

} // namespace

void TForm1::wireChrome()
{
    new lirana::KeyMap(this, Panel1);
    new lirana::FocusKeeper(this);
    Label1->installEventFilter(new PressStop(Label1));
}

void TForm1::mousePressEvent(QMouseEvent *event)
{
    // Presses that a control let through (the cover, the video, the version
    // box) arrive here too; only the bare window background is a handle.
    if (childAt(event->position().toPoint()))
        return;
    lirana::guarded([this] { FormMouseDown(); });
}

void TForm1::buildPlayerMenu()
{
    if (!WindowsMediaPlayer1)
        return;
    QWidget *video = WindowsMediaPlayer1->widget();
    auto *menu = new QMenu(video);
    const std::pair<const char *, std::function<void()>> items[] = {
        {L::kPlayerMenuPlay, [this] { player().play(); }},
        {L::kPlayerMenuPause, [this] { player().pause(); }},
        {L::kPlayerMenuStop, [this] { transport->stop(); }},
    };
    for (const auto &[text, operation] : items)
        menu->addAction(QString::fromUtf8(text), this, [op = operation] { lirana::guarded(op); });
    // Asked for by the window, so it works whatever widget the player is.
    // While the video is on the singers' screen the menu is the console
    // picture's, never the room's.
    for (QWidget *surface : {video, static_cast<QWidget *>(stage->PanelConsola)}) {
        if (!surface)
            continue;
        surface->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(surface, &QWidget::customContextMenuRequested, menu, [this, menu, surface](const QPoint &at) {
            if (surface->window() == this)
                menu->popup(surface->mapToGlobal(at));
        });
    }
}

void TForm1::FormMouseDown()
{
    lirana::dragWindow(this);
}

void TForm1::SpeedButton8Click()
{
    setWindowState(windowState() | Qt::WindowMinimized);
}

void TForm1::SpeedButton12Click()
{
    if (isMaximized())
        return;
    const QRect before = geometry();
    setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowMaximized);
    // With no window manager to honour the request the window would stay as
    // it is; fill the work area ourselves then.
    QTimer::singleShot(L::kMaximiseGraceMs, this, [this, before] {
        if (isMaximized() && geometry() == before && screen())
            setGeometry(screen()->availableGeometry());
    });
}

void TForm1::SpeedButton4Click()
{
    if (transport->hasPlayer())
        transport->stop();
    const QPointer<QWidget> focused = QApplication::focusWidget();
    if (services_.dialogs->question(this, QString::fromUtf8(L::kExitQuestion),
                                    QString::fromUtf8(L::kExitCaption))) {
        close();
        return;
    }
    if (focused)
        focused->setFocus();
}

void TForm1::SpeedButton3Click()
{
    SpeedButton4->click();
}

void TForm1::Button1Click()
{
    SpeedButton1->click();
}
