// Even loudness: a check box on the control panel, kept in its own setting
// file and applied to every song.

#include "app/tform1.h"

#include "app/controls.h"
#include "app/errorreport.h"
#include "settings/settingfile.h"
#include "settings/settingsconstants.h"

#include <QCheckBox>

namespace S = lirana::settings;

void TForm1::buildVolumen()
{
    // A row of its own below the playlist; the panel grows to hold it.
    Panel5->resize(Panel5->width(), Panel5->height() + S::kVolumeRowHeight);
    CheckBoxVolumen = new QCheckBox(QString::fromUtf8(S::kVolumeCaption), Panel5);
    CheckBoxVolumen->setGeometry(S::kVolumeLeft, Panel5->height() - S::kVolumeRowHeight - 2,
                                 S::kVolumeWidth, S::kVolumeHeight);
    lirana::setWindowTextColor(CheckBoxVolumen, S::kLabelColor);
    // Like the panel's buttons: clicking never takes the keyboard focus.
    CheckBoxVolumen->setFocusPolicy(Qt::NoFocus);
    connect(CheckBoxVolumen, &QCheckBox::clicked, this,
            [this] { lirana::guarded([this] { CheckBoxVolumenClick(); }); });
}

void TForm1::loadVolumen()
{
    const bool on = lirana::readSwitchSetting(services_.programFolder
                                              + QLatin1String(S::kVolumeSettingFile));
    CheckBoxVolumen->setChecked(on);
    if (!on || !WindowsMediaPlayer1)
        return;
    try {
        WindowsMediaPlayer1->setLoudnessNormalisation(true);
    } catch (...) {
        // Not reported at start: songs then play as they were mastered.
    }
}

void TForm1::CheckBoxVolumenClick()
{
    const bool on = CheckBoxVolumen->isChecked();
    // Saved first, so that the choice holds at the next start whatever the player says.
    lirana::writeSwitchSetting(services_.programFolder + QLatin1String(S::kVolumeSettingFile), on);
    if (WindowsMediaPlayer1)
        WindowsMediaPlayer1->setLoudnessNormalisation(on);
}
