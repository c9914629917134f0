#include "requests/phoneserver.h"

#include "requests/requestsconstants.h"

#include <QAbstractHttpServer>
#include <QElapsedTimer>
#include <QHash>
#include <QHttpServerRequest>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThreadPool>
#include <QTimer>
#include <QUrl>

#include <deque>
#include <sys/resource.h>
#include <unistd.h>
#include <exception>
#include <utility>

namespace lirana::requests {

namespace {

// Qt HttpServer (6.4) keeps a request whole in the socket's buffer until it
// is parsed; a bound on that buffer a little over the largest request we take
// means a stranger's upload never grows us by more than this.
constexpr qint64 kReadBufferBytes = kMaxHeaderBytes + kMaxBodyBytes + 4096;
// A body of kMaxBodyBytes sent in chunks comes with their sizes and line
// breaks; what is past this on the wire is more than any body we take.
constexpr qint64 kBodyWireBytes = kMaxBodyBytes + 1024;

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

QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200: return QByteArrayLiteral("OK");
    case 201: return QByteArrayLiteral("Created");
    case 400: return QByteArrayLiteral("Bad Request");
    case 403: return QByteArrayLiteral("Forbidden");
    case 404: return QByteArrayLiteral("Not Found");
    case 405: return QByteArrayLiteral("Method Not Allowed");
    case 409: return QByteArrayLiteral("Conflict");
    case 413: return QByteArrayLiteral("Payload Too Large");
    case 429: return QByteArrayLiteral("Too Many Requests");
    case 503: return QByteArrayLiteral("Service Unavailable");
    default: return QByteArrayLiteral("Internal Server Error");
    }
}

// Every reply ends its connection. Qt HttpServer 6.4 would keep each one open
// whatever the client asks, and a room of phones polling every few seconds
// on kept connections would hold far more than kMaxConnections at once, all
// idle between polls; a fresh connection per request costs a handshake on
// the room's network and keeps the limit for those that are really busy.
// Written by us rather than by Qt's responder, which lives only as long as
// the request's handler: a search's reply comes later.
QByteArray replyBytes(const PhoneReply &reply, bool head)
{
    QByteArray out = "HTTP/1.1 " + QByteArray::number(reply.status) + ' '
                     + reasonPhrase(reply.status) + "\r\n";
    if (!reply.contentType.isEmpty())
        out += "Content-Type: " + reply.contentType + "\r\n";
    out += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n";
    for (const auto &header : reply.headers)
        out += header.first + ": " + header.second + "\r\n";
    out += "Connection: close\r\n\r\n";
    // A reply to HEAD says how long the body would be and sends none.
    if (!head)
        out += reply.body;
    return out;
}

PhoneReply jsonReply(int status, const char *json)
{
    PhoneReply reply;
    reply.status = status;
    reply.contentType = QByteArrayLiteral("application/json; charset=utf-8");
    reply.body = json;
    return reply;
}

PhoneReply tryAgain(int status, const char *json)
{
    PhoneReply reply = jsonReply(status, json);
    reply.headers.append({QByteArrayLiteral("Retry-After"), QByteArrayLiteral("1")});
    return reply;
}

PhoneReply failed()
{
    PhoneReply reply;
    reply.status = 500;
    return reply;
}

// Runs the router's part; a fault of ours must not reach Qt's loop or the
// searches' thread: the phone sees a 500.
template <typename Call>
auto answeredAnyway(Call call) -> decltype(call())
{
    try {
        return call();
    } catch (const std::exception &error) {
        qWarning("Pedidos: %s", error.what());
    } catch (...) {
        qWarning("Pedidos: error desconocido");
    }
    return failed();
}

// The searches' thread gives way to the window and the player when the
// machine is short of processor time: phones wait a little longer for
// their results, the host's keys and the song never for them. A nice value
// is the thread's own on Linux.
void yieldToTheRoom()
{
    static thread_local const bool done = [] {
        return setpriority(PRIO_PROCESS, id_t(gettid()), kSearchNice) == 0;
    }();
    (void)done;
}

