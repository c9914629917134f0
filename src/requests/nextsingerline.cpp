/*
 * Shows a line at the bottom of the room with the next singer and song, early in the song playing
 * and again near its end. The timer, the transport's signals, the switch and setActive all lead to
 * update(), which decides afresh whether the line is due and then shows, changes or hides the
 * panel. The timer runs only while the line is active and its switch is on.
 */
#include "requests/nextsingerline.h"

#include "core/errorreport.h"
#include "playback/transport.h"
#include "playback/videoplayer.h"
#include "requests/queuewaits.h"
#include "requests/requestsconstants.h"
#include "requests/songqueue.h"
#include "widgets/controls.h"
#include "widgets/look.h"
#include "widgets/settingswitch.h"

#include <QCheckBox>
#include <QTimer>

namespace lirana::requests {

bool nextLineDue(double position, double duration, double bannerEnd)
{
    if (position < 0)
        return false;
    // Tested before the start window, so the end of a short song counts too. An unknown duration
    // is negative and leaves only the start window to decide.
    if (duration > 0 && duration - position <= kNextLineEndSeconds)
        return true;
    return position >= bannerEnd && position < bannerEnd + kNextLineStartSeconds;
}

QString nextLineText(const QString &singer, const QString &song)
{
    // Both texts go in with one arg call, so a "%2" inside a singer's name is not taken for the
    // song's place.
    return QString::fromUtf8(kNextLineText).arg(singer, song);
}

NextSingerLine::NextSingerLine(const Needs &needs, QObject *parent)
    : QObject(parent), transport_(needs.transport), queue_(needs.queue), waits_(needs.waits),
      singerBanner_(needs.singerBanner)
{
    CheckBoxSiguiente = new QCheckBox(QString::fromUtf8(kNextSwitchCaption), needs.switchRow);
    CheckBoxSiguiente->setGeometry(kNextSwitchRect);
    setWindowTextColor(CheckBoxSiguiente, look::kLabelColor);
    CheckBoxSiguiente->hide();
    // The callback ends in update(), which uses the panel and the timer made further down, so it
    // must not run before the constructor has finished.
    switch_ = new SettingSwitch(
        CheckBoxSiguiente, needs.programFolder + QLatin1String(kNextSwitchSettingFile),
        [this](bool on) {
            // Applied at once, like the other switches.
            CheckBoxSiguiente->setChecked(on);
            update();
            return on;
        },
        true);

    QWidget *room = needs.room;
    PanelSiguiente = new Panel(room);
    PanelSiguiente->setGeometry(0, room->height() - kSingerBannerHeight, room->width(), kSingerBannerHeight);
    setAnchors(PanelSiguiente, AnchorLeft | AnchorRight | AnchorBottom);
    dressAsBanner(PanelSiguiente, needs.bannerLook);
    // The unscaled font is kept because update() scales from it each time; scaling the panel's own
    // font would add up.
    font_ = PanelSiguiente->font();
    PanelSiguiente->setCaptionAlignment(Qt::AlignCenter);
    PanelSiguiente->hide();

    timer_ = new QTimer(this);
    timer_->setInterval(kNextLineCheckMs);
    connect(timer_, &QTimer::timeout, this, [this] { guarded([this] { update(); }); });
    const auto now = [this] { guarded([this] { update(); }); };
    connect(transport_, &Transport::songStarted, this, now);
    connect(transport_, &Transport::songEnded, this, now);
    connect(transport_, &Transport::stopped, this, now);
}

void NextSingerLine::load()
{
    switch_->load();
}

void NextSingerLine::setActive(bool on)
{
    active_ = on;
    CheckBoxSiguiente->setVisible(on);
    update();
}

void NextSingerLine::update()
{
    const bool wanted = active_ && CheckBoxSiguiente->isChecked();
    // Touched only on a change: starting a running timer again would restart its interval at each
    // update.
    if (wanted != timer_->isActive())
        wanted ? timer_->start() : timer_->stop();
    const Song song = wanted ? transport_->current() : Song();
    // With no song playing there is no next entry, and the panel is hidden below. Without waits_,
    // an empty HeldTest is passed.
    const std::optional<QueueEntry> next =
        song.path.isEmpty() ? std::nullopt : nextToSing(queue_->entries(), waits_ ? waits_->held() : HeldTest());
    bool due = false;
    if (next && transport_->hasPlayer() && !singerBanner_->isVisible()) {
        const VideoPlayer &player = transport_->player();
        // A requested song's start window opens only after the singer banner's time, turned from
        // milliseconds to seconds; for other songs it opens at 0.
        const double bannerEnd = song.request != 0 ? kSingerBannerMs / 1000.0 : 0.0;
        due = nextLineDue(player.position(), player.duration(), bannerEnd);
    }
    if (!due) {
        PanelSiguiente->hide();
        return;
    }
    const QString text = nextLineText(next->singer, songTitle(next->entry));
    // Nothing is laid out again while text and window are the same. A panel moved to another
    // window fails the last test and is scaled anew.
    if (PanelSiguiente->isVisible() && PanelSiguiente->caption() == text && scaledFor_ == PanelSiguiente->window())
        return;
    scaledFor_ = PanelSiguiente->window();
    // As large as the window it is in makes the room's banners.
    const double scale = roomScale(PanelSiguiente);
    const int height = qRound(kSingerBannerHeight * scale);
    PanelSiguiente->setFont(scaledFont(font_, scale));
    // Placed from the parent's present height, so the scaled panel still ends at its bottom edge.
    if (const QWidget *room = PanelSiguiente->parentWidget())
        PanelSiguiente->setGeometry(0, room->height() - height, room->width(), height);
    PanelSiguiente->setCaption(text);
    PanelSiguiente->show();
}

} // namespace lirana::requests
