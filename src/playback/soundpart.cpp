#include "playback/soundpart.h"

#include "core/errorreport.h"
#include "core/settingfile.h"
#include "playback/audiofilters.h"
#include "playback/playbackconstants.h"
#include "playback/titlebanner.h"
#include "playback/transport.h"
#include "playback/videoplayer.h"
#include "playback/volumelevel.h"
#include "widgets/controls.h"
#include "widgets/look.h"
#include "widgets/panelpages.h"
#include "widgets/settingswitch.h"

#include <QCheckBox>
#include <QLabel>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTimer>

#include <algorithm>

namespace lirana {

using namespace playback;

SoundPart::SoundPart(const Needs &needs, QObject *parent)
    : QObject(parent), folder_(needs.programFolder), player_(needs.player)
{
    PanelTono = new Panel(needs.room);
    PanelTono->setGeometry(kKeyIndicatorGeometry);
    setAnchors(PanelTono, AnchorTop | AnchorRight);
    dressAsBanner(PanelTono, needs.bannerLook);
    noticeFont_ = PanelTono->font();
    PanelTono->hide();

    TimerTono = new QTimer(this);
    TimerTono->setInterval(kKeyIndicatorMs);
    TimerTono->setSingleShot(true);
    connect(TimerTono, &QTimer::timeout, PanelTono, &QWidget::hide);

    QWidget *row = addRow(needs.page, kEvenLoudnessRowHeight);
    CheckBoxVolumen = new QCheckBox(QString::fromUtf8(kEvenLoudnessCaption), row);
    CheckBoxVolumen->setGeometry(kEvenLoudnessRect);
    setWindowTextColor(CheckBoxVolumen, look::kLabelColor);
    evenLoudness_ = new SettingSwitch(CheckBoxVolumen, folder_ + QLatin1String(kEvenLoudnessSettingFile),
                                      [this](bool on) {
                                          if (player_)
                                              player_->setLoudnessNormalisation(on);
                                          return on;
                                      });

    // On the same row: the page keeps room for the other parts' rows.
    CheckBoxSilencio = new QCheckBox(QString::fromUtf8(kSilenceTrimCaption), row);
    CheckBoxSilencio->setGeometry(kSilenceTrimRect);
    setWindowTextColor(CheckBoxSilencio, look::kLabelColor);
    silenceTrim_ = new SettingSwitch(CheckBoxSilencio, folder_ + QLatin1String(kSilenceTrimSettingFile),
                                     [this](bool on) {
                                         if (player_)
                                             player_->setSilenceTrim(on);
                                         return on;
                                     });

    QWidget *delayRow = addRow(needs.page, kAudioDelayRowHeight);
    SpinBoxRetraso = new QSpinBox(delayRow);
    SpinBoxRetraso->setGeometry(kAudioDelayBoxRect);
    SpinBoxRetraso->setRange(kMinAudioDelayMs, kMaxAudioDelayMs);
    SpinBoxRetraso->setSingleStep(kAudioDelayStepMs);
    SpinBoxRetraso->setSuffix(QString::fromLatin1(kAudioDelaySuffix));
    // Typed digits count once the number is whole (Enter, or leaving the box).
    SpinBoxRetraso->setKeyboardTracking(false);
    LabelRetraso = captionFor(SpinBoxRetraso, kAudioDelayCaption, kAudioDelayLabelRect);
    connect(SpinBoxRetraso, qOverload<int>(&QSpinBox::valueChanged), this, [this](int ms) {
        guarded([this, ms] {
            // Saved first: the choice holds at the next start even if the
            // player refuses it now. A failed save is said once.
            const QString text = QString::number(ms);
            delaySaves_.save([this, &text] { writeSettingFile(folder_ + QLatin1String(kAudioDelaySettingFile), text); });
            setAudioDelay(ms);
        });
    });
}

QList<CommandKey> SoundPart::commands()
{
    // Hidden below the title bar's height like the other unseen commands.
    return {
        {kKeyUpCaption, kKeyUpButtonRect, [this] { keyUp(); }},
        {kKeyDownCaption, kKeyDownButtonRect, [this] { keyDown(); }},
        {kVolumeDownCaption, kVolumeDownButtonRect, [this] { volumeDown(); }},
        {kVolumeUpCaption, kVolumeUpButtonRect, [this] { volumeUp(); }},
        {kMuteCaption, kMuteButtonRect, [this] { toggleMute(); }},
        {kSlowerCaption, kSlowerButtonRect, [this] { slower(); }},
        {kFasterCaption, kFasterButtonRect, [this] { faster(); }},
        {kVoiceCaption, kVoiceButtonRect, [this] { nextVoice(); }},
    };
}

void SoundPart::load()
{
    evenLoudness_->load();
    silenceTrim_->load();
    const auto delay = readShortSetting(folder_ + QLatin1String(kAudioDelaySettingFile), kAudioDelayFileMaxBytes);
    if (const int ms = delay ? audioDelayOfSettingText(*delay) : 0; ms != 0) {
        // Shown without being saved again; the player is told below.
        const QSignalBlocker quiet(SpinBoxRetraso);
        SpinBoxRetraso->setValue(ms);
        try {
            setAudioDelay(ms);
        } catch (...) {
            // Not reported at start: the songs then play without a delay.
        }
    }
    // Mute is never kept: a start is never silent.
    const auto text = readShortSetting(folder_ + QLatin1String(kLevelSettingFile), kLevelFileMaxBytes);
    const int level = text ? volumeOfSettingText(*text) : kFullVolume;
    // Players start at full volume; nothing to tell one then.
    if (level == kFullVolume || !player_)
        return;
    try {
        player_->setVolume(level);
    } catch (...) {
        // Not reported at start: the songs then play at full volume.
    }
}

void SoundPart::moveKey(int semitones)
{
    // No song, no key to move: a change made now would be lost when the
    // next song starts in its own key, so none is made or shown.
    if (!player_ || !player_->hasSong())
        return;
    const int before = player_->keyShift();
    try {
        player_->setKeyShift(clampKeyShift(before + semitones));
    } catch (...) {
        // Not reported: the song stays in the key shown below.
    }
    showNotice(keyShiftCaption(player_->keyShift()), kKeyIndicatorMs);
    if (player_->keyShift() != before)
        emit keyMoved(player_->keyShift());
}

void SoundPart::songLoaded(const Song &song)
{
    if (!player_ || song.key == 0)
        return;
    try {
        player_->setKeyShift(clampKeyShift(song.key));
    } catch (...) {
        // Not reported: the song plays in its own key, as keyShift() says.
    }
}

void SoundPart::moveTempo(int step)
{
    // As the key: it belongs to the song playing, and to no other.
    if (!player_ || !player_->hasSong())
        return;
    try {
        player_->setTempo(clampTempo(player_->tempo() + step));
    } catch (...) {
        // Not reported: the song stays at the tempo shown below.
    }
    showNotice(tempoCaption(player_->tempo()), kKeyIndicatorMs);
}

void SoundPart::nextVoice()
{
    if (!player_ || !player_->hasSong())
        return;
    try {
        player_->setVoice(lirana::nextVoice(player_->voice(), player_->soundTracks()));
    } catch (...) {
        // Not reported: the song keeps the voice shown below.
    }
    showNotice(voiceCaption(player_->voice()), kKeyIndicatorMs);
}

void SoundPart::setAudioDelay(int ms)
{
    if (player_)
        player_->setAudioDelay(ms);
}

void SoundPart::volumeDown()
{
    moveVolume(-kVolumeStep);
}

void SoundPart::volumeUp()
{
    moveVolume(+kVolumeStep);
}

void SoundPart::toggleMute()
{
    if (!player_)
        return;
    try {
        player_->setMuted(!player_->muted());
    } catch (...) {
        // Not reported: the indicator shows what the player has.
    }
    showVolume();
    emit mutedChanged(player_->muted());
}

void SoundPart::moveVolume(int step)
{
    // Unlike the key the volume belongs to no song: set with nothing
    // playing, it holds for the next one.
    if (!player_)
        return;
    VideoPlayer &p = *player_;
    const int before = p.volume();
    const bool wasMuted = p.muted();
    try {
        p.setVolume(clampVolume(before + step));
        // A level chosen is meant to be heard, even at a limit.
        if (p.muted())
            p.setMuted(false);
    } catch (...) {
        // Not reported: the indicator shows what the player has.
    }
    showVolume();
    if (p.muted() != wasMuted)
        emit mutedChanged(p.muted());
    if (p.volume() == before)
        return;
    // The sound has changed all the same; a failed save is said once.
    const QString level = QString::number(p.volume());
    levelSaves_.save([this, &level] { writeSettingFile(folder_ + QLatin1String(kLevelSettingFile), level); });
}

void SoundPart::showVolume()
{
    showNotice(volumeCaption(player_->volume(), player_->muted()), kKeyIndicatorMs);
}

void SoundPart::showNotice(const QString &caption, int ms)
{
    // As large as the screen it is on makes the room's banners.
    const double scale = roomScale(PanelTono);
    PanelTono->setFont(scaledFont(noticeFont_, scale));
    const QFontMetrics metrics(PanelTono->font());
    const int padding = qRound(kKeyIndicatorPadding * scale);
    const int wanted = metrics.horizontalAdvance(caption) + 2 * padding;
    // Never wider than the room it is in: a longer line goes on below, whole.
    const int room = PanelTono->parentWidget() ? PanelTono->parentWidget()->width() : wanted;
    const int width = std::min(std::max(qRound(kKeyIndicatorGeometry.width() * scale), wanted), room);
    const bool wrap = wanted > width;
    int height = qRound(kKeyIndicatorGeometry.height() * scale);
    if (wrap) {
        const QRect text(0, 0, width - 2 * padding, QWIDGETSIZE_MAX);
        height += metrics.boundingRect(text, Qt::TextWordWrap, caption).height() - metrics.height();
    }
    const QRect now = PanelTono->geometry();
    PanelTono->setGeometry(now.right() + 1 - width, now.y(), width, height);
    PanelTono->setCaptionWrap(wrap);
    PanelTono->setCaption(caption);
    PanelTono->show();
    // Each press shows it for the full time again.
    TimerTono->start(ms);
}

} // namespace lirana
