#pragma once
// The singers' screen: the list of screens on the control panel's page,
// kept in its own setting file; the singers' window on the chosen screen
// with what the room sees; the console's picture in the video's place
// meanwhile; screens plugged and unplugged while the program runs.

#include <QList>
#include <QObject>
#include <QRect>
#include <QString>

class QComboBox;
class QLabel;
class QScreen;
class QWidget;

namespace lirana {

class ConsolePicture;
class SingersWindow;
class VideoPlayer;
class WidgetLoan;

class StagePart : public QObject {
    Q_OBJECT
public:
    struct Needs {
        QString programFolder;  // ending in "/"
        QWidget *console = nullptr;     // the host's window
        VideoPlayer *player = nullptr;  // may be null: no video could be set up
        QRect videoArea;                // the video's place in the host's window
        QWidget *cover = nullptr;       // the cover; its own button stays the host's
        QWidget *coverButton = nullptr;
        // What the room sees, bottom to top; lent to the singers' window.
        QList<QWidget *> room;
        QWidget *page = nullptr;        // the control panel's page
    };
    StagePart(const Needs &needs, QObject *parent);
    ~StagePart() override;

    // The start-up loading: the screen chosen.
    void load();

    QLabel *LabelPantalla = nullptr;          // "Pantalla de cantantes"
    QComboBox *ComboBoxPantalla = nullptr;    // "Ninguna", "HDMI-1 — 1920 × 1080"
    SingersWindow *FormCantantes = nullptr;   // the singers' window; null while one window
    ConsolePicture *PanelConsola = nullptr;   // the room's picture on the host's window

    void ComboBoxPantallaChange();
    // The chosen screen, connected or not; empty: "Ninguna".
    const QString &pantalla() const { return pantalla_; }

signals:
    // The room's widgets are back in the host's window: their stacking
    // order there is the window's.
    void returned();
    // The singers' window opened or closed.
    void changed();

private:
    void fillScreenList();
    // The singers' window opened, moved or closed for the choice and the
    // screens connected now.
    void apply();
    void open(QScreen *screen);
    void close();

    QString folder_;
    QWidget *console_;
    VideoPlayer *player_;
    QWidget *cover_;
    QWidget *coverButton_;
    QList<QWidget *> room_;
    QString pantalla_;
    QString stageScreen_;                 // the screen FormCantantes covers
    WidgetLoan *roomLoan_ = nullptr;      // the room's widgets, while on FormCantantes
    WidgetLoan *coverButtonLoan_ = nullptr; // the cover's own button, kept on the console
    QWidget *coverButtons_ = nullptr;     // its place over PanelConsola
};

} // namespace lirana
