#pragma once
// The application object: title, tool-tip look, libmpv's numeric locale and
// the built-in resources, set up once for the program and for the tests.

#include "core/product.h"

#include <QApplication>

namespace lirana {

// Qt's own texts in the program's language (Debian: qt6-translations-l10n).
inline constexpr char kQtTranslation[] = "qtbase_es";
// The locale every category Qt reads from the environment is set to.
inline constexpr char kSystemLocaleName[] = "es_ES.UTF-8";

class Application : public QApplication {
    Q_OBJECT
public:
    Application(int &argc, char **argv);
};

} // namespace lirana