// Connections opened per address: a bucket of kRateBurst tokens refilled
// at kRatePerSecond. A full bucket is the same as none, so those are the
// ones forgotten when the table grows.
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

// Where a request's first line and its header end, found as its bytes
// come. Blank lines before the first line are let be, as parsers do.
class RequestScan {
public:
    void feed(QByteArrayView bytes)
    {
        if (headerBytes_ >= 0) {
            bodyBytes_ += bytes.size();
            return;
        }
        for (qsizetype i = 0; i < bytes.size(); ++i) {
            ++seen_;
            const char c = bytes[i];
            if (c == '\r')
                continue;
            if (c != '\n') {
                ++lineLength_;
                continue;
            }
            if (lineLength_ == 0 && firstLine_) {
                headerBytes_ = seen_;
                bodyBytes_ = bytes.size() - i - 1;
                return;
            }
            firstLine_ = firstLine_ || lineLength_ > 0;
            lineLength_ = 0;
        }
    }

    bool firstLine() const { return firstLine_; }
    // The header's bytes so far, its blank line included.
    qint64 headerBytes() const { return headerBytes_ >= 0 ? headerBytes_ : seen_; }
    // What came after the header: the body, and whatever follows it.
    qint64 bodyBytes() const { return bodyBytes_; }

private:
    qint64 seen_ = 0;
    qint64 lineLength_ = 0;
    qint64 headerBytes_ = -1;
    qint64 bodyBytes_ = 0;
    bool firstLine_ = false;
};

class Listener;

// One connection's limits, beside Qt's parser: its idle time, the time to
// its first line and to its whole request, the request's bytes. A child of
// its socket, so it goes with it.
class Connection : public QObject {
    Q_OBJECT
public:
    Connection(QTcpSocket *socket, Listener *listener, QObject *httpServer,
               const QHostAddress &address, qint64 openedMs, bool overRate);
    ~Connection() override { release(); }

    const QHostAddress &address() const { return address_; }
    qint64 openedMs() const { return openedMs_; }
    // Opened faster than its address may: its request is answered 429.
    bool overRate() const { return overRate_; }
    // Its request came whole; its reply may still be in the making.
    bool taken() const { return state_ != State::Reading; }
    bool answered() const { return state_ == State::Answered; }

    // The request came whole and its reply comes later.
    void take();
    // Writes the one reply and closes once it is sent.
    void answer(const PhoneReply &reply, bool head);
    // Writes a fixed 413 and closes.
    void refuse();
    // Closed at once, to give its place to another.
    void drop();

private:
    enum class State { Reading, Taken, Answered };

    void received();
    void stopReading();
    void release();

    QTcpSocket *socket_;
    Listener *listener_;
    QObject *httpServer_;
    QHostAddress address_;
    qint64 openedMs_;
    bool overRate_;
    QTimer idle_;
    QTimer firstLine_;
    QTimer request_;
    RequestScan scan_;
    State state_ = State::Reading;
    bool counted_ = true;
};

// Makes each connection's socket itself so that our limits see its bytes
// before Qt's parser does, and decides at once whether a connection may
// stay: within its address's share and rate, and while places are left.
class Listener : public QTcpServer {
public:
    explicit Listener(QObject *httpServer) : httpServer_(httpServer) { clock_.start(); }

    ~Listener() override
    {
        // The connections go first, while the counts they give back still exist.
        closeAll();
        qDeleteAll(sockets());
    }

    void closeAll()
    {
        for (QTcpSocket *socket : sockets())
            socket->abort();
    }

