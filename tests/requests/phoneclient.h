#pragma once
// A phone as the tests play it: plain HTTP requests to the program's server
// on loopback, answered while the caller's event loop runs.

#include <QByteArray>
#include <QJsonValue>
#include <QString>
#include <QStringList>

class QListWidget;

namespace lirana::test {

struct Reply {
    int status = 0;   // 0: no answer (nothing listens, or 10 s went by)
    QByteArray body;
    QJsonValue json() const;  // the body's array or object
};

Reply http(const QByteArray &method, const QString &url, const QByteArray &body = {});

// A loopback port nothing listens on just now.
quint16 freePort();

// Config/Pedidos.ini in programFolder (ending in "/"): the server on 127.0.0.1 and port.
bool writeServerSettings(const QString &programFolder, quint16 port);

// The lines of a list box, as the host reads them.
QStringList lines(const QListWidget &list);
// The console's queue rows without the wait each ends with.
QStringList consoleRows(const QListWidget &list);

} // namespace lirana::test
