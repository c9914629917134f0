#pragma once
// What the tests of the phones on the window share: a free port on
// loopback, the server's place written for the window, the queue list's lines.

#include <QFile>
#include <QHostAddress>
#include <QListWidget>
#include <QString>
#include <QStringList>
#include <QTcpServer>

namespace lirana::test {

inline quint16 freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// Config/Pedidos.ini of a program folder: the server on 127.0.0.1:port.
inline bool writeServerPlace(const QString &iniPath, quint16 port)
{
    QFile ini(iniPath);
    return ini.open(QIODevice::WriteOnly)
           && ini.write(QStringLiteral("[pedidos]\npuerto=%1\ndireccion=127.0.0.1\n").arg(port).toUtf8()) > 0;
}

inline QStringList lines(const QListWidget &list)
{
    QStringList out;
    for (int i = 0; i < list.count(); ++i)
        out << list.item(i)->text();
    return out;
}

} // namespace lirana::test
