/*
 * Settles where the server listens and builds the page addresses that show it. readServerPlace
 * takes port and address from the settings file, falls back to firstNetworkAddress when no address
 * is set, and returns either a complete place or an error text. The two URL functions then format
 * such a place with a key.
 */
#include "requests/serverplace.h"

#include "requests/requestsconstants.h"

#include <QNetworkInterface>
#include <QSettings>

#include <algorithm>

namespace lirana::requests {

std::variant<ServerPlace, QString> readServerPlace(const QString &iniPath)
{
    QSettings ini(iniPath, QSettings::IniFormat);
    ini.beginGroup(QLatin1String(kServerSection));
    ServerPlace place;

    const QString portText = ini.value(QLatin1String(kPortKey)).toString().trimmed();
    if (portText.isEmpty()) {
        place.port = kDefaultPort;
    } else {
        bool ok = false;
        const uint port = portText.toUInt(&ok);
        // toUInt takes 32-bit numbers, so 70000 parses; without the range test the cast to 16 bits
        // would make it 4464.
        if (!ok || port == 0 || port > 65535)
            return QString::fromUtf8(kBadPortText).arg(portText);
        place.port = static_cast<quint16>(port);
    }

    const QString addressText = ini.value(QLatin1String(kAddressKey)).toString().trimmed();
    if (addressText.isEmpty()) {
        place.address = firstNetworkAddress();
        if (place.address.isNull())
            return QString::fromUtf8(kNoNetworkText);
    } else if (!place.address.setAddress(addressText)
               || place.address.protocol() != QAbstractSocket::IPv4Protocol) {
        // An IPv6 text such as "::1" parses, yet ends here too, as a place is IPv4.
        return QString::fromUtf8(kBadAddressText).arg(addressText);
    }
    return place;
}

QHostAddress firstNetworkAddress()
{
    const auto up = QNetworkInterface::IsUp | QNetworkInterface::IsRunning;
    for (const QNetworkInterface &nic : QNetworkInterface::allInterfaces()) {
        // Both flags must be set: an interface that is enabled but not running is passed over.
        if ((nic.flags() & up) != up || (nic.flags() & QNetworkInterface::IsLoopBack))
            continue;
        for (const QNetworkAddressEntry &entry : nic.addressEntries()) {
            const QHostAddress a = entry.ip();
            if (a.protocol() == QAbstractSocket::IPv4Protocol && !a.isLoopback())
                return a;
        }
    }
    return {};
}

namespace {
QString urlAt(const char *format, const ServerPlace &place, const QByteArray &key)
{
    // Each arg() fills the lowest-numbered marker left, so a format numbers address, port and key
    // in that order.
    return QString::fromLatin1(format).arg(place.address.toString()).arg(place.port).arg(QString::fromLatin1(key));
}
} // namespace

QString pageUrl(const ServerPlace &place, const QByteArray &key)
{
    return urlAt(kPageUrl, place, key);
}

QString hostPageUrl(const ServerPlace &place, const QByteArray &hostKey)
{
    return urlAt(kHostUrl, place, hostKey);
}

} // namespace lirana::requests
