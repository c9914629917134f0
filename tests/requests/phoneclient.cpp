/*
 * Plays the phone's side of the tests and reads the host's list boxes. http() blocks its caller
 * but spins a local event loop, so a server living in the same thread can answer meanwhile.
 * writeServerSettings() takes a port such as freePort() finds, and consoleRows() builds on
 * lines().
 */
#include "phoneclient.h"

#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QListWidget>
#include <QRegularExpression>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTcpServer>
#include <QTimer>

namespace lirana::test {

QJsonValue Reply::json() const
{
    const QJsonDocument doc = QJsonDocument::fromJson(body);
    // A body that is not JSON gives an empty object here, not an error.
    return doc.isArray() ? QJsonValue(doc.array()) : QJsonValue(doc.object());
}

Reply http(const QByteArray &method, const QString &url, const QByteArray &body)
{
    QNetworkAccessManager net;
    QNetworkRequest request{QUrl(url)};
    if (!body.isEmpty())
        request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
    QNetworkReply *reply = net.sendCustomRequest(request, method, body);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    loop.exec();
    // When the timer ends the wait before any headers came, the status attribute is unset and
    // toInt() makes it 0.
    Reply out{reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), reply->readAll()};
    delete reply;
    return out;
}

quint16 freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    // probe closes on return, which frees the port for the server under test.
    return probe.serverPort();
}

bool writeServerSettings(const QString &programFolder, quint16 port)
{
    QFile ini(programFolder + QStringLiteral("Config/Pedidos.ini"));
    return ini.open(QIODevice::WriteOnly)
        && ini.write(QStringLiteral("[pedidos]\npuerto=%1\ndireccion=127.0.0.1\n").arg(port).toUtf8()) > 0;
}

QStringList lines(const QListWidget &list)
{
    QStringList out;
    for (int i = 0; i < list.count(); ++i)
        out << list.item(i)->text();
    return out;
}

QStringList consoleRows(const QListWidget &list)
{
    static const QRegularExpression wait(QStringLiteral("   (unos \\d+ minutos|un minuto)$"));
    QStringList out = lines(list);
    for (QString &row : out)
        row.remove(wait);
    return out;
}

} // namespace lirana::test
