#include "requests/phoneserver.h"

#include "requests/requestsconstants.h"

#include <QAbstractHttpServer>
#include <QElapsedTimer>
#include <QHash>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>

#include <exception>

namespace lirana::requests {

namespace {

using StatusCode = QHttpServerResponder::StatusCode;

// Qt HttpServer (6.4) keeps a request whole in the socket's buffer until it
// is parsed; a bound on that buffer a little over the largest request we take
// means a stranger's upload never grows us by more than this.
constexpr qint64 kReadBufferBytes = kMaxHeaderBytes + kMaxBodyBytes + 4096;
constexpr int kRequestLimitBytes = kMaxHeaderBytes + kMaxBodyBytes;

QByteArray methodName(QHttpServerRequest::Method method)
{
    switch (method) {
    case QHttpServerRequest::Method::Get: return QByteArrayLiteral("GET");
    case QHttpServerRequest::Method::Put: return QByteArrayLiteral("PUT");
    case QHttpServerRequest::Method::Delete: return QByteArrayLiteral("DELETE");
    case QHttpServerRequest::Method::Post: return QByteArrayLiteral("POST");
    case QHttpServerRequest::Method::Head: return QByteArrayLiteral("HEAD");
    case QHttpServerRequest::Method::Options: return QByteArrayLiteral("OPTIONS");
    case QHttpServerRequest::Method::Patch: return QByteArrayLiteral("PATCH");
    case QHttpServerRequest::Method::Connect: return QByteArrayLiteral("CONNECT");
    case QHttpServerRequest::Method::Trace: return QByteArrayLiteral("TRACE");
    default: return QByteArrayLiteral("UNKNOWN");
    }
}

// A phone's address as one key whichever way the listener saw it.
QHostAddress plainAddress(const QHostAddress &address)
{
    bool isV4 = false;
    const quint32 v4 = address.toIPv4Address(&isV4);
    return isV4 ? QHostAddress(v4) : address;
}

// Every reply ends its connection. Qt HttpServer 6.4 would keep each one open
// whatever the client asks, and a room of phones polling every few seconds
// on kept connections would hold far more than kMaxConnections at once, all
// idle between polls; a fresh connection per request costs a handshake on
// the room's network and keeps the limit for those that are really busy.
void writeReply(QHttpServerResponder &responder, const PhoneReply &reply, bool head)
{
    responder.writeStatusLine(StatusCode(reply.status));
    if (!reply.contentType.isEmpty())
        responder.writeHeader(QByteArrayLiteral("Content-Type"), reply.contentType);
    responder.writeHeader(QByteArrayLiteral("Content-Length"),
                          QByteArray::number(reply.body.size()));
    for (const auto &header : reply.headers)
        responder.writeHeader(header.first, header.second);
    responder.writeHeader(QByteArrayLiteral("Connection"), QByteArrayLiteral("close"));
    // A reply to HEAD says how long the body would be and sends none.
    responder.writeBody(head ? QByteArray() : reply.body);
}

PhoneReply jsonReply(int status, const char *json)
{
    PhoneReply reply;
    reply.status = status;
    reply.contentType = QByteArrayLiteral("application/json; charset=utf-8");
    reply.body = json;
    return reply;
}

// Requests per address: a bucket of kRateBurst tokens refilled at
// kRatePerSecond. A full bucket is the same as none, so those are the ones
// forgotten when the table grows.
class RateLimiter {
public:
    RateLimiter() { clock_.start(); }

    bool take(const QHostAddress &address)
    {
        const qint64 now = clock_.elapsed();
        auto it = buckets_.find(address);
        if (it == buckets_.end()) {
            if (buckets_.size() >= kRateAddresses)
                forgetIdle(now);
            // Still full of busy addresses: a newcomer waits rather than
            // letting the table grow without end.
            if (buckets_.size() >= kRateAddresses)
                return false;
            it = buckets_.insert(address, Bucket{double(kRateBurst), now});
        }
        Bucket &bucket = *it;
        bucket.tokens = refilled(bucket, now);
        bucket.lastMs = now;
        if (bucket.tokens < 1.0)
            return false;
        bucket.tokens -= 1.0;
        if (now - lastSweepMs_ > kSweepMs)
            forgetIdle(now);
        return true;
    }

private:
    struct Bucket {
        double tokens = 0;
        qint64 lastMs = 0;
    };
    static constexpr qint64 kSweepMs = 10000;

