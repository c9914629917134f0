// The main of every test executable: a QApplication on the X display when
// there is one (scripts/test starts Xvfb), else on the offscreen platform.

#include "app/application.h"
#include "app/leakcheck.h"

#include <gtest/gtest.h>
#include <clocale>

int main(int argc, char **argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    lirana::Application app(argc, argv);
    const int failed = RUN_ALL_TESTS();
    lirana::checkLeaksNow();
    return failed;
}
