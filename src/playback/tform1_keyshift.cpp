// Key change: "+" and "-" move the playing song's key by a semitone, and the
// key in force shows for a moment at the top right of the video.

#include "app/tform1.h"

#include "app/controls.h"
#include "app/errorreport.h"
#include "app/layout.h"
#include "app/speedbutton.h"
#include "playback/audiofilters.h"
#include "playback/playbackconstants.h"
#include "playback/titlebanner.h"

#include <QTimer>
#include <algorithm>

using namespace lirana;
using namespace lirana::playback;
namespace L = lirana::layout;

void TForm1::buildKeyShift()
{
    // Hidden below the title bar's height like the other unseen commands;
    // the key map reaches them through their characters, with its rules.
    SpeedButtonTonoMas = new SpeedButton(QString::fromLatin1(kKeyUpCaption), Panel1);
    SpeedButtonTonoMenos = new SpeedButton(QString::fromLatin1(kKeyDownCaption), Panel1);
    SpeedButtonTonoMas->setGeometry(kKeyUpButtonRect);
    SpeedButtonTonoMenos->setGeometry(kKeyDownButtonRect);
    SpeedButtonTonoMas->OnClick = [this] { SpeedButtonTonoMasClick(); };
    SpeedButtonTonoMenos->OnClick = [this] { SpeedButtonTonoMenosClick(); };

    PanelTono = new Panel(this);
    PanelTono->setGeometry(kKeyIndicatorGeometry);
    setAnchors(PanelTono, AnchorTop | AnchorRight);
    // The title banner's look: white Tahoma on its dark blue.
    PanelTono->setPalette(Panel4->palette());
    PanelTono->setFont(Panel4->font());
    PanelTono->setColor(L::kBannerColor);
    PanelTono->hide();

    TimerTono = new QTimer(this);
    TimerTono->setInterval(kKeyIndicatorMs);
    TimerTono->setSingleShot(true);
    connect(TimerTono, &QTimer::timeout, this, [this] { guarded([this] { TimerTonoTimer(); }); });
}

void TForm1::SpeedButtonTonoMasClick()
{
    moveKey(+1);
}

void TForm1::SpeedButtonTonoMenosClick()
{
    moveKey(-1);
}

void TForm1::moveKey(int semitones)
{
    // No song, no key to move: a change made now would be lost when the
    // next song starts in its own key, so none is made or shown.
    if (!WindowsMediaPlayer1 || !WindowsMediaPlayer1->hasSong())
        return;
    VideoPlayer &p = *WindowsMediaPlayer1;
    try {
        p.setKeyShift(clampKeyShift(p.keyShift() + semitones));
    } catch (...) {
        // Not reported: the song stays in the key shown below.
    }
    showIndicator(keyShiftCaption(p.keyShift()));
}

void TForm1::showIndicator(const QString &caption)
{
    const int wanted = PanelTono->fontMetrics().horizontalAdvance(caption) + 2 * kKeyIndicatorPadding;
    const int width = std::max(kKeyIndicatorGeometry.width(), wanted);
    const QRect now = PanelTono->geometry();
    PanelTono->setGeometry(now.right() + 1 - width, now.y(), width, now.height());
    PanelTono->setCaption(caption);
    PanelTono->show();
    // Each press shows it for the full time again.
    TimerTono->start();
}

void TForm1::TimerTonoTimer()
{
    PanelTono->hide();
}
