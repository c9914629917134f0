// Songs asked for from the singers' phones: the switch and the key button
// on the control panel, the queue below them, the server, the way-in screen
// over the video and the banner naming who sings.

#include "app/tform1.h"

#include "app/controls.h"
#include "app/errorreport.h"
#include "app/fsname.h"
#include "app/layout.h"
#include "app/speedbutton.h"
#include "library/library.h"
#include "playback/filelistbox.h"
#include "playback/playlist.h"
#include "requests/phonerouter.h"
#include "requests/phoneserver.h"
#include "requests/phonesscreen.h"
#include "requests/requestsconstants.h"
#include "requests/serverplace.h"
#include "requests/songqueue.h"
#include "settings/settingfile.h"
#include "settings/settingsconstants.h"

#include <QCheckBox>
#include <QEvent>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSaveFile>
#include <QTimer>

using namespace lirana;
using namespace lirana::requests;
namespace L = lirana::layout;
namespace S = lirana::settings;

namespace {

constexpr qint64 kQueueFileLimit = 1024 * 1024;

// Calls back when a widget is shown or hidden. Owned by the window, not by
// the widget: it must go before ~QWidget hides the children, as by then the
// window's own parts are gone.
class VisibilityWatch : public QObject {
public:
    VisibilityWatch(QWidget *watched, std::function<void()> changed)
        : changed_(std::move(changed))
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

QRect onRow(QRect r, int rowTop)
{
    r.moveTop(rowTop + r.top());
    return r;
}

} // namespace

void TForm1::buildRequests()
{
    cola_ = std::make_unique<SongQueue>();
    router_ = std::make_unique<PhoneRouter>(
        *cola_, [this] { return FileListBox1->playlist().sharedLibrary(); },
        [this] { return nowSinging(); });
    router_->setKey(newRoomKey());
    server_ = new PhoneServer(*router_, this);

    // A row below everything the panel held: the switch and the key button.
    const int row = Panel5->height();
    Panel5->resize(Panel5->width(), row + kSwitchRowHeight);
    CheckBoxPedidos = new QCheckBox(QString::fromUtf8(kSwitchCaption), Panel5);
    CheckBoxPedidos->setGeometry(kSwitchLeft, row + 2, kSwitchWidth, kSwitchHeight);
    setWindowTextColor(CheckBoxPedidos, S::kLabelColor);
    // Like the panel's buttons: clicking never takes the keyboard focus.
    CheckBoxPedidos->setFocusPolicy(Qt::NoFocus);
    ButtonNuevaClave = new QPushButton(QString::fromUtf8(kNewKeyCaption), Panel5);
    ButtonNuevaClave->setGeometry(onRow(kNewKeyButtonRect, row));
    ButtonNuevaClave->setFocusPolicy(Qt::NoFocus);
    ButtonNuevaClave->setEnabled(false);

    // The queue's rows, shown only while the switch is on.
    const int queueTop = Panel5->height();
    LabelCola = new QLabel(QString::fromUtf8(kQueueCaption), Panel5);
    LabelCola->setGeometry(onRow(kQueueLabelRect, queueTop));
    LabelCola->setFont(Label4->font());
    setWindowTextColor(LabelCola, S::kLabelColor);
    ListBoxCola = new QListWidget(Panel5);
    ListBoxCola->setGeometry(onRow(kQueueListRect, queueTop));
    ListBoxCola->setAccessibleName(QString::fromUtf8(kQueueCaption));
    ListBoxCola->setFocusPolicy(Qt::ClickFocus);
    LabelCola->setBuddy(ListBoxCola);
    ButtonQuitar = new QPushButton(QString::fromUtf8(kRemoveCaption), Panel5);
    ButtonQuitar->setGeometry(onRow(kRemoveButtonRect, queueTop));
    ButtonQuitar->setFocusPolicy(Qt::NoFocus);
    ButtonPrimero = new QPushButton(QString::fromUtf8(kToTopCaption), Panel5);
    ButtonPrimero->setGeometry(onRow(kToTopButtonRect, queueTop));
    ButtonPrimero->setFocusPolicy(Qt::NoFocus);
    for (QWidget *w : queueRows())
        w->hide();

    PanelPedidos = new PhonesScreen(this);
    PanelPedidos->setGeometry(L::kCoverRect);
    setAnchors(PanelPedidos, AnchorLeft | AnchorTop | AnchorRight | AnchorBottom);
    PanelPedidos->hide();

    PanelCanta = new Panel(this);
    PanelCanta->setGeometry(0, L::kWindowHeight - kSingerBannerHeight, L::kWindowWidth,
                            kSingerBannerHeight);
    setAnchors(PanelCanta, AnchorLeft | AnchorRight | AnchorBottom);
    // Dressed as the title banner.
    PanelCanta->setColor(L::kBannerColor);
    PanelCanta->setPalette(Panel4->palette());
    PanelCanta->setFont(Panel4->font());
    PanelCanta->setCaptionAlignment(Qt::AlignCenter);
    PanelCanta->hide();
    TimerCanta = new QTimer(this);
    TimerCanta->setSingleShot(true);
    TimerCanta->setInterval(kSingerBannerMs);

    SpeedButtonPedidos = new SpeedButton(QString::fromLatin1(kScreenButtonCaption), Panel1);
    SpeedButtonPedidos->setGeometry(kScreenButtonRect);
    SpeedButtonPedidos->OnClick = [this] { SpeedButtonPedidosClick(); };

    cola_->setOnChange([this] { queueChanged(); });
    connect(CheckBoxPedidos, &QCheckBox::clicked, this, [this] { guarded([this] { CheckBoxPedidosClick(); }); });
    connect(ButtonNuevaClave, &QPushButton::clicked, this,
            [this] { guarded([this] { ButtonNuevaClaveClick(); }); });
    connect(ButtonQuitar, &QPushButton::clicked, this, [this] { guarded([this] { ButtonQuitarClick(); }); });
    connect(ButtonPrimero, &QPushButton::clicked, this, [this] { guarded([this] { ButtonPrimeroClick(); }); });
    connect(TimerCanta, &QTimer::timeout, PanelCanta, &QWidget::hide);
    coverWatch_ = std::make_unique<VisibilityWatch>(Panel2, [this] { updatePhonesScreen(); });
    if (WindowsMediaPlayer1) {
        WindowsMediaPlayer1->OnSongStart = [this] {
            guarded([this] {
                betweenSongs_ = false;
                updatePhonesScreen();
            });
        };
        WindowsMediaPlayer1->OnSongEnd = [this] {
            guarded([this] {
                betweenSongs_ = true;
                queuedUrl_.clear();
                updatePhonesScreen();
            });
        };
    }
}

QList<QWidget *> TForm1::queueRows() const
{
    return {LabelCola, ListBoxCola, ButtonQuitar, ButtonPrimero};
}

void TForm1::placeQueueRows(bool shown)
{
    // The panel grows to hold the queue, moving up when it would pass the
    // window's bottom; it keeps its place when the queue goes.
    if (shown == ListBoxCola->isVisibleTo(Panel5))
        return;
    for (QWidget *w : queueRows())
        w->setVisible(shown);
    Panel5->resize(Panel5->width(), Panel5->height() + (shown ? kQueueRowHeight : -kQueueRowHeight));
    const int overflow = Panel5->geometry().bottom() + 1 - height();
    if (overflow > 0)
        Panel5->move(Panel5->x(), std::max(L::kTitleBarHeight, Panel5->y() - overflow));
}

void TForm1::loadQueue()
{
    QFile file(services_.programFolder + QLatin1String(kQueueFile));
    if (!file.open(QIODevice::ReadOnly))
        return;
    // A song deleted, or its folder gone, since the queue was saved: its
    // request goes without a word.
    cola_->load(file.read(kQueueFileLimit), [](const QString &folder, const QString &entry) {
        return isRegularFile(localPathOfUrl(entryUrl(folder, entry)));
    });
    showQueue();
}

void TForm1::loadPedidos()
{
    loadQueue();
    const bool on = readSwitchSetting(services_.programFolder + QLatin1String(kSwitchSettingFile));
    CheckBoxPedidos->setChecked(on);
    if (on)
        CheckBoxPedidosClick();
}

void TForm1::CheckBoxPedidosClick()
{
    const QString setting = services_.programFolder + QLatin1String(kSwitchSettingFile);
    bool on = CheckBoxPedidos->isChecked();
    if (on && !startPedidos()) {
        on = false;
        CheckBoxPedidos->setChecked(false);
    }
    if (!on)
        stopPedidos();
    writeSwitchSetting(setting, on);
}

bool TForm1::startPedidos()
{
    if (server_->isListening())
        return true;
    const auto place = readServerPlace(services_.programFolder + QLatin1String(kServerSettingFile));
    QString error;
    if (const auto *text = std::get_if<QString>(&place))
        error = *text;
    else if (server_->start(std::get<ServerPlace>(place).address, std::get<ServerPlace>(place).port, &error))
        place_ = std::get<ServerPlace>(place);
    if (!server_->isListening()) {
        if (services_.dialogs)
            services_.dialogs->message(this, error);
        return false;
    }
    pageUrl_ = pageUrl(place_, router_->key());
    ButtonNuevaClave->setEnabled(true);
    placeQueueRows(true);
    updatePhonesScreen();
    return true;
}

void TForm1::stopPedidos()
{
    server_->stop();
    pageUrl_.clear();
    screenAsked_ = false;
    ButtonNuevaClave->setEnabled(false);
    placeQueueRows(false);
    PanelCanta->hide();
    updatePhonesScreen();
}

void TForm1::ButtonNuevaClaveClick()
{
    // Every phone is shut out at once, until it scans the new code.
    router_->setKey(newRoomKey());
    if (server_->isListening())
        pageUrl_ = pageUrl(place_, router_->key());
    updatePhonesScreen();
}

void TForm1::ButtonQuitarClick()
{
    if (const QListWidgetItem *item = ListBoxCola->currentItem())
        cola_->remove(item->data(Qt::UserRole).toULongLong());
}

void TForm1::ButtonPrimeroClick()
{
    if (const QListWidgetItem *item = ListBoxCola->currentItem()) {
        const quint64 id = item->data(Qt::UserRole).toULongLong();
        if (cola_->moveToTop(id))
            ListBoxCola->setCurrentRow(0);
    }
}

void TForm1::SpeedButtonPedidosClick()
{
    if (!server_->isListening())
        return;
    screenAsked_ = !screenAsked_;
    updatePhonesScreen();
}

bool TForm1::queueLeads() const
{
    return server_->isListening() && !cola_->isEmpty();
}

void TForm1::playQueued()
{
    // A song gone since it was asked for is passed over without a word.
    while (const auto next = cola_->takeFirst()) {
        const QString url = entryUrl(next->folder, next->entry);
        const QString path = localPathOfUrl(url);
        if (!isRegularFile(path))
            continue;
        // The list shows the song sung when it is one of its own.
        if (FileListBox1->Directory() == next->folder) {
            const int index = FileListBox1->playlist().entries().indexOf(next->entry);
            if (index >= 0)
                FileListBox1->setItemIndex(index);
        }
        queuedSinger_ = next->singer;
        queuedUrl_ = path;
        if (songKindOf(next->entry) == SongKind::Zip) {
            startZipped(path, false, true);
        } else {
            leaveZipped();
            player().setUrl(url);
            player().play();
        }
        // As Next through the folder: the first song lifts the cover.
        enableCoverTimer();
        betweenSongs_ = false;
        PanelCanta->setCaption(QString::fromUtf8(kSingerBannerText)
                                   .arg(next->singer, songTitle(next->entry)));
        PanelCanta->show();
        TimerCanta->start();
        updatePhonesScreen();
        return;
    }
}

NowSinging TForm1::nowSinging() const
{
    NowSinging now;
    if (!WindowsMediaPlayer1 || !WindowsMediaPlayer1->hasSong())
        return now;
    const QString path = WindowsMediaPlayer1->url();
    // A zipped song plays from its unpacked copy: the queue names the zip.
    const bool queued = !queuedUrl_.isEmpty() && (path == queuedUrl_ || (zipInUse_ && zipPath_ == queuedUrl_));
    now.singer = queued ? queuedSinger_ : QString();
    now.song = songTitle(queued ? queuedUrl_ : path);
    return now;
}

void TForm1::queueChanged()
{
    saveQueue();
    showQueue();
}

void TForm1::saveQueue()
{
    // Saved whole through a rename, so that a crash leaves the old queue or the new.
    QSaveFile file(services_.programFolder + QLatin1String(kQueueFile));
    const bool saved = file.open(QIODevice::WriteOnly) && file.write(cola_->serialize()) >= 0 && file.commit();
    if (saved || queueSaveFailed_) {
        queueSaveFailed_ = !saved;
        return;
    }
    // Said once until a save works again; later, as a change may come from
    // a phone's request that is still being answered.
    queueSaveFailed_ = true;
    const QString text = QString::fromUtf8(kQueueSaveText).arg(boxFileName(file.fileName()), file.errorString());
    QTimer::singleShot(0, this, [this, text] {
        if (services_.dialogs)
            services_.dialogs->errorReport(this, text);
    });
}

void TForm1::showQueue()
{
    const quint64 current = ListBoxCola->currentItem()
                                ? ListBoxCola->currentItem()->data(Qt::UserRole).toULongLong()
                                : 0;
    ListBoxCola->clear();
    QVector<QPair<QString, QString>> next;
    for (const QueueEntry &e : cola_->entries()) {
        const QString title = songTitle(e.entry);
        auto *item = new QListWidgetItem(QString::fromUtf8(kQueueLine).arg(e.singer, title), ListBoxCola);
        item->setData(Qt::UserRole, e.id);
        if (e.id == current)
            ListBoxCola->setCurrentItem(item);
        if (next.size() < kScreenSingers)
            next.append({e.singer, title});
    }
    PanelPedidos->setNext(next);
    updatePhonesScreen();
}

void TForm1::updatePhonesScreen()
{
    PanelPedidos->setAddress(pageUrl_);
    // Over the cover while it shows, over the video when asked for, and in
    // place of black between songs while someone waits to sing.
    const bool on = server_->isListening();
    const bool cover = Panel2->isVisible();
    const bool shown = on && (cover || screenAsked_ || (betweenSongs_ && !cola_->isEmpty()));
    PanelPedidos->setVisible(shown);
}
