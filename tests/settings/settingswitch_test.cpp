// A check box bound to a switch setting file: the choice holds whatever the
// save does, and a save that keeps failing is said once.

#include "core/errors.h"
#include "core/settingfile.h"
#include "widgets/settingswitch.h"

#include <QCheckBox>
#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

TEST(SettingSwitch, AFailedSaveIsSaidOnceUntilASaveWorksAgain)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("Config"));
    const QString file = folder + QStringLiteral("/Interruptor.txt");
    QCheckBox box;
    QList<bool> applied;
    auto *binding = new lirana::SettingSwitch(&box, file, [&applied](bool on) {
        applied << on;
        return on;
    });

    // No folder to save in: the first failure is said, the next are not.
    box.setChecked(true);
    EXPECT_THROW(binding->clicked(), lirana::Error);
    box.setChecked(false);
    EXPECT_NO_THROW(binding->clicked());
    EXPECT_EQ(applied, (QList<bool>{true, false})) << "applied whatever the save did";
    EXPECT_FALSE(box.isChecked());

    ASSERT_TRUE(QDir().mkpath(folder));
    box.setChecked(true);
    EXPECT_NO_THROW(binding->clicked());
    EXPECT_TRUE(lirana::readSwitchSetting(file));

    ASSERT_TRUE(QDir(folder).removeRecursively());
    box.setChecked(false);
    EXPECT_THROW(binding->clicked(), lirana::Error) << "said again after a save worked";
}

TEST(SettingSwitch, ASwitchThatCannotComeOnIsSavedOff)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("Interruptor.txt"));
    lirana::writeSwitchSetting(file, true);
    QCheckBox box;
    auto *binding = new lirana::SettingSwitch(&box, file, [](bool) { return false; });

    binding->load();
    EXPECT_FALSE(box.isChecked());
    EXPECT_FALSE(lirana::readSwitchSetting(file)) << "not tried again at every start";

    box.setChecked(true);
    binding->clicked();
    EXPECT_FALSE(box.isChecked());
    EXPECT_FALSE(lirana::readSwitchSetting(file));
}

} // namespace
