// The songs' volume: "," and "." move it in steps of 5 %, "m" mutes and
// unmutes; the level shows for a moment where the key shows, and is kept in
// its own setting file for the next start. Unlike the key it belongs to no
// song: set with nothing playing, it holds for the next one.

#include "app/tform1.h"

#include "app/controls.h"
#include "app/errors.h"
#include "app/speedbutton.h"
#include "playback/playbackconstants.h"
#include "playback/volumelevel.h"
#include "settings/settingfile.h"

using namespace lirana;
using namespace lirana::playback;

void TForm1::buildNivel()
{
    // Hidden below the title bar's height like the key's buttons.
    SpeedButtonVolMenos = new SpeedButton(QString::fromLatin1(kVolumeDownCaption), Panel1);
    SpeedButtonVolMas = new SpeedButton(QString::fromLatin1(kVolumeUpCaption), Panel1);
    SpeedButtonSilencio = new SpeedButton(QString::fromLatin1(kMuteCaption), Panel1);
    SpeedButtonVolMenos->setGeometry(kVolumeDownButtonRect);
    SpeedButtonVolMas->setGeometry(kVolumeUpButtonRect);
    SpeedButtonSilencio->setGeometry(kMuteButtonRect);
    SpeedButtonVolMenos->OnClick = [this] { SpeedButtonVolMenosClick(); };
    SpeedButtonVolMas->OnClick = [this] { SpeedButtonVolMasClick(); };
    SpeedButtonSilencio->OnClick = [this] { SpeedButtonSilencioClick(); };
}

void TForm1::loadNivel()
{
    // Mute is never kept: a start is never silent.
    const auto text = readShortSetting(services_.programFolder + QLatin1String(kVolumeSettingFile),
                                       kVolumeFileMaxBytes);
    const int level = text ? volumeOfSettingText(*text) : kFullVolume;
    // Players start at full volume; nothing to tell one then.
    if (level == kFullVolume || !WindowsMediaPlayer1)
        return;
    try {
        WindowsMediaPlayer1->setVolume(level);
    } catch (...) {
        // Not reported at start: the songs then play at full volume.
    }
}

void TForm1::SpeedButtonVolMenosClick()
{
    moveVolume(-kVolumeStep);
}

void TForm1::SpeedButtonVolMasClick()
{
    moveVolume(+kVolumeStep);
}

void TForm1::SpeedButtonSilencioClick()
{
    if (!WindowsMediaPlayer1)
        return;
    VideoPlayer &p = *WindowsMediaPlayer1;
    try {
        p.setMuted(!p.muted());
    } catch (...) {
        // Not reported: the indicator shows what the player has.
    }
    showVolume();
}

void TForm1::moveVolume(int step)
{
    if (!WindowsMediaPlayer1)
        return;
    VideoPlayer &p = *WindowsMediaPlayer1;
    const int before = p.volume();
    try {
        p.setVolume(clampVolume(before + step));
        // A level chosen is meant to be heard, even at a limit.
        if (p.muted())
            p.setMuted(false);
    } catch (...) {
        // Not reported: the indicator shows what the player has.
    }
    showVolume();
    if (p.volume() != before)
        saveNivel(p.volume());
}

void TForm1::showVolume()
{
    showIndicator(volumeCaption(WindowsMediaPlayer1->volume(), WindowsMediaPlayer1->muted()));
}

void TForm1::saveNivel(int percent)
{
    try {
        writeSettingFile(services_.programFolder + QLatin1String(kVolumeSettingFile),
                         QString::number(percent));
        nivelSaveFailed_ = false;
    } catch (const Error &) {
        // The sound has changed all the same; said once, not at every press.
        if (nivelSaveFailed_)
            return;
        nivelSaveFailed_ = true;
        throw;
    }
}
