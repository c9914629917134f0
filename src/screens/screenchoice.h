#pragma once
// Which screen the singers' window goes to, and how the control panel's
// list names the screens: logic with no window, called by the window.

#include <QList>
#include <QSize>
#include <QString>

namespace lirana::screens {

// A connected screen as the list shows it.
struct ScreenInfo {
    QString name;  // as the system gives it ("HDMI-1")
    QSize size;
};

// "HDMI-1 — 1920 × 1080".
QString screenEntryText(const ScreenInfo &screen);

// One line of the list and the name it saves; "Ninguna" saves nothing.
struct ScreenListEntry {
    QString text;
    QString name;
    bool operator==(const ScreenListEntry &o) const { return text == o.text && name == o.name; }
};

// "Ninguna", then every connected screen in the system's order, then the
// chosen one when it is not connected: the choice holds until it is.
QList<ScreenListEntry> screenList(const QList<ScreenInfo> &screens, const QString &chosen);

// The line of the list that shows the choice.
int chosenIndex(const QList<ScreenListEntry> &list, const QString &chosen);

// Where the singers' window belongs: the chosen screen while it is
// connected and is not the one the host's window is on (it would cover the
// console); empty: one window. Names are compared exactly.
QString stageScreen(const QList<ScreenInfo> &screens, const QString &chosen, const QString &consoleScreen);

// The chosen name in a setting file's text: its one line, blanks and line
// breaks at either end aside.
QString screenNameOfSetting(const QString &text);

} // namespace lirana::screens
