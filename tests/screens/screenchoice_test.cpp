// Which screen the singers' window takes and how the list names screens.

#include "screens/screenchoice.h"

#include "fixtures.h"

#include <gtest/gtest.h>

using namespace lirana::screens;

namespace {

// Calls the functions directly with literal screens and names, so none of the cases depends on the
// monitors really attached. The functions make one chain: the text of the setting becomes a name,
// the name shapes the list, chosenIndex finds its row, and stageScreen says whether that name gets
// a window given where the console is. An empty name stands for no screen in every link.
const QList<ScreenInfo> kScreens = {{QStringLiteral("eDP-1"), {1366, 768}}, {QStringLiteral("HDMI-1"), {1920, 1080}}};

TEST(ScreenChoice, TheListIsNoneThenEachScreenByNameAndSize)
{
    const QList<ScreenListEntry> expected = {
        {QStringLiteral("Ninguna"), QString()},
        {QStringLiteral("eDP-1 — 1366 × 768"), QStringLiteral("eDP-1")},
        {QStringLiteral("HDMI-1 — 1920 × 1080"), QStringLiteral("HDMI-1")},
    };
    EXPECT_EQ(screenList(kScreens, QString()), expected);
    // A chosen screen that is connected adds no row, so the list is the same as with no choice.
    EXPECT_EQ(screenList(kScreens, QStringLiteral("HDMI-1")), expected);
    EXPECT_EQ(chosenIndex(expected, QStringLiteral("HDMI-1")), 2);
    // The empty name is matched like the others: it is the name held by "Ninguna", at row 0.
    EXPECT_EQ(chosenIndex(expected, QString()), 0);
}

TEST(ScreenChoice, AChosenScreenNotConnectedStaysInTheListAsTheChoice)
{
    const auto list = screenList(kScreens, QStringLiteral("DP-2"));
    // "Ninguna", the two connected screens and the missing one make 4 rows, so the missing one is
    // at index 3.
    ASSERT_EQ(list.size(), 4);
    EXPECT_EQ(list.last().text, QStringLiteral("DP-2 — sin conectar"));
    EXPECT_EQ(chosenIndex(list, QStringLiteral("DP-2")), 3);
    // Names are the system's bytes: another case is another screen.
    EXPECT_EQ(screenList(kScreens, QStringLiteral("hdmi-1")).last().text, QStringLiteral("hdmi-1 — sin conectar"));
}

TEST(ScreenChoice, TheSingersWindowGoesOnlyToAConnectedScreenOtherThanTheConsoles)
{
    struct Case {
        const char *chosen, *console, *expected;
    };
    const Case cases[] = {
        {"HDMI-1", "eDP-1", "HDMI-1"},
        {"", "eDP-1", ""},         // Ninguna
        {"DP-2", "eDP-1", ""},     // not connected: one window until it is
        {"eDP-1", "eDP-1", ""},    // the console's own screen would be covered
        {"HDMI-1", "HDMI-1", ""},  // the host's window was moved onto it
        {"HDMI-1", "", "HDMI-1"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(stageScreen(kScreens, QString::fromUtf8(c.chosen), QString::fromUtf8(c.console)),
                  QString::fromUtf8(c.expected))
            << c.chosen << " with the console on " << c.console;
}

TEST(ScreenChoice, TheSettingHoldsOneName)
{
    // Blanks and line ends around the name are dropped. Two names give the empty name, not the
    // first of them.
    const std::pair<const char *, const char *> cases[] = {
        {"HDMI-1", "HDMI-1"},
        {"HDMI-1\r\n", "HDMI-1"},
        {"  HDMI-1 \r\n\r\n", "HDMI-1"},
        {"", ""},
        {"\r\n", ""},
        {"HDMI-1\r\nDP-2", ""},
    };
    for (const auto &[text, name] : cases)
        EXPECT_EQ(screenNameOfSetting(QString::fromUtf8(text)), QString::fromUtf8(name)) << text;
}

} // namespace
