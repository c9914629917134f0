#pragma once
// Where the phone page's server listens, from its setting file: the
// address (also the one the page's address shows) and the port.

#include <QHostAddress>
#include <QString>

#include <variant>

namespace lirana::requests {

struct ServerPlace {
    QHostAddress address;
    quint16 port = 0;
};

// Reads the [pedidos] section of the file; a missing file or key takes the
// default (port 8080, the first network address of the machine). A value
// that names no address or port, or a machine without a network, gives the
// Spanish text the host sees.
std::variant<ServerPlace, QString> readServerPlace(const QString &iniPath);

// The first IPv4 address, other than loopback, of a network interface that
// is up and running; null when there is none.
QHostAddress firstNetworkAddress();

// The page's address for a place and a room key: "http://192.168.1.20:8080/k/KEY/".
QString pageUrl(const ServerPlace &place, const QByteArray &key);
// The host's page's address for a place and the host's key: ".../h/HOSTKEY/".
QString hostPageUrl(const ServerPlace &place, const QByteArray &hostKey);

} // namespace lirana::requests
