// TEMPORARY stand-in until the real router merges; deleted before the branch is done.
#include "requests/phonerouter.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QStringList>

namespace lirana::requests {

namespace {
QStringList g_names;

PhoneReply json(int status, const QJsonDocument &doc)
{
    return {status, "application/json; charset=utf-8", doc.toJson(QJsonDocument::Compact), {}};
}
} // namespace

QByteArray songId(const QString &entry)
{
    return QCryptographicHash::hash(entry.toUtf8(), QCryptographicHash::Sha256).toHex().left(16);
}

QByteArray newRoomKey()
{
    QByteArray bytes(16, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(bytes.data()), 4);
    return bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

PhoneRouter::PhoneRouter(SongQueue &queue, LibrarySource library, NowSource now)
    : queue_(queue), library_(std::move(library)), now_(std::move(now))
{
}

PhoneReply PhoneRouter::route(const PhoneRequest &request)
{
    const QByteArray prefix = "/k/" + key_ + "/";
    if (key_.isEmpty() || !request.path.startsWith(prefix))
        return {404, "text/plain; charset=utf-8", "No encontrado", {}};
    const QByteArray rest = request.path.mid(prefix.size());
    if (rest == "api/estado" || rest == "api/cola") {
        QJsonArray cola;
        for (const QString &name : g_names)
            cola.append(QJsonObject{{"cantante", name}});
        return json(200, QJsonDocument(cola));
    }
    if (rest == "api/pedidos" && request.method == "POST") {
        const QString name = QJsonDocument::fromJson(request.body).object().value("cantante").toString().trimmed();
        for (QChar c : name)
            if (c.category() == QChar::Other_Control)
                return json(400, QJsonDocument(QJsonObject{{"error", "x"}}));
        if (name.isEmpty() || name.size() > 30)
            return json(400, QJsonDocument(QJsonObject{{"error", "x"}}));
        g_names << name;
        return json(201, QJsonDocument(QJsonObject{{"id", g_names.size()}}));
    }
    if (rest.startsWith("api/pedidos/") && request.method == "DELETE")
        return json(403, QJsonDocument(QJsonObject{{"error", "x"}}));
    return json(404, QJsonDocument(QJsonObject{{"error", "No existe."}}));
}

} // namespace lirana::requests