    void connectionGone(Connection *connection)
    {
        connections_.removeOne(connection);
        auto held = held_.find(connection->address());
        if (held != held_.end() && --*held <= 0)
            held_.erase(held);
    }

protected:
    void incomingConnection(qintptr descriptor) override
    {
        auto *socket = new QTcpSocket(this);
        if (!socket->setSocketDescriptor(descriptor)) {
            delete socket;
            return;
        }
        // Every connection counts for its address's rate: one that never
        // sends a request costs us as much as one that does.
        const QHostAddress address = plainAddress(socket->peerAddress());
        const bool withinRate = rates_.take(address);
        if (!placeFor(address, withinRate)) {
            socket->abort();
            delete socket;
            return;
        }
        ++held_[address];
        socket->setReadBufferSize(kReadBufferBytes);
        connections_.append(
            new Connection(socket, this, httpServer_, address, clock_.elapsed(), !withinRate));
        addPendingConnection(socket);
    }

private:
    // Whether a connection from the address may stay. With no place left
    // for it, one within its rate takes the place of a connection that has
    // not said what it wants yet (a phone says it in one packet): one
    // opened over its rate first, else the oldest. A stranger would have to
    // open more than the rate lets them, before a phone's request arrives,
    // to push the phone's connection out.
    bool placeFor(const QHostAddress &address, bool withinRate)
    {
        const int held = held_.value(address);
        if (held >= kMaxPerAddress)
            return false;
        if (connections_.size() < kMaxConnections - (held > 0 ? kReservedPlaces : 0))
            return true;
        if (!withinRate)
            return false;
        auto before = [](const Connection *a, const Connection *b) {
            return a->overRate() != b->overRate() ? a->overRate() : a->openedMs() < b->openedMs();
        };
        Connection *first = nullptr;
        for (Connection *c : std::as_const(connections_))
            if (!c->taken() && (!first || before(c, first)))
                first = c;
        if (!first)
            return false;
        first->drop();
        return true;
    }

    QList<QTcpSocket *> sockets() const
    {
        return findChildren<QTcpSocket *>(QString(), Qt::FindDirectChildrenOnly);
    }

    QObject *httpServer_;
    QElapsedTimer clock_;
    RateLimiter rates_;
    QList<Connection *> connections_;
    QHash<QHostAddress, int> held_;
};

Connection::Connection(QTcpSocket *socket, Listener *listener, QObject *httpServer,
                       const QHostAddress &address, qint64 openedMs, bool overRate)
    : QObject(socket), socket_(socket), listener_(listener), httpServer_(httpServer),
      address_(address), openedMs_(openedMs), overRate_(overRate)
{
    for (QTimer *timer : {&idle_, &firstLine_, &request_}) {
        timer->setSingleShot(true);
        connect(timer, &QTimer::timeout, socket_, &QTcpSocket::abort);
    }
    // Connected before Qt's parser sees the socket, so this runs first.
    connect(socket_, &QTcpSocket::readyRead, this, &Connection::received);
    connect(socket_, &QTcpSocket::bytesWritten, this, [this] { idle_.start(kIdleMs); });
    connect(socket_, &QTcpSocket::disconnected, this, &Connection::release);
    idle_.start(kIdleMs);
    firstLine_.start(kRequestLineMs);
}

void Connection::received()
{
    if (state_ != State::Reading) {
        // What comes after the request, or past the limit, is read and dropped.
        socket_->skip(socket_->bytesAvailable());
        return;
    }
    idle_.start(kIdleMs);
    // While Qt's parser holds a transaction, this is what came since it last read.
    const qint64 fresh = socket_->bytesAvailable();
    if (fresh <= 0)
        return;
    if (!request_.isActive())
        request_.start(kRequestMs);
    scan_.feed(socket_->peek(fresh));
    if (scan_.firstLine())
        firstLine_.stop();
    if (scan_.headerBytes() > kMaxHeaderBytes || scan_.bodyBytes() > kBodyWireBytes)
        refuse();
}

void Connection::stopReading()
{
    idle_.start(kIdleMs);
    firstLine_.stop();
    request_.stop();
    QObject::disconnect(socket_, &QTcpSocket::readyRead, httpServer_, nullptr);
    if (socket_->isTransactionStarted())
        socket_->commitTransaction();
    socket_->skip(socket_->bytesAvailable());
}

