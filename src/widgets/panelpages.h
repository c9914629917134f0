#pragma once
// The control panel's pages: below the panel's own controls, one page for
// each part that adds settings, all of one fixed height, so the panel never
// grows. A part stacks its rows on its page from the top; a hidden row
// leaves no gap.

#include <QTabWidget>

class QLabel;

namespace lirana {

class PanelPages : public QTabWidget {
    Q_OBJECT
public:
    // At the left, top and width given; as tall as the tabs and contentHeight.
    PanelPages(QWidget *panel, const QPoint &topLeft, int width, int contentHeight);
    // A new page, last of the tabs, contentHeight tall: the tabs' height is
    // known once they have one.
    QWidget *addPage(const QString &title);

private:
    int contentHeight_;
};

// A row of the given height below the page's other rows. What a part puts
// on it is placed in the row's own coordinates.
QWidget *addRow(QWidget *page, int height);

// A caption for a control on a row: a label in the panel's silver at rect,
// whose text also names the control for assistive tools.
QLabel *captionFor(QWidget *control, const char *caption, const QRect &rect);

// Shows the page among its tabs.
void bringForward(QWidget *page);
// Shows the page a control lies on, if it lies on one.
void showPageOf(QWidget *control);

} // namespace lirana
