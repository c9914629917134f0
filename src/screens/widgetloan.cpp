/*
 * Moves widgets to another parent and back. lend records each one's parent and geometry, reparents
 * it and places it; the event filter places them again whenever the borrower resizes, until
 * giveBack undoes the loan. A separate small filter object keeps one widget's visibility in step
 * with another's.
 */
#include "screens/widgetloan.h"

#include "widgets/controls.h"

#include <QEvent>

namespace lirana {

WidgetLoan::~WidgetLoan()
{
    // Widgets left in the borrower would be deleted with it, as its children.
    giveBack();
}

void WidgetLoan::lend(const QList<QWidget *> &widgets, QWidget *borrower, const QRect &area)
{
    // One loan at a time: items_ and area_ describe a single borrower.
    giveBack();
    borrower_ = borrower;
    area_ = area;
    for (QWidget *w : widgets) {
        if (!w)
            continue;
        items_.push_back({w, w->parentWidget(), w->geometry()});
        // A new parent hides a widget; it keeps what it was.
        const bool hidden = w->isHidden();
        w->setParent(borrower);
        w->setVisible(!hidden);
    }
    place();
    borrower->installEventFilter(this);
}

void WidgetLoan::giveBack()
{
    if (borrower_)
        borrower_->removeEventFilter(this);
    for (const Item &item : items_) {
        if (!item.widget || !item.home)
            continue;
        // isHidden is the widget's own state, so one shown inside a hidden parent still counts as
        // shown.
        const bool hidden = item.widget->isHidden();
        item.widget->setParent(item.home);
        reanchor(item.widget, item.geometry);
        item.widget->setVisible(!hidden);
    }
    items_.clear();
    borrower_ = nullptr;
}

void WidgetLoan::place()
{
    if (!borrower_)
        return;
    // With area_ starting at (0, 30), a widget that left from (10, 50) starts at (10, 20) before
    // its anchors are applied.
    for (const Item &item : items_)
        if (item.widget)
            item.widget->setGeometry(anchoredRect(item.geometry.translated(-area_.topLeft()),
                                                  anchorsOf(item.widget), area_.size(), borrower_->size()));
}

bool WidgetLoan::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == borrower_ && event->type() == QEvent::Resize)
        place();
    return false;
}

namespace {

class VisibilityFollower : public QObject {
public:
    VisibilityFollower(QWidget *follower, QWidget *leader) : QObject(follower), follower_(follower), leader_(leader)
    {
        leader->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Hiding the leader's parent also sends Hide, but isHidden stays false then, so the
        // follower keeps its own state.
        if (watched == leader_ && follower_ && (event->type() == QEvent::Show || event->type() == QEvent::Hide))
            follower_->setVisible(!leader_->isHidden());
        return false;
    }

private:
    QPointer<QWidget> follower_, leader_;
};

} // namespace

void followVisibility(QWidget *follower, QWidget *leader)
{
    new VisibilityFollower(follower, leader);
    follower->setVisible(!leader->isHidden());
}

} // namespace lirana