    static double refilled(const Bucket &bucket, qint64 now)
    {
        return qMin(double(kRateBurst),
                    bucket.tokens + double(now - bucket.lastMs) * kRatePerSecond / 1000.0);
    }

    void forgetIdle(qint64 now)
    {
        lastSweepMs_ = now;
        for (auto it = buckets_.begin(); it != buckets_.end();)
            it = refilled(*it, now) >= kRateBurst ? buckets_.erase(it) : std::next(it);
    }

    QElapsedTimer clock_;
    QHash<QHostAddress, Bucket> buckets_;
    qint64 lastSweepMs_ = 0;
};

class Listener;

// One connection's limits, beside Qt's parser: its idle time, the time and
// bytes of its request. A child of its socket, so it goes with it.
class Connection : public QObject {
    Q_OBJECT
public:
    Connection(QTcpSocket *socket, Listener *listener, QObject *httpServer);
    ~Connection() override { release(); }

    // Its one reply was written: the connection closes once it is sent.
    void finish();
    // Writes a fixed 413 and closes.
    void refuse();
    bool finished() const { return finished_; }

private:
    void received();
    void stopReading();
    void release();

    QTcpSocket *socket_;
    Listener *listener_;
    QObject *httpServer_;
    QTimer idle_;
    QTimer request_;
    qint64 requestBytes_ = 0;
    bool finished_ = false;
    bool counted_ = true;
};

// Makes each connection's socket itself so that our limits see its bytes
// before Qt's parser does, and closes a connection over the limit at once.
class Listener : public QTcpServer {
public:
    explicit Listener(QObject *httpServer) : httpServer_(httpServer) {}

    ~Listener() override
    {
        // The connections go first, while the count they give back still exists.
        closeAll();
        qDeleteAll(sockets());
    }

    void closeAll()
    {
        for (QTcpSocket *socket : sockets())
            socket->abort();
    }

    void connectionGone() { --open_; }

protected:
    void incomingConnection(qintptr descriptor) override
    {
        auto *socket = new QTcpSocket(this);
        if (!socket->setSocketDescriptor(descriptor)) {
            delete socket;
            return;
        }
        if (open_ >= kMaxConnections) {
            socket->abort();
            delete socket;
            return;
        }
        ++open_;
        socket->setReadBufferSize(kReadBufferBytes);
        new Connection(socket, this, httpServer_);
        addPendingConnection(socket);
    }

private:
    QList<QTcpSocket *> sockets() const
    {
        return findChildren<QTcpSocket *>(QString(), Qt::FindDirectChildrenOnly);
    }

    QObject *httpServer_;
    int open_ = 0;
};

Connection::Connection(QTcpSocket *socket, Listener *listener, QObject *httpServer)
    : QObject(socket), socket_(socket), listener_(listener), httpServer_(httpServer)
{
    idle_.setSingleShot(true);
    request_.setSingleShot(true);
    connect(&idle_, &QTimer::timeout, socket_, &QTcpSocket::abort);
    connect(&request_, &QTimer::timeout, socket_, &QTcpSocket::abort);
    // Connected before Qt's parser sees the socket, so this runs first.
    connect(socket_, &QTcpSocket::readyRead, this, &Connection::received);
    connect(socket_, &QTcpSocket::bytesWritten, this, [this] { idle_.start(kIdleMs); });
    connect(socket_, &QTcpSocket::disconnected, this, &Connection::release);
    idle_.start(kIdleMs);
}

void Connection::received()
{
    if (finished_) {
        // What comes after the reply, or past the limit, is read and dropped.
        socket_->skip(socket_->bytesAvailable());
        return;
    }
    idle_.start(kIdleMs);
    // While Qt's parser holds a transaction, this is what came since it last read.
    const qint64 fresh = socket_->bytesAvailable();
    if (fresh <= 0)
        return;
    if (requestBytes_ == 0)
        request_.start(kRequestMs);
    requestBytes_ += fresh;
    if (requestBytes_ > kRequestLimitBytes)
        refuse();
}

void Connection::stopReading()
{
    finished_ = true;
    request_.stop();
    QObject::disconnect(socket_, &QTcpSocket::readyRead, httpServer_, nullptr);
    if (socket_->isTransactionStarted())
        socket_->commitTransaction();
    socket_->skip(socket_->bytesAvailable());
}

void Connection::finish()
{
    stopReading();
    socket_->disconnectFromHost();
}

void Connection::refuse()
{
    if (finished_)
        return;
    stopReading();
    const PhoneReply reply = jsonReply(413, kTooLargeJson);
    const QByteArray head = "HTTP/1.1 413 Payload Too Large\r\nContent-Type: " + reply.contentType
                            + "\r\nContent-Length: " + QByteArray::number(reply.body.size())
                            + "\r\nConnection: close\r\n\r\n";
    socket_->write(head + reply.body);
    socket_->disconnectFromHost();
}

void Connection::release()
{
    idle_.stop();
    request_.stop();
    if (counted_) {
        counted_ = false;
        listener_->connectionGone();
    }
}

class HttpServer : public QAbstractHttpServer {
public:
    explicit HttpServer(PhoneRouter &router) : router_(router) {}

protected:
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override
    {
        serve(request, socket);
        return true;
    }

