// The window's own commands: drag, minimise, maximise, close, focus sink.

#include "app/tform1.h"

#include "app/errorreport.h"
#include "app/layout.h"
#include "app/speedbutton.h"

#include <QMouseEvent>
#include <QWindow>

namespace L = lirana::layout;

void TForm1::mousePressEvent(QMouseEvent *)
{
    lirana::guarded([this] { FormMouseDown(); });
}

void TForm1::FormMouseDown()
{
    // The window system moves the window with the pointer, as for a caption drag.
    if (QWindow *w = windowHandle())
        w->startSystemMove();
}

void TForm1::SpeedButton8Click()
{
    setWindowState(windowState() | Qt::WindowMinimized);
}

void TForm1::SpeedButton12Click()
{
    setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowMaximized);
}

void TForm1::SpeedButton4Click()
{
    if (WindowsMediaPlayer1)
        WindowsMediaPlayer1->stop();
    if (services_.dialogs->question(this, QString::fromUtf8(L::kExitQuestion),
                                    QString::fromUtf8(L::kExitCaption)))
        close();
}

void TForm1::SpeedButton3Click()
{
    SpeedButton4->click();
}

void TForm1::Button1Click()
{
    SpeedButton1->click();
}
