/*
 * Plays the files of one folder while no song is loaded, and moves their volume in and out with a
 * timer-driven fade. The transport's signals set the direction through rise() and fall();
 * fadeStep() then moves fade_ and pauses the player once the music is gone. applyFolder() drops
 * and makes the player and the deck together, so a null player_ is the sign for the other methods
 * that there is no music. One file follows another through the player's finished signal, with
 * failures_ keeping a folder of unplayable files from going round without end.
 */
#include "playback/backgroundmusic.h"

#include "core/errorreport.h"
#include "core/fsname.h"
#include "core/settingfile.h"
#include "playback/musicconstants.h"
#include "playback/musicdeck.h"
#include "playback/transport.h"
#include "playback/videoplayer.h"
#include "playback/volumelevel.h"
#include "widgets/controls.h"
#include "widgets/dialogs.h"
#include "widgets/panelpages.h"

#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>

#include <algorithm>

namespace lirana {

using namespace music;

namespace {

QPushButton *pageButton(QWidget *row, const char *caption, const char *tip, const QRect &rect)
{
    auto *button = new QPushButton(QString::fromUtf8(caption), row);
    button->setGeometry(rect);
    button->setToolTip(QString::fromUtf8(tip));
    // As the panel's own buttons: clicking never takes the keyboard.
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

// What the room reads: a tag as it is, a file's name without its extension;
// either with bytes and direction marks that would mislead shown as "�".
QString shownTitle(const QString &title, const QString &file)
{
    // For "/m/Uno.mp3" with the title "Uno.mp3" the two names match, so the last extension goes
    // and "Uno" is shown. A name without a dot leaves the text empty, and the whole name is used
    // instead.
    const QString name = file.section(QLatin1Char('/'), -1);
    const QString text = title == name ? name.section(QLatin1Char('.'), 0, -2) : title;
    return displayFileName(text.isEmpty() ? name : text);
}

} // namespace

BackgroundMusic::BackgroundMusic(const Needs &needs, QObject *parent)
    : QObject(parent), programFolder_(needs.programFolder), dialogs_(needs.dialogs), room_(needs.room),
      transport_(needs.transport), makePlayer_(needs.makePlayer), level_(kDefaultLevel)
{
    if (!makePlayer_)
        makePlayer_ = [] { return std::make_unique<MusicPlayer>(MusicPlayer::Output::ofThisProcess()); };

    QWidget *folderRow = addRow(needs.page, kFolderRowHeight);
    EditFondo = new QLineEdit(folderRow);
    EditFondo->setGeometry(kFolderEditRect);
    EditFondo->setReadOnly(true);
    EditFondo->setFrame(false);
    captionFor(EditFondo, kFolderCaption, kFolderCaptionRect);
    ButtonFondo = pageButton(folderRow, kChooseCaption, kChooseTip, kChooseButtonRect);
    ButtonSinFondo = pageButton(folderRow, kNoneCaption, kNoneTip, kNoneButtonRect);
    connect(ButtonFondo, &QPushButton::clicked, this, [this] { guarded([this] { chooseFolder(); }); });
    connect(ButtonSinFondo, &QPushButton::clicked, this, [this] { guarded([this] { clearFolder(); }); });

    QWidget *levelRow = addRow(needs.page, kLevelRowHeight);
    SpinFondo = new QSpinBox(levelRow);
    SpinFondo->setGeometry(kLevelBoxRect);
    SpinFondo->setRange(0, 100);
    SpinFondo->setSingleStep(5);
    SpinFondo->setSuffix(QString::fromUtf8(kLevelSuffix));
    SpinFondo->setValue(level_);
    captionFor(SpinFondo, kLevelCaption, kLevelCaptionRect);
    connect(SpinFondo, &QSpinBox::valueChanged, this, [this](int percent) { guarded([this, percent] { setLevel(percent); }); });

    PanelMusica = new Panel(needs.room);
    PanelMusica->setGeometry(kTitleGeometry);
    setAnchors(PanelMusica, AnchorLeft | AnchorBottom);
    dressAsBanner(PanelMusica, needs.bannerLook);
    // The unscaled font is kept because showTitle() scales from it each time; scaling the panel's
    // own font would add up from title to title.
    titleFont_ = PanelMusica->font();
    PanelMusica->hide();

    fadeTimer_ = new QTimer(this);
    fadeTimer_->setInterval(kFadeStepMs);
    fadeTimer_->setTimerType(Qt::PreciseTimer);
    connect(fadeTimer_, &QTimer::timeout, this, [this] { guarded([this] { fadeStep(); }); });

    if (transport_) {
        connect(transport_, &Transport::songStarted, this, [this] { guarded([this] { fall(); }); });
        connect(transport_, &Transport::songEnded, this, [this] { guarded([this] { rise(); }); });
        connect(transport_, &Transport::stopped, this, [this] { guarded([this] { rise(); }); });
    }
}

// Defined here, where MusicDeck is a complete type; the header just declares it, and unique_ptr
// needs the full type to delete it.
BackgroundMusic::~BackgroundMusic() = default;

QList<CommandKey> BackgroundMusic::commands()
{
    return {{kNextCaption, kNextButtonRect, [this] { next(); }}};
}

void BackgroundMusic::load()
{
    const auto text = readShortSetting(programFolder_ + QLatin1String(kLevelSettingFile), kLevelFileMaxBytes);
    level_ = text ? volumeOfSettingText(*text, kDefaultLevel) : kDefaultLevel;
    {
        // level_ is already set, so the box is filled quietly instead of sending its value back
        // through setLevel().
        const QSignalBlocker quiet(SpinFondo);
        SpinFondo->setValue(level_);
    }
    QString folder;
    try {
        if (const auto saved = readSettingIfThere(programFolder_ + QLatin1String(kFolderSettingFile)))
            folder = isBlank(*saved) ? QString() : *saved;
    } catch (...) {
        // Not reported at start: an unreadable setting means no music.
    }
    applyFolder(folder);
}

void BackgroundMusic::chooseFolder()
{
    const QString start = folder_.isEmpty() ? programFolder_ : absoluteFrom(folder_, programFolder_);
    const auto chosen = dialogs_ ? dialogs_->chooseFolder(room_, start) : std::nullopt;
    if (!chosen)
        return;
    // An empty answer has left above with the music untouched. The choice is put in force before
    // it is saved, so the music does not wait on the file.
    applyFolder(*chosen);
    saveFolder(*chosen);
}

void BackgroundMusic::clearFolder()
{
    applyFolder(QString());
    saveFolder(QString());
}

void BackgroundMusic::saveFolder(const QString &folder)
{
    // The music has changed all the same; a failed save is said once.
    folderSaves_.save([this, &folder] { writeSettingFile(programFolder_ + QLatin1String(kFolderSettingFile), folder); });
}

void BackgroundMusic::setLevel(int percent)
{
    const int level = clampVolume(percent);
    if (SpinFondo->value() != level) {
        // Unblocked, valueChanged would enter setLevel() again from within itself.
        const QSignalBlocker quiet(SpinFondo);
        SpinFondo->setValue(level);
    }
    if (level == level_)
        return;
    level_ = level;
    applyVolume();
    const QString text = QString::number(level_);
    levelSaves_.save([this, &text] { writeSettingFile(programFolder_ + QLatin1String(kLevelSettingFile), text); });
}

void BackgroundMusic::setMuted(bool muted)
{
    // Kept even without a player, since applyFolder() hands it to the next one it makes.
    muted_ = muted;
    if (player_)
        player_->setMuted(muted_);
}

void BackgroundMusic::applyFolder(const QString &folder)
{
    folder_ = folder;
    EditFondo->setText(folder_);
    EditFondo->setToolTip(folder_);
    // Whatever played goes with the folder it came from.
    fadeTimer_->stop();
    // The player goes before the deck, because its finished signal leads to fileFinished(), which
    // reads deck_.
    player_.reset();
    deck_.reset();
    file_.clear();
    title_.clear();
    fade_ = 0;
    rising_ = false;
    failures_ = 0;
    PanelMusica->hide();
    if (folder_.isEmpty())
        return;
    const QString where = absoluteFrom(folder_, programFolder_);
    // The path is captured by value, so the deck's listing does not hang on folder_ or on this
    // call's locals.
    deck_ = std::make_unique<MusicDeck>([where] { return listMusicFiles(where); });
    player_ = makePlayer_();
    connect(player_.get(), &MusicPlayer::finished, this, [this](bool played) { fileFinished(played); });
    connect(player_.get(), &MusicPlayer::titleKnown, this, [this](const QString &title) {
        title_ = shownTitle(title, file_);
        showTitle();
    });
    player_->setMuted(muted_);
    applyVolume();
    // With fade_ at 0 and rising_ false the first file is loaded paused and silent. If no song is
    // loaded, rise() then sets it going; otherwise it waits for the song to end.
    playNextFile();
    if (!songPlays())
        rise();
}

bool BackgroundMusic::songPlays() const
{
    // The songs' player's own word, never a copy of it.
    return transport_ && transport_->hasPlayer() && transport_->player().hasSong();
}

void BackgroundMusic::playNextFile()
{
    // file_ is set before the load, as the titleKnown handler compares the title with it. The old
    // title is cleared so that it never stands beside the new file.
    file_ = deck_->next();
    title_.clear();
    showTitle();
    if (file_.isEmpty())
        return;
    // Paused while it is under a song, or has faded out under one.
    player_->load(file_, !rising_ && fade_ <= 0);
}

void BackgroundMusic::fileFinished(bool playedToEnd)
{
    if (!player_)
        return;
    // With a round of 3 files, the third failure in a row gives up, while one file played to its
    // end sets the count back to 0. The floor of 1 matters for a round size of 0: without it, a
    // count of 0 would already end the music after a good file.
    failures_ = playedToEnd ? 0 : failures_ + 1;
    // A file that cannot be played is passed over without a word; after a
    // whole round of such files in a row the music gives up until it is
    // wanted again (the next pause between songs, "n").
    if (failures_ >= std::max(1, deck_->roundSize())) {
        // An empty file_ also tells rise() to load a file afresh rather than unpause the one that
        // failed.
        file_.clear();
        showTitle();
        return;
    }
    playNextFile();
}

void BackgroundMusic::next()
{
    if (!player_)
        return;
    // A wish for the next file gives the folder a whole new round of tries.
    failures_ = 0;
    playNextFile();
}

void BackgroundMusic::rise()
{
    if (!player_)
        return;
    // Set before playNextFile() and showTitle(), which both read it: a file loaded with it still
    // false could start paused.
    rising_ = true;
    if (file_.isEmpty()) {
        failures_ = 0;
        playNextFile();
    } else {
        player_->setPaused(false);
    }
    // The clock starts anew so that the first step does not count the time since the last fade.
    // fade_ itself is not reset: music caught at 0.3 on its way out rises again from 0.3.
    fadeClock_.start();
    fadeTimer_->start();
    showTitle();
}

void BackgroundMusic::fall()
{
    if (!player_)
        return;
    // The name disappears at once, but the player sounds on until fadeStep() brings fade_ to 0.
    rising_ = false;
    showTitle();
    fadeClock_.start();
    fadeTimer_->start();
}

void BackgroundMusic::fadeStep()
{
    // The step is the share of kFadeMs that really passed, so late ticks make larger steps and the
    // fade keeps its length: a tick after a tenth of kFadeMs moves fade_ by 0.1. Without the cast,
    // integer division would give 0.
    const double step = double(fadeClock_.restart()) / kFadeMs;
    fade_ = std::clamp(fade_ + (rising_ ? step : -step), 0.0, 1.0);
    applyVolume();
    if (rising_ ? fade_ < 1 : fade_ > 0)
        return;
    fadeTimer_->stop();
    // Gone under the song: it waits there to go on from where it was.
    if (!rising_ && player_)
        player_->setPaused(true);
}

void BackgroundMusic::applyVolume()
{
    // The level is the ceiling and the fade a factor on it: level 40 at fade 0.5 gives 20. A level
    // changed during a fade therefore takes effect without disturbing it.
    if (player_)
        player_->setVolume(level_ * fade_);
}

void BackgroundMusic::showTitle()
{
    const bool shown = rising_ && !file_.isEmpty() && !title_.isEmpty();
    if (!shown) {
        PanelMusica->hide();
        return;
    }
    // As large as the screen it is on makes the room's banners.
    const double scale = roomScale(PanelMusica);
    PanelMusica->setFont(scaledFont(titleFont_, scale));
    const QString caption = QString::fromUtf8(kTitleText).arg(title_);
    const int padding = qRound(kTitlePadding * scale);
    const int wanted = QFontMetrics(PanelMusica->font()).horizontalAdvance(caption) + 2 * padding;
    const int room = PanelMusica->parentWidget() ? PanelMusica->parentWidget()->width() : wanted;
    // At least the scaled standard width, wider for a long title, but never beyond the parent: a
    // standard of 300 and a wanted 400 in a room of 350 give 350.
    const int width = std::min(std::max(qRound(kTitleGeometry.width() * scale), wanted), room);
    const QRect now = PanelMusica->geometry();
    const int height = qRound(kTitleGeometry.height() * scale);
    // The lower edge stays put while the height changes. QRect's bottom() is y + height - 1, so a
    // panel at y 100 with height 40 has bottom 139, and a new height of 60 puts it at y 80.
    PanelMusica->setGeometry(now.x(), now.bottom() + 1 - height, width, height);
    PanelMusica->setCaption(caption);
    PanelMusica->show();
}

} // namespace lirana