    void missingHandler(const QHttpServerRequest &request, QTcpSocket *socket) override
    {
        serve(request, socket);
    }

private:
    void serve(const QHttpServerRequest &request, QTcpSocket *socket)
    {
        auto *connection = socket->findChild<Connection *>(QString(), Qt::FindDirectChildrenOnly);
        if (!connection || connection->finished())
            return;
        if (request.body().size() > kMaxBodyBytes) {
            connection->refuse();
            return;
        }
        PhoneReply reply;
        if (!rates_.take(plainAddress(socket->peerAddress()))) {
            reply = jsonReply(429, kTooManyRequestsJson);
            reply.headers.append({QByteArrayLiteral("Retry-After"), QByteArrayLiteral("1")});
        } else {
            reply = route(request);
        }
        QHttpServerResponder responder = makeResponder(request, socket);
        writeReply(responder, reply, request.method() == QHttpServerRequest::Method::Head);
        connection->finish();
    }

    PhoneReply route(const QHttpServerRequest &request)
    {
        PhoneRequest phone;
        phone.method = methodName(request.method());
        const QUrl url = request.url();
        phone.path = url.path(QUrl::FullyEncoded).toLatin1();
        phone.query = url.query(QUrl::FullyEncoded).toLatin1();
        phone.body = request.body();
        try {
            return router_.route(phone);
        } catch (const std::exception &error) {
            // A fault of ours must not reach Qt's loop; the phone sees a 500.
            qWarning("Pedidos: %s", error.what());
        } catch (...) {
            qWarning("Pedidos: error desconocido");
        }
        PhoneReply failed;
        failed.status = 500;
        return failed;
    }

    PhoneRouter &router_;
    RateLimiter rates_;
};

} // namespace

class PhoneServer::Impl {
public:
    explicit Impl(PhoneRouter &router) : http(router) {}

    HttpServer http;
    QPointer<Listener> listener;
};

PhoneServer::PhoneServer(PhoneRouter &router, QObject *parent)
    : QObject(parent), impl_(std::make_unique<Impl>(router))
{
}

PhoneServer::~PhoneServer() = default;

bool PhoneServer::start(const QHostAddress &address, quint16 port, QString *error)
{
    stop();
    auto listener = std::make_unique<Listener>(&impl_->http);
    if (!listener->listen(address, port)) {
        if (error) {
            switch (listener->serverError()) {
            case QAbstractSocket::AddressInUseError:
                *error = QString::fromUtf8(kPortInUse).arg(port);
                break;
            case QAbstractSocket::SocketAddressNotAvailableError:
                *error = QString::fromUtf8(kAddressNotAvailable).arg(address.toString());
                break;
            default:
                *error = QString::fromUtf8(kServerFailed).arg(listener->errorString());
                break;
            }
        }
        return false;
    }
    impl_->listener = listener.release();
    impl_->http.bind(impl_->listener);
    return true;
}

void PhoneServer::stop()
{
    Listener *listener = impl_->listener;
    if (!listener)
        return;
    impl_->listener = nullptr;
    listener->close();
    listener->closeAll();
    // Later, not now: stop() may come from a slot of one of its sockets.
    listener->deleteLater();
}

bool PhoneServer::isListening() const
{
    return impl_->listener && impl_->listener->isListening();
}

quint16 PhoneServer::port() const
{
    return impl_->listener ? impl_->listener->serverPort() : 0;
}

} // namespace lirana::requests

#include "phoneserver.moc"
