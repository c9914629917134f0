#pragma once
// Small controls of the main window: a panel with an optional caption, the
// scratch text buffer, and anchoring of children to their parent's edges.

#include <QFrame>
#include <QPlainTextEdit>

namespace lirana {

// A flat or raised panel that paints its background and, optionally, a caption.
class Panel : public QFrame {
    Q_OBJECT
public:
    explicit Panel(QWidget *parent = nullptr);
    void setColor(const QColor &c);       // own background colour
    void setRaised(bool raised);          // the raised outer bevel
    void setCaption(const QString &caption);
    QString caption() const { return caption_; }
    void setCaptionAlignment(Qt::Alignment a);
    // A caption wider than the panel goes on over more lines.
    void setCaptionWrap(bool wrap) { wrap_ = wrap; update(); }

protected:
    void paintEvent(QPaintEvent *e) override;

private:
    QString caption_;
    Qt::Alignment align_ = Qt::AlignCenter;
    bool wrap_ = false;
};

// A multi-line text box that keeps its text exactly, line breaks as CR LF,
// the way the program's setting files are read and written through it.
class Memo : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit Memo(QWidget *parent = nullptr);
    QString text() const { return text_; }
    // A lone CR or a lone LF becomes CR LF; nothing else changes.
    void setText(const QString &text);
    void clear();

private:
    QString text_;
};

// Which edges of its parent a control keeps its distance to when the parent
// is resized. With none, the control's centre keeps its proportional place.
enum Anchor { AnchorLeft = 1, AnchorTop = 2, AnchorRight = 4, AnchorBottom = 8 };
void setAnchors(QWidget *control, int anchors);
// The anchors set; a control never given any keeps its place (left and top).
int anchorsOf(const QWidget *control);
// Where a control at r in a parent of size before lies once the parent has
// size after, by its anchors.
QRect anchoredRect(const QRect &r, int anchors, QSize before, QSize after);
// A control back in the parent it is anchored in after a stay elsewhere:
// from geometry, its place when it left, to its place for the parent's
// size now, as if it had never left.
void reanchor(QWidget *control, const QRect &geometry);

// A panel over the video in the title banner's look: white Tahoma on its
// dark blue.
void dressAsBanner(Panel *panel, const QWidget *banner);

// How much larger the room's banners and notices are drawn in the window
// the widget is in now than in the host's: 1.8 on a singers' screen 1080
// pixels high.
double roomScale(const QWidget *widget);
// The font with its pixel size scaled.
QFont scaledFont(QFont font, double scale);

// The colour of a label's or a check box's own text (its check mark keeps its own).
void setWindowTextColor(QWidget *w, const QColor &c);

} // namespace lirana
