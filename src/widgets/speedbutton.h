#pragma once
// A flat button of the title bar. Its caption marks the command character
// with "&"; it never takes the keyboard focus.

#include <QRect>
#include <QWidget>
#include <functional>

namespace lirana {

class SpeedButton : public QWidget {
    Q_OBJECT
public:
    explicit SpeedButton(const QString &caption, QWidget *parent = nullptr);

    std::function<void()> OnClick;

    // Runs the click handler directly: what it throws reaches the caller.
    void click();

    QString caption() const { return caption_; }
    // The character after "&", or a null QChar when there is none.
    QChar commandChar() const { return command_; }
    void setTextColor(const QColor &c);

protected:
    void paintEvent(QPaintEvent *) override;
    void enterEvent(QEnterEvent *) override;
    void leaveEvent(QEvent *) override;
    void mousePressEvent(QMouseEvent *) override;
    void mouseReleaseEvent(QMouseEvent *) override;

private:
    QString caption_;
    QString shown_;   // caption without the "&"
    int underline_ = -1;
    QChar command_;
    bool hover_ = false;
    bool down_ = false;
};

// A command a part adds to the title bar: a button below the bar's height,
// never seen, that the key map reaches through its character.
struct CommandKey {
    const char *caption;  // "&b": the character after "&"
    QRect rect;
    std::function<void()> run;
};

// The command character of a caption: the character after a single "&".
QChar commandCharOf(const QString &caption);

} // namespace lirana
