/*
 * Builds the host's console: the queue with its buttons and key box, a song search for adding
 * requests, the history, and the host page's address with its code. The queue list is only a view.
 * Each line carries its request's id, the buttons pass the selected id to the rotation, and
 * refresh reads the queue back into the list. Search results carry indexes into the library that
 * findSongs took, so addRequest must resolve them in that same library. Signals are blocked
 * wherever the code itself changes the queue list's lines or the key box.
 */
#include "requests/queuepanel.h"

#include "core/errorreport.h"
#include "library/library.h"
#include "playback/titlebanner.h"
#include "requests/qrcode.h"
#include "requests/requestsconstants.h"
#include "requests/songqueue.h"
#include "widgets/dialogs.h"
#include "widgets/look.h"
#include "widgets/panelevents.h"
#include "widgets/panelpages.h"
#include "widgets/wholeglyphdelegate.h"

#include <QApplication>
#include <QDateTime>
#include <QFontMetrics>
#include <QImage>
#include <QPixmap>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QShortcut>
#include <QSpinBox>

namespace lirana::requests {

namespace {

QPushButton *button(const char *caption, const QRect &rect, QWidget *parent)
{
    auto *b = new QPushButton(QString::fromUtf8(caption), parent);
    b->setGeometry(rect);
    // Like the panel's buttons: clicking never takes the keyboard focus.
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

// Places count from 0 at the queue list's top edge, so place 2 lies two button steps below it.
QRect columnButton(int place)
{
    return {kConsoleButtonsLeft, kConsoleQueueRect.top() + place * kConsoleButtonStep, kConsoleButtonWidth,
            kConsoleButtonHeight};
}

QListWidget *list(const QRect &rect, QWidget *parent)
{
    auto *l = new QListWidget(parent);
    l->setGeometry(rect);
    // Singers' and songs' capitals keep their accents.
    l->setItemDelegate(new WholeGlyphDelegate(l));
    return l;
}

QLabel *labelOf(const char *text, const QRect &rect, QWidget *parent)
{
    auto *label = new QLabel(QString::fromUtf8(text), parent);
    label->setGeometry(rect);
    setWindowTextColor(label, look::kLabelColor);
    return label;
}

} // namespace

// Key, hold mark and estimate each bring their own gap, so a request with key 0, not held and
// without an estimate is just singer and title.
QString consoleQueueLine(const QueueEntry &entry, bool held, const QString &estimate)
{
    // Both texts go in by one arg call: a "%2" typed in a singer's name is shown as typed, not
    // replaced by the title.
    QString line = QString::fromUtf8(kQueueLine).arg(entry.singer, songTitle(entry.entry));
    const QString gap = QString::fromLatin1(kLineGap);
    if (entry.key != 0)
        line += gap + keyShiftCaption(entry.key);
    if (held)
        line += gap + QString::fromUtf8(kHeldMark);
    if (!estimate.isEmpty())
        line += gap + estimate;
    return line;
}

// Breaks the address by measuring it one character at a time. A line takes at least one character
// even when that is wider than width, so the loop always moves on.
QString addressLines(const QString &url, const QFontMetrics &metrics, int width)
{
    QStringList lines;
    QString line;
    for (const QChar c : url) {
        if (!line.isEmpty() && metrics.horizontalAdvance(line + c) > width) {
            // Cut after the line's last '/' when it is in its second half.
            const qsizetype slash = line.lastIndexOf(QLatin1Char('/'));
            // With 20 characters and the last slash at index 12, the cut is 13 and the other 7
            // characters open the next line. A slash at index 5 would leave too short a line, and
            // one at index 19 leaves nothing to carry, so all 20 stay.
            const qsizetype cut = slash >= line.size() / 2 && slash + 1 < line.size() ? slash + 1 : line.size();
            lines.append(line.left(cut));
            line = line.mid(cut);
        }
        line += c;
    }
    if (!line.isEmpty())
        lines.append(line);
    return lines.join(QLatin1Char('\n'));
}

// The time is in seconds since the epoch and shows as local time. Unlike a queue line, the key's
// caption is put in for key 0 too.
QString historyLine(qint64 time, const QString &singer, const QString &path, int key)
{
    const QString title = songTitle(path);
    const QString what = singer.isEmpty() ? title : QString::fromUtf8(kQueueLine).arg(singer, title);
    return QString::fromUtf8(kHistoryLine)
        .arg(QDateTime::fromSecsSinceEpoch(time).toString(QString::fromLatin1(kHistoryTimeFormat)), what,
             keyShiftCaption(key));
}

QueuePanel::QueuePanel(SongQueue &queue, LibrarySource library, std::shared_ptr<Dialogs> dialogs, QWidget *parent)
    : Panel(parent), queue_(queue), rotation_(queue), library_(std::move(library)), dialogs_(std::move(dialogs))
{
    setGeometry(kConsoleRect);
    setRaised(true);
    setColor(kConsoleColor);
    hide();

    LabelTitulo = labelOf(kConsoleTitle, kConsoleTitleRect, this);
    LabelCerrar = new QLabel(QStringLiteral(" X "), this);
    LabelCerrar->setGeometry(kConsoleCloseRect);
    ListBoxTurnos = list(kConsoleQueueRect, this);
    // A click selects a line and leaves the keyboard to the command characters.
    ListBoxTurnos->setFocusPolicy(Qt::NoFocus);
    ButtonPrimero = button(kToTopCaption, columnButton(0), this);
    ButtonSubir = button(kMoveUpCaption, columnButton(1), this);
    ButtonBajar = button(kMoveDownCaption, columnButton(2), this);
    ButtonQuitar = button(kRemoveCaption, columnButton(3), this);
    ButtonEspera = button(kHoldCaption, columnButton(4), this);
    ButtonVolver = button(kReleaseCaption, columnButton(5), this);
    labelOf(kKeyCaption, kConsoleKeyLabelRect, this);
    SpinTono = new QSpinBox(this);
    SpinTono->setGeometry(kConsoleKeyBoxRect);
    // Set before valueChanged is connected below, so that fitting the value to the range cannot
    // reach setKey.
    SpinTono->setRange(kMinRequestKey, kMaxRequestKey);
    SpinTono->setEnabled(false);
    LabelRemoto = new QLabel(this);
    LabelRemoto->setGeometry(kConsoleRemoteRect);
    LabelRemoto->setAlignment(Qt::AlignCenter);
    LabelRemoto->hide();
    LabelRemotoDireccion = new QLabel(this);
    LabelRemotoDireccion->setGeometry(kConsoleRemoteAddressRect);
    LabelRemotoDireccion->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    QFont small = LabelRemotoDireccion->font();
    small.setPixelSize(kConsoleRemoteAddressPixels);
    LabelRemotoDireccion->setFont(small);
    // Read off the console and typed into a tablet: it may be selected, never edited.
    LabelRemotoDireccion->setTextInteractionFlags(Qt::TextSelectableByMouse);
    setWindowTextColor(LabelRemotoDireccion, look::kLabelColor);
    LabelRemotoDireccion->hide();

    labelOf(kNameCaption, kConsoleNameLabelRect, this);
    EditNombre = new QLineEdit(this);
    EditNombre->setGeometry(kConsoleNameRect);
    // The box counts UTF-16 units and an emoji can take two, so twice the limit leaves room for a
    // name made of such characters.
    EditNombre->setMaxLength(kMaxNameLength * 2);
    labelOf(kSongCaption, kConsoleSongLabelRect, this);
    EditCancion = new QLineEdit(this);
    EditCancion->setGeometry(kConsoleSongRect);
    EditCancion->setMaxLength(kMaxSearchChars);
    ButtonAgregar = button(kAddCaption, kConsoleAddRect, this);
    ListBoxCanciones = list(kConsoleFoundRect, this);
    ListBoxCanciones->setFocusPolicy(Qt::NoFocus);
    labelOf(kHistoryCaption, kConsoleHistoryLabelRect, this);
    ListBoxHistoria = list(kConsoleHistoryRect, this);
    ListBoxHistoria->setFocusPolicy(Qt::NoFocus);
    ListBoxHistoria->setSelectionMode(QAbstractItemView::NoSelection);

    // The action is copied into the connection, because onClicked's own parameters are gone by the
    // time a button is clicked.
    const auto onClicked = [this](QPushButton *b, std::function<void()> action) {
        connect(b, &QPushButton::clicked, this, [action] { guarded(action); });
    };
    // The selection goes to the top row only when the move was made; otherwise it stays where it
    // was.
    onClicked(ButtonPrimero, [this] {
        if (moveToTop(selected()))
            ListBoxTurnos->setCurrentRow(0);
    });
    onClicked(ButtonSubir, [this] { moveBy(selected(), -1); });
    onClicked(ButtonBajar, [this] { moveBy(selected(), +1); });
    onClicked(ButtonQuitar, [this] { remove(selected()); });
    onClicked(ButtonEspera, [this] { hold(selected(), true); });
    onClicked(ButtonVolver, [this] { hold(selected(), false); });
    onClicked(ButtonAgregar, [this] {
        const QListWidgetItem *song = ListBoxCanciones->currentItem();
        if (!song) {
            if (dialogs_)
                dialogs_->message(this, QString::fromUtf8(kChooseSongText));
            return;
        }
        // An empty answer means the request was added. After a refusal both fields keep their
        // text, so the host can correct it and try again.
        if (addRequest(EditNombre->text(), song->data(Qt::UserRole).toInt()).isEmpty()) {
            // Clearing the text runs findSongs, which deletes the list's items, the one song
            // points to among them: don't read song after this.
            EditCancion->clear();
            EditNombre->clear();
        }
    });
    // selectionChanged silences the box while it shows a request's key, so selecting a line does
    // not count as setting one.
    connect(SpinTono, qOverload<int>(&QSpinBox::valueChanged), this,
            [this](int key) { guarded([this, key] { setKey(selected(), key); }); });
    connect(ListBoxTurnos, &QListWidget::currentRowChanged, this, [this] { guarded([this] { selectionChanged(); }); });
    connect(EditCancion, &QLineEdit::textChanged, this, [this] { guarded([this] { findSongs(); }); });
    onClick(LabelCerrar, [this] { close(); });
    // The callback looks the drag up among the panel's children, because the object does not exist
    // yet when the lambda is made.
    new PanelDrag(this, [this] {
        if (auto *drag = findChild<PanelDrag *>())
            drag->begin();
    });
    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    // Escape closes the console only while the focus is on it or on a widget inside it; elsewhere
    // in the window the key keeps its other uses.
    escape->setContext(Qt::WidgetWithChildrenShortcut);
    connect(escape, &QShortcut::activated, this, [this] { close(); });
}

// The function gives one text per request, in queue order, and refresh calls it anew each time. An
// empty function shows no estimates.
void QueuePanel::setEstimate(std::function<QStringList()> estimate)
{
    estimate_ = std::move(estimate);
    refresh();
}

// An empty address hides both the text and the code. An address with a null code still shows as
// text.
void QueuePanel::setRemote(const QString &url, const QImage &code)
{
    const bool shown = !url.isEmpty();
    LabelRemotoDireccion->setText(
        shown ? addressLines(url, QFontMetrics(LabelRemotoDireccion->font()), kConsoleRemoteAddressRect.width())
              : QString());
    LabelRemotoDireccion->setVisible(shown);
    // As large as whole pixels per module let it be in its square: a
    // camera reads crisp modules best.
    const int side = qMin(kConsoleRemoteRect.width(), kConsoleRemoteRect.height());
    // The division rounds down: a 200 pixel square and a code 41 modules wide give 4 pixels per
    // module, a picture 164 wide. A code with more modules than the square has pixels gives 0, and
    // no picture is shown.
    const int moduleSize = code.isNull() ? 0 : side / qMax(1, code.width());
    const QImage drawn = shown && moduleSize > 0 ? scaledQrCode(code, moduleSize) : QImage();
    LabelRemoto->setPixmap(drawn.isNull() ? QPixmap() : QPixmap::fromImage(drawn));
    LabelRemoto->setVisible(!drawn.isNull());
}

// The lists are brought up to date before the panel shows, so old lines are not seen first.
void QueuePanel::open()
{
    refresh();
    show();
    raise();
}

// Hides QWidget's close, which is not virtual: a call through a QWidget pointer would not hand the
// keyboard back.
void QueuePanel::close()
{
    // Must be asked before hide(), which itself takes the focus away from the panel's widgets.
    const bool hadFocus = isAncestorOf(QApplication::focusWidget());
    hide();
    // The keyboard goes back to the window's command characters.
    if (hadFocus && parentWidget())
        parentWidget()->setFocus();
}

// The id, unlike the row, still names the same request after the queue is reordered. 0 means that
// no line is selected.
quint64 QueuePanel::selected() const
{
    const QListWidgetItem *item = ListBoxTurnos->currentItem();
    return item ? item->data(Qt::UserRole).toULongLong() : 0;
}

// Rows are reused, so the selection is remembered by id and put back on whichever row now holds
// that request.
void QueuePanel::refresh()
{
    const quint64 current = selected();
    // One pass of redrawing, the lines kept and their texts set: a long
    // queue's change shows within a frame.
    ListBoxTurnos->setUpdatesEnabled(false);
    {
        // Without this, each change of the current row would run selectionChanged while the lines
        // are only half updated.
        const QSignalBlocker quiet(ListBoxTurnos);
        const QVector<QueueEntry> &entries = queue_.entries();
        // takeItem hands the item over to the caller, so it has to be deleted here.
        while (ListBoxTurnos->count() > entries.size())
            delete ListBoxTurnos->takeItem(ListBoxTurnos->count() - 1);
        while (ListBoxTurnos->count() < entries.size())
            ListBoxTurnos->addItem(QString());
        // If the selected request has left the queue, nothing stays selected; otherwise the next
        // click would act on whatever request moved into its row.
        ListBoxTurnos->setCurrentRow(-1);
        const QStringList estimates = estimate_ ? estimate_() : QStringList();
        for (int row = 0; row < entries.size(); ++row) {
            const QueueEntry &e = entries[row];
            QListWidgetItem *item = ListBoxTurnos->item(row);
            // value() gives an empty text past the list's end, so fewer estimates than requests do
            // no harm.
            const QString line = consoleQueueLine(e, queue_.isHeld(e.singer), estimates.value(row));
            if (item->text() != line)
                item->setText(line);
            item->setData(Qt::UserRole, e.id);
            if (e.id == current)
                ListBoxTurnos->setCurrentRow(row);
        }
    }
    ListBoxTurnos->setUpdatesEnabled(true);
    // The list's signals were blocked above, so the buttons and the key box are brought into line
    // by hand, once.
    selectionChanged();

    // The history is rebuilt only when its version has changed, so moves in the queue don't cost a
    // refill. It is walked backwards, the last stored song on top.
    if (historyShown_ != queue_.historyVersion()) {
        historyShown_ = queue_.historyVersion();
        ListBoxHistoria->setUpdatesEnabled(false);
        ListBoxHistoria->clear();
        const QVector<SungSong> &history = queue_.history();
        for (auto it = history.crbegin(); it != history.crend(); ++it)
            ListBoxHistoria->addItem(historyLine(it->time, it->singer, it->path, it->key));
        ListBoxHistoria->setUpdatesEnabled(true);
    }
}

// Finds the request by id in the queue as it is now. With no line selected, or its request gone,
// both hold buttons and the key box are disabled; otherwise just one of the two buttons is
// enabled.
void QueuePanel::selectionChanged()
{
    const QListWidgetItem *item = ListBoxTurnos->currentItem();
    const QueueEntry *entry = nullptr;
    if (item)
        for (const QueueEntry &e : queue_.entries())
            if (e.id == item->data(Qt::UserRole).toULongLong())
                entry = &e;
    const bool held = entry && queue_.isHeld(entry->singer);
    ButtonEspera->setEnabled(entry && !held);
    ButtonVolver->setEnabled(held);
    SpinTono->setEnabled(entry != nullptr);
    // Otherwise setValue would emit valueChanged, and showing a request's key would call setKey as
    // if the host had changed it.
    const QSignalBlocker quiet(SpinTono);
    SpinTono->setValue(entry ? entry->key : 0);
}

bool QueuePanel::moveToTop(quint64 id)
{
    return rotation_.moveToTop(id);
}

// Negative places go towards the top of the queue, positive ones down.
bool QueuePanel::moveBy(quint64 id, int places)
{
    return rotation_.moveBy(id, places);
}

bool QueuePanel::remove(quint64 id)
{
    return rotation_.remove(id);
}

bool QueuePanel::hold(quint64 id, bool held)
{
    return rotation_.hold(id, held);
}

bool QueuePanel::setKey(quint64 id, int key)
{
    return rotation_.setKey(id, key);
}

// Returns an empty text when the request was added, otherwise the reason it was not. A repeat
// refusal is put to the host as a question, and a yes tries again with Guards::NoRepeats.
QString QueuePanel::addRequest(const QString &singer, int songIndex)
{
    // songIndex counts in the library that was searched. A library loaded since may have another
    // song at that place, so found_ comes first.
    const auto library = found_ ? found_ : library_();
    if (!library || songIndex < 0 || songIndex >= library->entries.size())
        return QString::fromUtf8(kSongGoneText);
    auto added = rotation_.add(singer, library, songIndex, Guards::All);
    if (const QString *refused = std::get_if<QString>(&added); refused && isRepeatRefusal(*refused)) {
        const QString text = *refused;
        if (!dialogs_
            || !dialogs_->question(this, QString::fromUtf8(kOverrideQuestion).arg(text),
                                   QString::fromUtf8(kConsoleTitle)))
            return text;
        added = rotation_.add(singer, library, songIndex, Guards::NoRepeats);
    }
    // Looked up again because the second try replaced the answer, and it can be refused as well.
    if (const QString *refused = std::get_if<QString>(&added)) {
        if (dialogs_)
            dialogs_->message(this, *refused);
        return *refused;
    }
    return QString();
}

// Runs at each change of the search text. The list is cleared first, so an empty search or no
// library leaves it empty.
void QueuePanel::findSongs()
{
    ListBoxCanciones->clear();
    // Kept for addRequest: the indexes stored in the items below are valid in this library.
    found_ = library_();
    const QString query = searchKey(EditCancion->text());
    if (!found_ || query.trimmed().isEmpty())
        return;
    // The namespace is spelled out because the member function of the same name would be found
    // first.
    for (int at : lirana::findSongs(found_->keys, query)) {
        if (ListBoxCanciones->count() >= kSearchResults)
            break;
        if (at >= found_->entries.size())
            continue;
        auto *item = new QListWidgetItem(found_->shown[size_t(at)], ListBoxCanciones);
        item->setData(Qt::UserRole, at);
    }
    // The first match is selected, so the add button works without a click in the list.
    if (ListBoxCanciones->count() > 0)
        ListBoxCanciones->setCurrentRow(0);
}

} // namespace lirana::requests
