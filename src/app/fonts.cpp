/*
 * Makes the layout's font family usable by the first way that works: already installed, loaded
 * from the listed files, or replaced by substitutes.
 */
#include "app/fonts.h"

#include "app/layout.h"

#include <QFile>
#include <QFont>
#include <QFontDatabase>

namespace lirana {

void installWindowFonts()
{
    const QString family = QString::fromLatin1(layout::kFontFamily);
    if (QFontDatabase::hasFamily(family))
        return;
    bool loaded = false;
    for (const char *file : layout::kFontFiles)
        if (QFile::exists(QString::fromLatin1(file)))
            loaded |= QFontDatabase::addApplicationFont(QString::fromLatin1(file)) >= 0;
    // One loaded file is enough; addApplicationFont returns -1 on failure.
    if (!loaded)
        QFont::insertSubstitutions(family, {QStringLiteral("Liberation Sans"),
                                            QStringLiteral("DejaVu Sans")});
}

} // namespace lirana