void Connection::take()
{
    if (state_ != State::Reading)
        return;
    state_ = State::Taken;
    stopReading();
}

void Connection::answer(const PhoneReply &reply, bool head)
{
    if (state_ == State::Answered)
        return;
    if (state_ == State::Reading)
        stopReading();
    state_ = State::Answered;
    socket_->write(replyBytes(reply, head));
    socket_->disconnectFromHost();
}

void Connection::refuse()
{
    if (state_ == State::Reading)
        answer(jsonReply(413, kTooLargeJson), false);
}

void Connection::drop()
{
    socket_->abort();
    release();
}

void Connection::release()
{
    idle_.stop();
    firstLine_.stop();
    request_.stop();
    if (counted_) {
        counted_ = false;
        listener_->connectionGone(this);
    }
}

// The phones' searches, one at a time on a thread of their own: each looks
// at every song, too long to keep the window waiting. When more wait than a
// few, the oldest waiting is told to try again, so a flood of searches
// costs a bounded wait and no memory.
class Searches : public QObject {
public:
    Searches() { pool_.setMaxThreadCount(1); }

    ~Searches() override
    {
        // The one running hands its reply back to us.
        pool_.waitForDone();
    }

    void add(Connection *connection, PhoneWork work, bool head)
    {
        connection->take();
        waiting_.push_back(Search{connection, std::move(work), head});
        while (waiting_.size() > size_t(kMaxWaitingSearches)) {
            const Search oldest = std::move(waiting_.front());
            waiting_.pop_front();
            if (oldest.connection)
                oldest.connection->answer(tryAgain(503, kSearchesBusyJson), oldest.head);
        }
        next();
    }

private:
    struct Search {
        QPointer<Connection> connection;
        PhoneWork work;
        bool head = false;
    };

    void next()
    {
        while (!running_ && !waiting_.empty()) {
            Search search = std::move(waiting_.front());
            waiting_.pop_front();
            // A phone that went while it waited is not searched for.
            if (!search.connection)
                continue;
            running_ = true;
            current_ = Search{search.connection, PhoneWork(), search.head};
            pool_.start([this, work = std::move(search.work)] {
                yieldToTheRoom();
                PhoneReply reply = answeredAnyway(work);
                QMetaObject::invokeMethod(this, [this, reply = std::move(reply)] { done(reply); },
                                          Qt::QueuedConnection);
            });
        }
    }

    void done(const PhoneReply &reply)
    {
        running_ = false;
        if (current_.connection)
            current_.connection->answer(reply, current_.head);
        current_ = Search();
        next();
    }

    std::deque<Search> waiting_;
    Search current_;   // running; its work is with the thread
    bool running_ = false;
    QThreadPool pool_;
};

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
        if (!connection || connection->taken())
            return;
        if (request.body().size() > kMaxBodyBytes) {
            connection->refuse();
            return;
        }
        const bool head = request.method() == QHttpServerRequest::Method::Head;
        if (connection->overRate()) {
            connection->answer(tryAgain(429, kTooManyRequestsJson), head);
            return;
        }
        Routed routed = answeredAnyway([&] { return route(request); });
        if (PhoneWork *work = std::get_if<PhoneWork>(&routed))
            searches_.add(connection, std::move(*work), head);
        else
            connection->answer(std::get<PhoneReply>(routed), head);
    }

    Routed route(const QHttpServerRequest &request)
    {
        PhoneRequest phone;
        phone.method = methodName(request.method());
        const QUrl url = request.url();
        phone.path = url.path(QUrl::FullyEncoded).toLatin1();
        phone.query = url.query(QUrl::FullyEncoded).toLatin1();
        phone.body = request.body();
        return router_.prepare(phone);
    }

    PhoneRouter &router_;
    Searches searches_;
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
    // Connections a stranger opens by the hundred wait in the system's queue
    // until we refuse them; a longer queue keeps a phone's from being dropped
    // there (and tried again a second later).
    listener->setListenBacklogSize(kListenBacklog);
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
