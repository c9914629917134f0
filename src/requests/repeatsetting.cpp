/*
 * Reads the repeat minutes from the ini file: blank, negative or non-numeric text gives the
 * default, 0 is kept, and 900 comes back as 720.
 */
#include "requests/repeatsetting.h"

#include "requests/requestsconstants.h"

#include <QSettings>

#include <algorithm>

namespace lirana::requests {

int readRepeatMinutes(const QString &iniPath)
{
    QSettings ini(iniPath, QSettings::IniFormat);
    ini.beginGroup(QLatin1String(kServerSection));
    bool ok = false;
    const int minutes = ini.value(QLatin1String(kRepeatMinutesKey)).toString().trimmed().toInt(&ok);
    if (!ok || minutes < 0)
        return kDefaultRepeatMinutes;
    return std::min(minutes, kMaxRepeatMinutes);
}

} // namespace lirana::requests
