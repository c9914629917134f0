// The main of every test executable: a QApplication on the X display when
// there is one (scripts/test starts Xvfb), else on the offscreen platform.

#include "app/application.h"
#include "core/leakcheck.h"

#include <gtest/gtest.h>
#include <clocale>

int main(int argc, char **argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Tests put the OpenGL path to work on any machine, so its contexts are
    // always shared, as the program shares them where OpenGL may be used.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    lirana::Application app(argc, argv);
    const int failed = RUN_ALL_TESTS();
    lirana::checkLeaksNow();
    return failed;
}
