#pragma once
// Widgets lent to another parent for a while: laid out there by their
// anchors, as if the new parent were the part of their own parent they
// covered, and given back exactly as they would be had they never left.

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QWidget>
#include <vector>

namespace lirana {

class WidgetLoan : public QObject {
public:
    explicit WidgetLoan(QObject *owner = nullptr) : QObject(owner) {}
    ~WidgetLoan() override;

    // Moves the widgets into borrower, in this order (each above the one
    // before), as shown or hidden as they are. area is the part of their
    // parent (all have the same one) that borrower stands for: borrower's
    // edges are its edges. They follow borrower's size from then on.
    void lend(const QList<QWidget *> &widgets, QWidget *borrower, const QRect &area);
    // Every widget back in its own parent, as shown or hidden as it is now,
    // placed for that parent's size now. The stacking order there is the
    // caller's.
    void giveBack();
    bool lent() const { return !items_.empty(); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Item {
        QPointer<QWidget> widget;
        QPointer<QWidget> home;
        QRect geometry;  // in home, when it left
    };
    void place();

    std::vector<Item> items_;
    QPointer<QWidget> borrower_;
    QRect area_;
};

// Shows or hides a widget the way another one is shown or hidden, for as
// long as both live.
void followVisibility(QWidget *follower, QWidget *leader);

} // namespace lirana
