#pragma once
// "Cola": the host's console of the rotation, a panel of the host's window
// only (never lent to the singers' screen). The queue with each request's
// key and wait, the host's moves, holds and removals, a walk-up singer's
// request (a name and a song found as "b" finds it) and the night's
// history, newest first. Every action is a function taking a request's id
// or a singer, so another control can do exactly what the panel does.

#include "requests/rotation.h"
#include "widgets/controls.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QFontMetrics;
class QImage;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSpinBox;

namespace lirana {

class Dialogs;
struct Library;

namespace requests {

// A queue line on the console: "Ana — Tema", then the key when one is set,
// the hold, and the estimate when there is one.
QString consoleQueueLine(const QueueEntry &entry, bool held, const QString &estimate);
// A history line: "21:05  Ana — Tema  Tono +2" (no singer for a song not
// from the queue).
QString historyLine(qint64 time, const QString &singer, const QString &path, int key);
// An address cut into lines of at most width pixels in the font, after a
// '/' where one falls near the end of a line: a URL has no spaces to wrap at.
QString addressLines(const QString &url, const QFontMetrics &metrics, int width);

class QueuePanel : public Panel {
    Q_OBJECT
public:
    using LibrarySource = std::function<std::shared_ptr<const Library>()>;
    QueuePanel(SongQueue &queue, LibrarySource library, std::shared_ptr<Dialogs> dialogs, QWidget *parent);

    // The texts of the queue rows' waits, in queue order; none by default
    // (no estimate shown).
    void setEstimate(std::function<QStringList()> estimate);

    QLabel *LabelTitulo = nullptr;
    QLabel *LabelCerrar = nullptr;           // " X "
    QListWidget *ListBoxTurnos = nullptr;    // the queue, first to sing on top
    QPushButton *ButtonPrimero = nullptr, *ButtonSubir = nullptr, *ButtonBajar = nullptr;
    QPushButton *ButtonQuitar = nullptr;
    QPushButton *ButtonEspera = nullptr, *ButtonVolver = nullptr;
    QSpinBox *SpinTono = nullptr;            // the selected request's key
    QLineEdit *EditNombre = nullptr;
    QLineEdit *EditCancion = nullptr;        // searched as "b" searches
    QListWidget *ListBoxCanciones = nullptr; // the songs found
    QPushButton *ButtonAgregar = nullptr;
    QListWidget *ListBoxHistoria = nullptr;  // newest first
    QLabel *LabelRemoto = nullptr;           // the host's own page's QR code
    QLabel *LabelRemotoDireccion = nullptr;  // and its address

    // Shows the panel on top, or hides it.
    void open();
    void close();
    // Redraws the lists from the queue (the history only when it changed).
    void refresh();
    // The host's own page: its address and QR code (one pixel a module);
    // an empty address shows neither.
    void setRemote(const QString &url, const QImage &code);

    // The console's actions, by request id or singer; false when nothing
    // changed.
    bool moveToTop(quint64 id);
    bool moveBy(quint64 id, int places);
    bool remove(quint64 id);
    bool hold(quint64 id, bool held);   // the request's singer
    bool setKey(quint64 id, int key);
    // A walk-up singer's request of the library's song at index. A repeat
    // refused is added after the host's yes; other refusals are said. The
    // refusal, or empty when it was added.
    QString addRequest(const QString &singer, int songIndex);

private:
    quint64 selected() const;   // 0: none
    void findSongs();
    void selectionChanged();

    SongQueue &queue_;
    Rotation rotation_;
    LibrarySource library_;
    std::shared_ptr<Dialogs> dialogs_;
    std::function<QStringList()> estimate_;
    std::shared_ptr<const Library> found_;   // the library ListBoxCanciones shows songs of
    quint64 historyShown_ = 0;               // the queue's history version shown
};

} // namespace requests
} // namespace lirana
