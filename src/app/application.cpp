#include "app/application.h"

#include <QPalette>
#include <QToolTip>
#include <clocale>

static void initResources() { Q_INIT_RESOURCE(resources); }

namespace lirana {

Application::Application(int &argc, char **argv) : QApplication(argc, argv)
{
    initResources();
    setApplicationName(QString::fromLatin1(kApplicationTitle));
    setApplicationDisplayName(QString());
    // libmpv refuses to start unless numbers are formatted the C way, and
    // QApplication has just set the locale from the environment.
    std::setlocale(LC_NUMERIC, "C");
}

} // namespace lirana
