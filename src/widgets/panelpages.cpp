/*
 * Builds tab pages of one fixed height with their rows and captions, and finds the way back from a
 * control to its page. A page must come from addPage, which gives it a vertical layout ending in a
 * stretch; addRow relies on both. showPageOf climbs from a control to its page and hands that to
 * bringForward, which climbs on to the tab widget.
 */
#include "widgets/panelpages.h"

#include "widgets/controls.h"
#include "widgets/look.h"

#include <QLabel>
#include <QStackedWidget>
#include <QTabBar>
#include <QVBoxLayout>

namespace lirana {

namespace {
constexpr int kPageTopMargin = 2;
} // namespace

PanelPages::PanelPages(QWidget *panel, const QPoint &topLeft, int width, int contentHeight)
    : QTabWidget(panel), contentHeight_(contentHeight)
{
    setGeometry(QRect(topLeft, QSize(width, tabBar()->sizeHint().height() + contentHeight)));
    setDocumentMode(true);
    // Like the panel's buttons: clicking a tab never takes the keyboard.
    setFocusPolicy(Qt::NoFocus);
    tabBar()->setFocusPolicy(Qt::NoFocus);
}

QWidget *PanelPages::addPage(const QString &title)
{
    auto *page = new QWidget;
    page->setAccessibleName(title);
    auto *rows = new QVBoxLayout(page);
    rows->setContentsMargins(0, kPageTopMargin, 0, 0);
    rows->setSpacing(0);
    rows->addStretch();
    addTab(page, title);
    // The constructor's sum again, because the bar's height hint changes once it holds a tab.
    resize(width(), tabBar()->sizeHint().height() + contentHeight_);
    return page;
}

QWidget *addRow(QWidget *page, int height)
{
    auto *rows = static_cast<QVBoxLayout *>(page->layout());
    auto *row = new QWidget(page);
    row->setFixedHeight(height);
    // Before the stretch that keeps the rows at the top.
    rows->insertWidget(rows->count() - 1, row);
    return row;
}

QLabel *captionFor(QWidget *control, const char *caption, const QRect &rect)
{
    const QString text = QString::fromUtf8(caption);
    auto *label = new QLabel(text, control->parentWidget());
    label->setGeometry(rect);
    // As the panel's own captions ("Portada").
    QFont font = label->font();
    font.setPixelSize(look::kLabelFontPixels);
    font.setBold(true);
    label->setFont(font);
    setWindowTextColor(label, look::kLabelColor);
    label->setBuddy(control);
    control->setAccessibleName(text);
    return label;
}

void bringForward(QWidget *page)
{
    // The tab widget keeps its pages in an inner stacked widget, so it is not their direct parent.
    // A page outside any tabs changes nothing.
    for (QWidget *w = page->parentWidget(); w; w = w->parentWidget()) {
        if (auto *tabs = qobject_cast<QTabWidget *>(w)) {
            tabs->setCurrentWidget(page);
            return;
        }
    }
}

void showPageOf(QWidget *control)
{
    for (QWidget *w = control; w && w->parentWidget(); w = w->parentWidget()) {
        QWidget *stack = w->parentWidget();
        // A page is the widget whose parent is the stack and whose grandparent is the tab widget.
        if (qobject_cast<QStackedWidget *>(stack) && qobject_cast<QTabWidget *>(stack->parentWidget())) {
            bringForward(w);
            return;
        }
    }
}

} // namespace lirana
