#include "requests/phonespart.h"

#include "core/errorreport.h"
#include "core/errors.h"
#include "core/fsname.h"
#include "core/settingfile.h"
#include "library/library.h"
#include "library/songlibrary.h"
#include "playback/playlist.h"
#include "playback/songlength.h"
#include "playback/transport.h"
#include "playback/videoplayer.h"
#include "requests/nextsingerline.h"
#include "requests/phonerouter.h"
#include "requests/phonesmodule.h"
#include "requests/phonesscreen.h"
#include "requests/qrcode.h"
#include "requests/queuepanel.h"
#include "requests/queuewaits.h"
#include "requests/repeatsetting.h"
#include "requests/requestsconstants.h"
#include "requests/songqueue.h"
#include "widgets/controls.h"
#include "widgets/dialogs.h"
#include "widgets/look.h"
#include "widgets/panelpages.h"
#include "widgets/settingswitch.h"
#include "widgets/wholeglyphdelegate.h"

#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSaveFile>
#include <QTimer>

#include <utility>

namespace lirana {

using namespace requests;

namespace {

constexpr qint64 kQueueFileLimit = 1024 * 1024;

// Calls back when a widget is shown or hidden. Owned by the part, not by
// the widget: it must go before ~QWidget hides the children, as by then the
// window's own parts are gone.
class VisibilityWatch : public QObject {
public:
    VisibilityWatch(QWidget *watched, std::function<void()> changed) : changed_(std::move(changed))
    {
        watched->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Show || event->type() == QEvent::Hide)
            guarded(changed_);
        return false;
    }

private:
    std::function<void()> changed_;
};

QPushButton *rowButton(const char *caption, const QRect &rect, QWidget *row)
{
    auto *button = new QPushButton(QString::fromUtf8(caption), row);
    button->setGeometry(rect);
    // Like the panel's buttons: clicking never takes the keyboard focus.
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

} // namespace

PhonesPart::PhonesPart(const Needs &needs, QObject *parent)
    : QObject(parent), folder_(needs.programFolder), dialogs_(needs.dialogs), transport_(needs.transport),
      room_(needs.room), cover_(needs.cover)
{
    cola_ = std::make_unique<SongQueue>();
    const SongLibrary *songs = needs.library;
    cola_->setFolderSpelling({[this, songs](const QString &folder) {
                                  return queueFolderText(folder, songs->textOf(folder), folder_);
                              },
                              [this](const QString &text) { return absoluteFrom(text, folder_); }});
    router_ = std::make_unique<PhoneRouter>(
        *cola_, [songs] { return songs->library(); },
        [this] {
            // A zipped song is named by its zip, as the queue names it.
            const Song now = transport_->current();
            NowSinging singing;
            if (!now.path.isEmpty()) {
                singing.singer = now.singer;
                singing.song = songTitle(now.path);
            }
            return singing;
        });
    router_->setKey(newRoomKey());
    lengths_ = new SongLengths(this);
    waits_ = new QueueWaits(
        *cola_, *lengths_, [](const QueueEntry &e) { return entryPath(e.folder, e.entry); },
        [this] {
            // The rest of the song playing: its length as the player knows
            // it, or as read from its file.
            const Song now = transport_->current();
            if (now.path.isEmpty() || !transport_->hasPlayer())
                return 0.0;
            const VideoPlayer &player = transport_->player();
            const double length = player.duration() > 0 ? player.duration() : lengths_->seconds(now.path);
            return qMax(0.0, length - qMax(0.0, player.position()));
        },
        this);
    router_->setMinutes([this]() -> const QueueMinutes & { return waits_->minutes(); });
    router_->setHostCommand([this](char key) {
        // While a box waits for the host's answer, the window's keys wait too.
        if (QApplication::activeModalWidget())
            return QString::fromUtf8(kHostBusyText);
        // Done after the page's request is answered: a command may open a
        // box of its own, which must not run inside the server's handler.
        QMetaObject::invokeMethod(
            this, [this, key] { emit remoteKey(QChar::fromLatin1(key)); }, Qt::QueuedConnection);
        return QString();
    });

    QWidget *switchRow = addRow(needs.page, kSwitchRowHeight);
    CheckBoxPedidos = new QCheckBox(QString::fromUtf8(kSwitchCaption), switchRow);
    CheckBoxPedidos->setGeometry(kSwitchRect);
    setWindowTextColor(CheckBoxPedidos, look::kLabelColor);
    switch_ = new SettingSwitch(CheckBoxPedidos, folder_ + QLatin1String(kSwitchSettingFile), [this](bool on) {
        if (on && start())
            return true;
        stop();
        return false;
    });
    ButtonNuevaClave = rowButton(kNewKeyCaption, kNewKeyButtonRect, switchRow);
    ButtonNuevaClave->setEnabled(false);
    ButtonCola = rowButton(kConsoleOpenCaption, kConsoleOpenButtonRect, switchRow);
    ButtonCola->setEnabled(false);

    // The queue's row, shown only while the switch is on.
    queueRow_ = addRow(needs.page, kQueueRowHeight);
    ListBoxCola = new QListWidget(queueRow_);
    ListBoxCola->setGeometry(kQueueListRect);
    // Singers' and songs' capitals keep their accents.
    ListBoxCola->setItemDelegate(new WholeGlyphDelegate(ListBoxCola));
    // Like the panel's buttons: a click selects a line and leaves the
    // keyboard to the command characters.
    ListBoxCola->setFocusPolicy(Qt::NoFocus);
    LabelCola = captionFor(ListBoxCola, kQueueCaption, kQueueLabelRect);
    ButtonQuitar = rowButton(kRemoveCaption, kRemoveButtonRect, queueRow_);
    ButtonPrimero = rowButton(kToTopCaption, kToTopButtonRect, queueRow_);
    ButtonNuevaNoche = rowButton(kNewNightCaption, kNewNightButtonRect, queueRow_);
    queueRow_->hide();

    PanelPedidos = new PhonesScreen(room_);
    PanelPedidos->setGeometry(needs.screenRect);
    setAnchors(PanelPedidos, AnchorLeft | AnchorTop | AnchorRight | AnchorBottom);
    PanelPedidos->hide();

    PanelCanta = new Panel(room_);
    PanelCanta->setGeometry(0, room_->height() - kSingerBannerHeight, room_->width(), kSingerBannerHeight);
    setAnchors(PanelCanta, AnchorLeft | AnchorRight | AnchorBottom);
    dressAsBanner(PanelCanta, needs.bannerLook);
    singerFont_ = PanelCanta->font();
    PanelCanta->setCaptionAlignment(Qt::AlignCenter);
    PanelCanta->hide();
    // The host's console: over the host's window, never one of the room's widgets.
    PanelCola = new QueuePanel(*cola_, [songs] { return songs->library(); }, dialogs_, room_);
    // Held singers sing no one's time away; the console's rows tell each
    // request's wait as the phones do, and follow the song playing.
    waits_->setHeld([this](const QueueEntry &e) { return cola_->isHeld(e.singer); });
    PanelCola->setEstimate([this] { return waits_->rowTexts(); });
    const auto refreshConsole = [this] {
        if (PanelCola->isVisible())
            PanelCola->refresh();
    };
    connect(waits_, &QueueWaits::changed, PanelCola, refreshConsole);
    auto *consoleClock = new QTimer(this);
    consoleClock->setInterval(kConsoleRefreshMs);
    connect(consoleClock, &QTimer::timeout, PanelCola, refreshConsole);
    consoleClock->start();

    TimerCanta = new QTimer(this);
    TimerCanta->setSingleShot(true);
    TimerCanta->setInterval(kSingerBannerMs);

    NextSingerLine::Needs line;
    line.programFolder = folder_;
    line.transport = transport_;
    line.queue = cola_.get();
    line.waits = waits_;
    line.room = room_;
    line.bannerLook = needs.bannerLook;
    line.singerBanner = PanelCanta;
    line.switchRow = switchRow;
    siguiente = new NextSingerLine(line, this);

    cola_->setOnChange([this] { queueChanged(); });
    const auto click = [this](QPushButton *button, void (PhonesPart::*handler)()) {
        connect(button, &QPushButton::clicked, this, [this, handler] { guarded([this, handler] { (this->*handler)(); }); });
    };
    click(ButtonNuevaClave, &PhonesPart::ButtonNuevaClaveClick);
    click(ButtonQuitar, &PhonesPart::ButtonQuitarClick);
    click(ButtonPrimero, &PhonesPart::ButtonPrimeroClick);
    click(ButtonNuevaNoche, &PhonesPart::ButtonNuevaNocheClick);
    click(ButtonCola, &PhonesPart::toggleConsole);
    connect(TimerCanta, &QTimer::timeout, PanelCanta, &QWidget::hide);
    coverWatch_ = std::make_unique<VisibilityWatch>(cover_, [this] { updateScreen(); });
    connect(transport_, &Transport::songStarted, this, [this](const Song &song) {
        playing_.reset();
        if (song.request != 0 && song.request == handedOver_) {
            handedOver_ = 0;
            handedClock_.start();
            playing_ = cola_->takeSung(song.request);
        } else if (listening()) {
            // The night's history holds every song; with the switch off the
            // queue's file is left as it was.
            cola_->noteSung(song.path);
        }
        betweenSongs_ = false;
        // The way in asked for over a song goes when the next one starts.
        screenAsked_ = false;
        updateScreen();
    });
    // A request whose song cannot be played (a refused zip) goes, unsung,
    // and the banner names no one.
    connect(transport_, &Transport::songRefused, this, [this](const Song &song) {
        if (song.request == 0 || song.request != handedOver_)
            return;
        cola_->remove(std::exchange(handedOver_, 0));
        PanelCanta->hide();
    });
    connect(transport_, &Transport::songEnded, this, [this] {
        betweenSongs_ = true;
        updateScreen();
    });
}

PhonesPart::~PhonesPart()
{
    // The server answers through the router and the queue: it goes first.
    server_.reset();
}

QList<CommandKey> PhonesPart::commands()
{
    return {{kScreenButtonCaption, kScreenButtonRect, [this] { toggleScreen(); }},
            {kConsoleButtonCaption, kConsoleKeyRect, [this] { toggleConsole(); }}};
}

void PhonesPart::loadQueue()
{
    QFile file(folder_ + QLatin1String(kQueueFile));
    if (!file.open(QIODevice::ReadOnly))
        return;
    // A song deleted, or its folder gone, since the queue was saved: its
    // request goes without a word.
    cola_->load(file.read(kQueueFileLimit), [](const QString &folder, const QString &entry) {
        return isRegularFile(entryPath(folder, entry));
    });
    showQueue();
    waits_->queueChanged();
}

void PhonesPart::load()
{
    loadQueue();
    siguiente->load();
    switch_->load();
}

bool PhonesPart::start()
{
    if (listening())
        return true;
    QString error;
    try {
        if (!server_)
            server_ = phonesModule().makeListener(*router_);
        server_->start(folder_ + QLatin1String(kServerSettingFile), &error);
    } catch (const Error &e) {
        error = e.text();
    }
    if (!listening()) {
        if (dialogs_)
            dialogs_->message(room_, error);
        return false;
    }
    pageUrl_ = server_->pageUrl(router_->key());
    // The host's own page gets a key of its own each time the switch goes on.
    router_->setHostKey(newRoomKey());
    hostUrl_ = server_->hostUrl(router_->hostKey());
    showRemote();
    cola_->setRepeatMinutes(readRepeatMinutes(folder_ + QLatin1String(kServerSettingFile)));
    ButtonNuevaClave->setEnabled(true);
    ButtonCola->setEnabled(true);
    // Its page keeps its height: the row shows or hides in it.
    queueRow_->show();
    siguiente->setActive(true);
    updateScreen();
    return true;
}

bool PhonesPart::listening() const
{
    return server_ && server_->isListening();
}

void PhonesPart::stop()
{
    if (server_)
        server_->stop();
    pageUrl_.clear();
    router_->setHostKey({});
    hostUrl_.clear();
    showRemote();
    screenAsked_ = false;
    ButtonNuevaClave->setEnabled(false);
    ButtonCola->setEnabled(false);
    PanelCola->close();
    queueRow_->hide();
    PanelCanta->hide();
    siguiente->setActive(false);
    updateScreen();
}

void PhonesPart::showRemote()
{
    QImage code;
    if (!hostUrl_.isEmpty()) {
        try {
            code = qrCodeImage(hostUrl_.toUtf8());
        } catch (const Error &) {
            // The module that serves the page made it: its address still shows.
        }
    }
    PanelCola->setRemote(hostUrl_, code);
}

void PhonesPart::ButtonNuevaClaveClick()
{
    // Every phone is shut out at once, until it scans the new code; the
    // host's own page keeps its key.
    router_->setKey(newRoomKey());
    if (listening())
        pageUrl_ = server_->pageUrl(router_->key());
    updateScreen();
}

void PhonesPart::ButtonQuitarClick()
{
    if (const QListWidgetItem *item = ListBoxCola->currentItem())
        cola_->remove(item->data(Qt::UserRole).toULongLong());
}

void PhonesPart::ButtonPrimeroClick()
{
    if (const QListWidgetItem *item = ListBoxCola->currentItem()) {
        const quint64 id = item->data(Qt::UserRole).toULongLong();
        if (cola_->moveToTop(id))
            ListBoxCola->setCurrentRow(0);
    }
}

void PhonesPart::ButtonNuevaNocheClick()
{
    if (dialogs_ && dialogs_->question(room_, QString::fromUtf8(kNewNightQuestion), QString::fromUtf8(kNewNightCaption)))
        cola_->newNight();
}

void PhonesPart::toggleScreen()
{
    if (!listening())
        return;
    screenAsked_ = !screenAsked_;
    updateScreen();
}

void PhonesPart::toggleConsole()
{
    if (PanelCola->isVisible())
        PanelCola->close();
    else if (listening())
        PanelCola->open();
}

void PhonesPart::keyMoved(int semitones)
{
    const Song now = transport_->current();
    if (now.path.isEmpty())
        return;
    if (playing_ && now.request == playing_->id)
        cola_->keepKey(playing_->singer, playing_->folder, playing_->entry, semitones);
    else if (listening())
        cola_->setLastSungKey(semitones);
}

bool PhonesPart::leads() const
{
    return listening() && cola_->next();
}

std::optional<QueueEntry> PhonesPart::playNext()
{
    // A double press: the request just handed over is not passed over, nor
    // is the next singer's.
    if (handedClock_.isValid() && handedClock_.elapsed() < kRepeatGuardMs)
        return std::nullopt;
    // One handed over a while ago whose song never started cannot be played.
    if (handedOver_ != 0)
        cola_->remove(std::exchange(handedOver_, 0));
    while (const QueueEntry *first = cola_->next()) {
        const QueueEntry next = *first;
        // Set first: the player may say the song started before start() returns.
        handedOver_ = next.id;
        handedClock_.start();
        Transport::Outcome outcome;
        try {
            outcome = transport_->start(
                {entryPath(next.folder, next.entry), Song::Origin::Queue, next.singer, next.id, next.key});
        } catch (...) {
            // Said by the caller; the request stays first for the host to decide.
            handedOver_ = 0;
            handedClock_.invalidate();
            throw;
        }
        if (outcome == Transport::Outcome::Gone) {
            // A song gone since it was asked for is passed over without a word.
            handedOver_ = 0;
            handedClock_.invalidate();
            cola_->remove(next.id);
            continue;
        }
        betweenSongs_ = false;
        showSinger(next.singer, songTitle(next.entry));
        updateScreen();
        return next;
    }
    return std::nullopt;
}

void PhonesPart::showSinger(const QString &singer, const QString &song)
{
    const double scale = roomScale(PanelCanta);
    const int height = qRound(kSingerBannerHeight * scale);
    PanelCanta->setFont(scaledFont(singerFont_, scale));
    if (const QWidget *room = PanelCanta->parentWidget())
        PanelCanta->setGeometry(0, room->height() - height, room->width(), height);
    PanelCanta->setCaption(QString::fromUtf8(kSingerBannerText).arg(singer, song));
    PanelCanta->show();
    TimerCanta->start();
}

void PhonesPart::queueChanged()
{
    saveQueue();
    showQueue();
    waits_->queueChanged();
    siguiente->update();
}

void PhonesPart::saveQueue()
{
    try {
        queueSaves_.save([this] {
            // Saved whole through a rename, so that a crash leaves the old queue or the new.
            QSaveFile file(folder_ + QLatin1String(kQueueFile));
            if (file.open(QIODevice::WriteOnly) && file.write(cola_->serialize()) >= 0 && file.commit())
                return;
            throw Error(QString::fromUtf8(kQueueSaveText).arg(boxFileName(file.fileName()), file.errorString()));
        });
    } catch (const Error &e) {
        // Said later, as a change may come from a phone's request that is
        // still being answered.
        const QString text = e.text();
        QTimer::singleShot(0, this, [this, text] {
            if (dialogs_)
                dialogs_->errorReport(room_, text);
        });
    }
}

void PhonesPart::showQueue()
{
    const quint64 current = ListBoxCola->currentItem() ? ListBoxCola->currentItem()->data(Qt::UserRole).toULongLong()
                                                       : 0;
    ListBoxCola->clear();
    QVector<QPair<QString, QString>> next;
    for (const QueueEntry &e : cola_->entries()) {
        const QString title = songTitle(e.entry);
        auto *item = new QListWidgetItem(QString::fromUtf8(kQueueLine).arg(e.singer, title), ListBoxCola);
        item->setData(Qt::UserRole, e.id);
        if (e.id == current)
            ListBoxCola->setCurrentItem(item);
        // The room sees who sings next: a singer on hold is passed over.
        if (next.size() < kScreenSingers && !cola_->isHeld(e.singer))
            next.append({e.singer, title});
    }
    PanelPedidos->setNext(next);
    if (PanelCola->isVisible())
        PanelCola->refresh();
    updateScreen();
}

void PhonesPart::updateScreen()
{
    PanelPedidos->setAddress(pageUrl_);
    // Over the cover while it shows, over the video when asked for, and in
    // place of black between songs while someone waits to sing.
    const bool on = listening();
    const bool shown = on && (cover_->isVisible() || screenAsked_ || (betweenSongs_ && cola_->next()));
    PanelPedidos->setVisible(shown);
}

} // namespace lirana
