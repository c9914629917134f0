/*
 * Plain functions over the connected screens and the saved name, where an empty name means no
 * choice: screenList builds the lines, chosenIndex finds the saved name among them, and
 * stageScreen decides whether the second window has a place.
 */
#include "screens/screenchoice.h"

#include "screens/screensconstants.h"

#include <algorithm>

namespace lirana::screens {

QString screenEntryText(const ScreenInfo &screen)
{
    return QString::fromUtf8(kScreenEntry).arg(screen.name).arg(screen.size.width()).arg(screen.size.height());
}

namespace {

bool connected(const QList<ScreenInfo> &screens, const QString &name)
{
    return std::any_of(screens.cbegin(), screens.cend(), [&](const ScreenInfo &s) { return s.name == name; });
}

} // namespace

QList<ScreenListEntry> screenList(const QList<ScreenInfo> &screens, const QString &chosen)
{
    QList<ScreenListEntry> list{{QString::fromUtf8(kNoScreen), QString()}};
    for (const ScreenInfo &s : screens)
        list.append({screenEntryText(s), s.name});
    if (!chosen.isEmpty() && !connected(screens, chosen))
        list.append({QString::fromUtf8(kScreenMissingEntry).arg(chosen), chosen});
    return list;
}

int chosenIndex(const QList<ScreenListEntry> &list, const QString &chosen)
{
    const auto found = std::find_if(list.cbegin(), list.cend(),
                                    [&](const ScreenListEntry &e) { return e.name == chosen; });
    return found == list.cend() ? 0 : int(found - list.cbegin());
}

QString stageScreen(const QList<ScreenInfo> &screens, const QString &chosen, const QString &consoleScreen)
{
    // With the console on "HDMI-1", choosing "HDMI-1" gives an empty result; "HDMI-2" is returned
    // only while connected.
    if (chosen.isEmpty() || chosen == consoleScreen || !connected(screens, chosen))
        return {};
    return chosen;
}

QString screenNameOfSetting(const QString &text)
{
    // Trimming comes first, so "HDMI-1\n" still gives "HDMI-1", while "HDMI-1\nDP-1" gives no
    // choice.
    const QString line = text.trimmed();
    // One line: a second one is not a screen's name.
    return line.contains(QLatin1Char('\n')) || line.contains(QLatin1Char('\r')) ? QString() : line;
}

} // namespace lirana::screens
