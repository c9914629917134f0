#pragma once
// How long a song sung is refused again, from the phones' setting file.

#include <QString>

namespace lirana::requests {

// The minutes within which a song sung is refused again
// (repetir_minutos= in the [pedidos] section, 0: never); the default (60)
// when it is missing or no whole number, at most a night.
int readRepeatMinutes(const QString &iniPath);

} // namespace lirana::requests
