#pragma once
// The "Buscar" box: a line edit that also takes the keys a search needs
// (Up, Down, Page Up, Page Down, Enter, Escape) before any shortcut does.

#include <QLineEdit>

namespace lirana {

class SearchBox : public QLineEdit {
    Q_OBJECT
public:
    explicit SearchBox(QWidget *parent = nullptr) : QLineEdit(parent) {}

signals:
    void moveHighlight(int lines);  // -1 Up, +1 Down, ±pages as lines
    void taken();                   // Enter
    void cancelled();               // Escape

protected:
    bool event(QEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
};

} // namespace lirana
