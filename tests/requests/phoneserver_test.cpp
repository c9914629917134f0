// The phone page's server on a real socket on loopback, met by plain HTTP
// clients: what a room of strangers can send it and what it does back. Each
// client speaks from its own 127.0.0.x so their rates do not mix.

#include "requests/phoneserver.h"
#include "requests/requestsconstants.h"

#include "memorypeak.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

using namespace lirana;
using namespace lirana::requests;

namespace {

// Drives a PhoneServer, and a PhoneRouter behind it, from the same thread and event loop as the
// tests, so the waits inside Client are also what lets the server run. The fixture owns queue,
// library, router and server and listens on a free port; tests build raw bytes with request(),
// send them through a Client and read back a parsed HttpReply. The Limits cases are functions run
// by one test body, which afterwards checks that the server still answers and that LoopWatch saw
// no long stall. Crowds does the same against connections that keep coming back, and the remaining
// tests take single behaviours such as searching, stopping and destruction.
constexpr int kWaitMs = 5000;
// How long the loop may go without turning; far beyond any request of ours.
constexpr qint64 kLoopGapMs = 1000;
// The file name with its extension is what goes into the library's entries and what songId() is
// computed from; the name shown and searched is "Tema".
const QByteArray kSong = "Tema.mp4";

struct HttpReply {
    int status = 0;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;

    // Header names are compared without regard to case, as HTTP asks. The first match wins, and a
    // missing header gives an empty value, which a test cannot tell from one sent empty.
    QByteArray header(const QByteArray &name) const
    {
        for (const auto &h : headers)
            if (h.first.compare(name, Qt::CaseInsensitive) == 0)
                return h.second;
        return {};
    }
};

// Each source address once per run, so no client inherits another's rate.
QHostAddress freshSource()
{
    static quint32 next = 0;
    return QHostAddress(quint32(0x7f020001) + next++);   // 127.2.0.1 and on
}

// Builds the raw bytes of one request. `extra` must be whole header lines, each ending in \r\n,
// because it is pasted straight before the next header or the blank line. A POST or DELETE without
// a body still says "Content-Length: 0", so the server has a stated length to go by.
QByteArray request(const QByteArray &method, const QByteArray &path, const QByteArray &body = {},
                   const QByteArray &extra = {})
{
    QByteArray out = method + ' ' + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + extra;
    if (!body.isEmpty() || method == "POST" || method == "DELETE")
        out += "Content-Type: application/json\r\nContent-Length: "
               + QByteArray::number(body.size()) + "\r\n";
    return out + "\r\n" + body;
}

// A plain HTTP/1.1 client on one connection.
class Client {
public:
    // Binding before connecting is what fixes the source address the server sees. No port is
    // given, so the system picks one and several clients can share an address.
    explicit Client(const QHostAddress &source = freshSource()) { socket_.bind(source); }

    // Waits for either outcome, so a refused connection returns false at once instead of using up
    // the whole wait. True means the TCP connection was made; the server may still close it right
    // after, as the tests on the limits rely on.
    bool open(quint16 port)
    {
        socket_.connectToHost(QHostAddress::LocalHost, port);
        (void)QTest::qWaitFor([this] { return socket_.state() == QAbstractSocket::ConnectedState
                                              || socket_.state() == QAbstractSocket::UnconnectedState; },
                              kWaitMs);
        return socket_.state() == QAbstractSocket::ConnectedState;
    }

    // Hands over what the socket takes now; the rest of a large write leaves while a later wait
    // turns the loop.
    void send(const QByteArray &bytes)
    {
        socket_.write(bytes);
        socket_.flush();
    }

    // The next whole reply (to a HEAD: without its body); nothing when the
    // connection ended first or nothing came within the wait.
    std::optional<HttpReply> reply(int waitMs = kWaitMs, bool toHead = false)
    {
        std::optional<HttpReply> out;
        (void)QTest::qWaitFor([&] {
            // Reading comes before the look at the state: a reply that arrived together with the
            // close is still parsed, and a client already disconnected can still give the reply it
            // holds.
            buffer_ += socket_.readAll();
            out = take(toHead);
            return out || socket_.state() == QAbstractSocket::UnconnectedState;
        }, waitMs);
        return out;
    }

    // Keeps reading while it waits, so anything sent after the last taken reply ends up in
    // buffer_, where leftOver() shows it. Tests that check for surplus bytes must therefore call
    // this first.
    bool closedWithin(int ms)
    {
        return QTest::qWaitFor([this] {
            buffer_ += socket_.readAll();
            return socket_.state() == QAbstractSocket::UnconnectedState;
        }, ms);
    }

    bool connected() const { return socket_.state() == QAbstractSocket::ConnectedState; }
    // Bytes received and not yet taken as a reply.
    const QByteArray &leftOver() const { return buffer_; }

private:
    // Cuts one reply off the front of buffer_, or leaves the buffer untouched and returns nothing
    // while the headers or the body are incomplete, so it can be called again after each read.
    std::optional<HttpReply> take(bool toHead)
    {
        const qsizetype end = buffer_.indexOf("\r\n\r\n");
        if (end < 0)
            return std::nullopt;
        HttpReply r;
        const QList<QByteArray> lines = buffer_.left(end).split('\n');
        // "HTTP/1.1 200 OK" split at the spaces has "200" at index 1. value() gives an empty array
        // when the piece is missing, so a malformed line becomes status 0 instead of an index out
        // of range.
        r.status = lines.value(0).split(' ').value(1).toInt();
        for (qsizetype i = 1; i < lines.size(); ++i) {
            // Only the first colon splits the line, so a value may hold colons of its own.
            // trimmed() also drops the \r left over from splitting at \n.
            const qsizetype colon = lines[i].indexOf(':');
            if (colon > 0)
                r.headers.append({lines[i].left(colon).trimmed(), lines[i].mid(colon + 1).trimmed()});
        }
        // A reply to a HEAD may announce the length of a body it does not send, and waiting for
        // that body would never end. Without a Content-Length the length is 0, and whatever
        // follows the headers stays in the buffer.
        const qsizetype length = toHead ? 0 : r.header("Content-Length").toLongLong();
        // The 4 is the blank line's "\r\n\r\n": with headers ending at 100 and a length of 20, the
        // reply is whole at 124 bytes.
        if (buffer_.size() < end + 4 + length)
            return std::nullopt;
        r.body = buffer_.mid(end + 4, length);
        buffer_.remove(0, end + 4 + length);
        return r;
    }

    QTcpSocket socket_;
    QByteArray buffer_;
};

// Notes the longest the event loop went without a 10 ms tick.
class LoopWatch {
public:
    // The timer fires only when the loop turns, so work that blocks the thread shows up as a late
    // tick. A gap is counted when the tick that ends it arrives; one still going on is not yet in
    // longest_.
    LoopWatch()
    {
        since_.start();
        QObject::connect(&tick_, &QTimer::timeout, [this] {
            longest_ = qMax(longest_, since_.restart());
        });
        tick_.start(10);
    }
    qint64 longestGapMs() const { return longest_; }

private:
    QTimer tick_;
    QElapsedTimer since_;
    qint64 longest_ = 0;
};

// The members are declared in the order they depend on each other: the router refers to the queue
// and reads library_, and the server refers to the router. They are destroyed in reverse, so the
// server goes first. Keep that order when adding members.
class PhoneServerTest : public ::testing::Test {
public:
    // The library function reads library_ at each call, so a test can assign another library later
    // and the router gets it from its next call on.
    PhoneServerTest()
        : router_(queue_, [this] { return library_; }, [] { return NowSinging{}; })
    {
        auto library = std::make_shared<Library>();
        library->folder = QStringLiteral("/canciones");
        // entries, shown and keys run in parallel: index i in each is the same song, so all three
        // must grow together.
        library->entries = QStringList{QString::fromUtf8(kSong)};
        library->shown = {QStringLiteral("Tema")};
        library->keys = {searchKey(QStringLiteral("Tema"))};
        library_ = library;
        router_.setKey(newRoomKey());
        QString error;
        // Port 0 lets the system choose a free one, which server_.port() then tells. EXPECT is
        // used because a failed ASSERT returns from its function, which a constructor does not
        // allow.
        EXPECT_TRUE(server_.start(QHostAddress::LocalHost, 0, &error)) << error.toStdString();
    }

    // The path prefix that carries the room's key, with a slash at the end, so callers append
    // "api/estado" and the like without one in front.
    QByteArray base() const { return "/k/" + router_.key() + "/"; }

    // One request on a connection of its own from a fresh address.
    std::optional<HttpReply> ask(const QByteArray &bytes)
    {
        Client client;
        if (!client.open(server_.port()))
            return std::nullopt;
        client.send(bytes);
        return client.reply();
    }

    // A song request taken by the router, as the phone sees it.
    QJsonObject requestSong(const QString &singer)
    {
        const QJsonObject body{{"cancion", QString::fromLatin1(songId(QString::fromUtf8(kSong)))},
                               {"cantante", singer}};
        const auto r = ask(request("POST", base() + "api/pedidos",
                                   QJsonDocument(body).toJson(QJsonDocument::Compact)));
        return r && r->status == 201 ? QJsonDocument::fromJson(r->body).object() : QJsonObject{};
    }

    SongQueue queue_;
    std::shared_ptr<const Library> library_;
    PhoneRouter router_;
    PhoneServer server_{router_};
};

// ---- The limits, each followed by the same checks: the loop kept turning,
// the memory did not take the stranger's bytes, and a good request from
// someone else is still answered.

struct LimitCase {
    const char *name;
    // Gets the fixture for ask() and requestSong(), and the port for cases that need to hold a
    // Client themselves.
    std::function<void(PhoneServerTest &, quint16 port, const QByteArray &base)> run;
};

// GoogleTest finds this through the argument's type and prints the case's name in a failure
// instead of the struct's raw bytes.
void PrintTo(const LimitCase &limit, std::ostream *out)
{
    *out << limit.name;
}

class Limits : public PhoneServerTest, public ::testing::WithParamInterface<LimitCase> {};

// Sent by another process, so that only what the server keeps of it shows
// in this one's memory.
void bigBody(quint16 port, const QByteArray &path, const char *framing)
{
    // The peak is a high-water mark that does not fall by itself; unless it is reset, a higher
    // peak from an earlier test would hide what this body costs.
    ASSERT_TRUE(test::resetPeak());
    const qint64 before = test::statusKb("VmHWM:");
    QProcess sender;
    sender.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral(LIRANA_SOURCE_DIR "/tests/requests/bigbody.py"),
                  freshSource().toString(), QString::number(port), QString::fromLatin1(path),
                  QString::number(5 * 1024 * 1024), QString::fromLatin1(framing)});
    // The loop keeps turning while it sends: the server lives on it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return sender.state() == QProcess::NotRunning; }, 30000));
    const QByteArray said = sender.readAllStandardOutput().trimmed();
    // Either ending will do, since the connection can be gone before the sender has read the 413.
    EXPECT_TRUE(said.startsWith("REPLY 413") || said.startsWith("CLOSED"))
        << said.toStdString() << sender.readAllStandardError().toStdString();
    // The body is 5 × 1024 = 5120 kB, so keeping even a quarter of it would go past the 1024 kB
    // allowed.
    EXPECT_LT(test::statusKb("VmHWM:") - before, 1024) << "kB more at the peak";
}

// Sends the request's first `atOnce` bytes, then one byte a second: the
// server closes it `closesAfterMs` after the connection began.
void trickle(quint16 port, const QByteArray &bytes, qsizetype atOnce, int closesAfterMs)
{
    Client client;
    QElapsedTimer since;
    since.start();
    ASSERT_TRUE(client.open(port));
    client.send(bytes.left(atOnce));
    for (qsizetype i = atOnce; i < bytes.size(); ++i) {
        if (client.closedWithin(1000))
            break;
        client.send(bytes.mid(i, 1));
    }
    EXPECT_FALSE(client.connected());
    // The clock started before the connection was opened, so the time spent connecting counts too;
    // the margins of 500 ms below and 1500 ms above absorb that and a busy machine.
    EXPECT_GE(since.elapsed(), closesAfterMs - 500);
    EXPECT_LE(since.elapsed(), closesAfterMs + 1500);
}

// How many of the clients the server has not closed.
int stillOpen(std::vector<std::unique_ptr<Client>> &clients)
{
    int n = 0;
    for (auto &c : clients) {
        // The result is not needed: the call makes the socket take in what has arrived, so that
        // connected() looks at a current state.
        c->closedWithin(0);
        n += c->connected();
    }
    return n;
}

// One request on a connection of its own, refused as too large.
void expectTooLarge(quint16 port, const QByteArray &bytes)
{
    Client client;
    ASSERT_TRUE(client.open(port));
    client.send(bytes);
    const auto r = client.reply();
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 413);
    EXPECT_TRUE(client.closedWithin(kWaitMs));
}

// Each entry gives the test's name and what the stranger does. A case checks only its own refusal,
// as the test body that runs it adds the common checks.
const LimitCase kLimits[] = {
    {"NoKeyOrAWrongKeyIsNotFound",
     [](PhoneServerTest &t, quint16, const QByteArray &base) {
         // Tried are no key at all, a key of 22 letters that is not the room's, and the right key
         // with one character too many: chopped(1) drops the final slash, giving
         // "/k/<key>x/api/cola". All must get the same status and text, so the reply does not tell
         // a near miss from a wild guess.
         const QByteArray wrong = "/k/" + QByteArray(22, 'A') + "/";
         for (const QByteArray &path : {QByteArray("/"), QByteArray("/api/cola"),
                                        wrong, wrong + "api/estado", base.chopped(1) + "x/api/cola"}) {
             const auto r = t.ask(request("GET", path));
             ASSERT_TRUE(r) << path.toStdString();
             EXPECT_EQ(r->status, 404) << path.toStdString();
             EXPECT_EQ(r->body, QByteArray("No encontrado")) << path.toStdString();
         }
     }},
    {"FiveMegabyteBodyIsRefusedUnread",
     [](PhoneServerTest &, quint16 port, const QByteArray &base) {
         bigBody(port, base + "api/pedidos", "content-length");
     }},
    {"FiveMegabyteChunkedBodyIsRefusedUnread",
     [](PhoneServerTest &, quint16 port, const QByteArray &base) {
         bigBody(port, base + "api/pedidos", "chunked");
     }},
    {"HeadersOverTheLimitAreRefused",
     [](PhoneServerTest &, quint16 port, const QByteArray &base) {
         Client client;
         ASSERT_TRUE(client.open(port));
         // The filler alone is as long as the header and body limits together, so the request is
         // over the total before its blank line arrives.
         client.send(request("GET", base + "api/cola", {},
                             "X-Relleno: " + QByteArray(kMaxHeaderBytes + kMaxBodyBytes, 'a') + "\r\n"));
         const auto r = client.reply();
         // The server may close while the client is still sending, and the reply can be lost with
         // the connection. The 413 is checked when it comes; the close is required either way.
         if (r) {
             EXPECT_EQ(r->status, 413);
         }
         EXPECT_TRUE(client.closedWithin(kWaitMs));
     }},
    {"AHeaderOverEightKilobytesIsRefusedThoughTheRequestIsSmall",
     [](PhoneServerTest &, quint16 port, const QByteArray &base) {
         expectTooLarge(port, request("GET", base + "api/cola", {},
                                      "X-Relleno: " + QByteArray(kMaxHeaderBytes, 'a') + "\r\n"));
     }},
    {"AHeaderNearEightKilobytesWithAFourKilobyteBodyIsTaken",
     [](PhoneServerTest &, quint16 port, const QByteArray &base) {
         Client client;
         ASSERT_TRUE(client.open(port));
         // The JSON around the filler takes 14 bytes, so the body is kMaxBodyBytes - 20 + 14, six
         // bytes under the limit. The 400 bytes spared in the header leave room for the request
         // line and the other headers.
         const QByteArray body = "{\"secreto\":\"" + QByteArray(kMaxBodyBytes - 20, 'a') + "\"}";
         client.send(request("DELETE", base + "api/pedidos/1", body,
                             "X-Relleno: " + QByteArray(kMaxHeaderBytes - 400, 'a') + "\r\n"));
         const auto r = client.reply();
         ASSERT_TRUE(r);
         // A 403 and not a 413: the request was read whole and turned down for what it says, not
         // for its size.
         EXPECT_EQ(r->status, 403);
     }},
    {"BodyOverFourKilobytesIsRefusedAfterParsing",
     [](PhoneServerTest &, quint16 port, const QByteArray &base) {
         // Small enough for the byte count, too big as a body.
         expectTooLarge(port, request("POST", base + "api/pedidos", QByteArray(kMaxBodyBytes + 1, ' ')));
     }},
    {"TwoHundredConnectionsAreServedAtMostSixtyFourAtOnce",
     [](PhoneServerTest &, quint16 port, const QByteArray &base) {
         std::vector<std::unique_ptr<Client>> clients;
         for (int i = 0; i < 200; ++i) {
             // One address for each client, so the limit per address does not come into play and
             // the count is held down by the total alone.
             clients.push_back(std::make_unique<Client>(QHostAddress(QStringLiteral("127.0.1.%1").arg(i + 1))));
             clients.back()->open(port);
         }
         auto open = [&] { return stillOpen(clients); };
         // The ones over the limit are closed at once, the others stay.
         EXPECT_TRUE(QTest::qWaitFor([&] { return open() <= kMaxConnections; }, kWaitMs))
             << open() << " still open";
         // The first wait is met as soon as the count drops to the limit. Looking again a little
         // later shows that the server stops there and does not go on closing the ones it kept.
         QTest::qWait(300);
         EXPECT_EQ(open(), kMaxConnections);
         int served = 0;
         for (auto &c : clients)
             if (c->connected())
                 c->send(request("GET", base + "api/estado"));
         for (auto &c : clients)
             if (c->connected()) {
                 const auto r = c->reply();
                 served += r && r->status == 200;
             }
         EXPECT_EQ(served, kMaxConnections);
         // Once they go, a newcomer is served again.
         clients.clear();
         // The places are free only once the server has noticed the clients leaving, so the
         // request is tried again until one is answered. The short wait for a reply leaves time
         // for several tries.
         EXPECT_TRUE(QTest::qWaitFor([&] {
             Client late;
             if (!late.open(port))
                 return false;
             late.send(request("GET", base + "api/estado"));
             const auto r = late.reply(1000);
             return r && r->status == 200;
         }, kWaitMs));
     }},
    {"AFirstLineSentAByteASecondIsClosedAfterTwoSeconds",
     [](PhoneServerTest &, quint16 port, const QByteArray &base) {
         trickle(port, request("GET", base + "api/estado"), 0, kRequestLineMs);
     }},
    {"AHeaderSentAByteASecondIsClosedAfterFiveSeconds",
     [](PhoneServerTest &, quint16 port, const QByteArray &base) {
         const QByteArray bytes = request("GET", base + "api/estado", {}, "X-Lento: 1234567890\r\n");
         // The first line goes out whole, so its own shorter deadline is met and the one for the
         // entire request decides. What follows it is 17 + 21 + 2 = 40 bytes, which at one a
         // second would take 40 seconds to complete.
         trickle(port, bytes, bytes.indexOf('\n') + 1, kRequestMs);
     }},
    {"AConnectionThatSaysNothingIsClosedAfterTwoSeconds",
     [](PhoneServerTest &, quint16 port, const QByteArray &) {
         Client client;
         ASSERT_TRUE(client.open(port));
         QElapsedTimer since;
         since.start();
         EXPECT_TRUE(client.closedWithin(kRequestLineMs + 3000));
         EXPECT_GE(since.elapsed(), kRequestLineMs - 500);
     }},
    {"FiftyRequestsInOneSecondFromOneAddressMeetTheRate",
     [](PhoneServerTest &, quint16 port, const QByteArray &base) {
         const QHostAddress source = freshSource();
         QElapsedTimer since;
         since.start();
         int passed = 0, limited = 0;
         for (int i = 0; i < 50; ++i) {
             Client client(source);
             ASSERT_TRUE(client.open(port));
             client.send(request("GET", base + "api/estado"));
             const auto r = client.reply();
             ASSERT_TRUE(r);
             if (r->status == 200) {
                 ++passed;
             } else {
                 ++limited;
                 EXPECT_EQ(r->status, 429);
                 EXPECT_EQ(r->body, QByteArray(kTooManyRequestsJson));
                 EXPECT_EQ(r->header("Retry-After"), QByteArray("1"));
             }
             // Turn i ends no earlier than (i + 1) × 20 ms after the start, so 50 turns fill one
             // second. Measuring from the start keeps slow turns from adding up, and a turn that
             // is already late waits 0.
             QTest::qWait(int(qMax<qint64>(0, (i + 1) * 20 - since.elapsed())));
         }
         // A burst of 20, then 5 a second for the second it took.
         EXPECT_GE(passed, kRateBurst);
         // 20 at once and 5 during the second make about 25; the limit of 28 allows for a run that
         // takes somewhat longer and earns a few more.
         EXPECT_LE(passed, kRateBurst + 8);
         EXPECT_EQ(passed + limited, 50);
         // Another phone is not slowed by it.
         Client other;
         ASSERT_TRUE(other.open(port));
         other.send(request("GET", base + "api/estado"));
         const auto r = other.reply();
         ASSERT_TRUE(r);
         EXPECT_EQ(r->status, 200);
     }},
    {"NamesWithMarkupControlsOrFiveHundredCharactersAreTextOrRefused",
     [](PhoneServerTest &t, quint16, const QByteArray &base) {
         // Markup, control characters, excessive length and a character that reverses the reading
         // direction. The server may refuse a name with a 400 or take it, but a name it takes must
         // come back from the queue unchanged.
         for (const QString &name : {QStringLiteral("<b>Ana</b><script>x()</script>"),
                                     QStringLiteral("Ana\u0007\u001b[2J"), QString(500, QChar('a')),
                                     QStringLiteral("Ana\u202eoiD")}) {
             const QJsonObject body{{"cancion", QString::fromLatin1(songId(QString::fromUtf8(kSong)))},
                                    {"cantante", name}};
             const auto r = t.ask(request("POST", base + "api/pedidos",
                                           QJsonDocument(body).toJson(QJsonDocument::Compact)));
             ASSERT_TRUE(r);
             if (r->status == 400)
                 continue;
             ASSERT_EQ(r->status, 201) << name.toStdString();
             // Taken, it comes back as the same text, not as markup.
             const auto cola = t.ask(request("GET", base + "api/cola"));
             ASSERT_TRUE(cola);
             bool found = false;
             for (const QJsonValue &entry : QJsonDocument::fromJson(cola->body).array())
                 found = found || entry.toObject().value("cantante").toString() == name;
             EXPECT_TRUE(found) << name.toStdString();
         }
     }},
    {"AWithdrawalWithAWrongSecretIsForbidden",
     [](PhoneServerTest &t, quint16, const QByteArray &base) {
         // The song is added first so that the id names a request really in the queue and the
         // secret is what fails.
         const QJsonObject added = t.requestSong(QStringLiteral("Luis"));
         const QByteArray id = QByteArray::number(added.value("id").toInteger());
         const auto r = t.ask(request("DELETE", base + "api/pedidos/" + id,
                                       "{\"secreto\":\"" + QByteArray(32, '0') + "\"}"));
         ASSERT_TRUE(r);
         EXPECT_EQ(r->status, 403);
     }},
    {"PipelinedRequestsGetTheFirstReplyAndTheClose",
     [](PhoneServerTest &, quint16 port, const QByteArray &base) {
         Client client;
         ASSERT_TRUE(client.open(port));
         // All three leave in one write, so the later two are already on their way when the first
         // is answered. The empty leftOver() after the close shows that neither got a reply.
         client.send(request("GET", base + "api/estado") + request("GET", "/otra")
                     + request("POST", base + "api/pedidos", "{}"));
         const auto r = client.reply();
         ASSERT_TRUE(r);
         EXPECT_EQ(r->status, 200);
         EXPECT_TRUE(client.closedWithin(kWaitMs));
         EXPECT_TRUE(client.leftOver().isEmpty()) << client.leftOver().toStdString();
     }},
    {"AHeadIsAnsweredWithoutABody",
     [](PhoneServerTest &, quint16 port, const QByteArray &base) {
         Client client;
         ASSERT_TRUE(client.open(port));
         client.send(request("HEAD", base + "api/estado"));
         // Only the headers are taken here, so a body sent by mistake would remain in the buffer
         // and fail the check on leftOver().
         ASSERT_TRUE(client.reply(kWaitMs, true));
         EXPECT_TRUE(client.closedWithin(kWaitMs));
         EXPECT_TRUE(client.leftOver().isEmpty()) << client.leftOver().toStdString();
     }},
    {"EveryReplyEndsItsConnectionEvenWhenAskedToKeepIt",
     [](PhoneServerTest &, quint16 port, const QByteArray &base) {
         Client client;
         ASSERT_TRUE(client.open(port));
         client.send(request("GET", base + "api/estado", {}, "Connection: keep-alive\r\n"));
         const auto r = client.reply();
         ASSERT_TRUE(r);
         EXPECT_EQ(r->status, 200);
         EXPECT_EQ(r->header("Connection"), QByteArray("close"));
         EXPECT_TRUE(client.closedWithin(kWaitMs));
     }},
    {"ClientsThatHangUpMidwayOrBeforeTheReplyLeaveNoTrace",
     [](PhoneServerTest &, quint16 port, const QByteArray &base) {
         // Cuts after "POST ", after 40 bytes, and not at all (-1), where the client leaves
         // without reading the reply. The client is destroyed at the end of each turn, which drops
         // the connection; the case has no checks of its own beyond connecting and leans on those
         // the test body makes afterwards.
         for (int cut : {5, 40, -1}) {
             Client client;
             ASSERT_TRUE(client.open(port));
             const QByteArray bytes = request("POST", base + "api/pedidos", "{\"cantante\":\"Eva\"}");
             client.send(cut < 0 ? bytes : bytes.left(cut));
             QTest::qWait(20);
         }
         QTest::qWait(100);
     }},
    {"GarbageIsClosed",
     [](PhoneServerTest &, quint16 port, const QByteArray &) {
         Client client;
         ASSERT_TRUE(client.open(port));
         client.send("\x16\x03\x01 no soy HTTP\r\n\r\n");
         // Just the close is required; whether a reply comes before it is left open.
         EXPECT_TRUE(client.closedWithin(kWaitMs));
     }},
};

TEST_P(Limits, AreKeptAndTheServerAnswersThroughout)
{
    ASSERT_TRUE(server_.isListening());
    // Made before the case runs, so its longest gap covers the case and the request after it.
    LoopWatch watch;
    // An ASSERT that fails inside a case leaves that function alone, so the checks below still run
    // and show whether the server survived.
    GetParam().run(*this, server_.port(), base());
    const auto r = ask(request("GET", base() + "api/estado"));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200);
    EXPECT_LT(watch.longestGapMs(), kLoopGapMs);
}

// The case's name becomes part of the test's name, so names must be unique and made of letters,
// digits and underscores. The same goes for the Crowds cases.
INSTANTIATE_TEST_SUITE_P(PhoneServer, Limits, ::testing::ValuesIn(kLimits),
                         [](const ::testing::TestParamInfo<LimitCase> &param) {
                             return std::string(param.param.name);
                         });

// ---- A room that strangers try to fill: a phone of its own address still
// gets its page.

// Connections from some addresses, each opened again as soon as it is
// closed or refused (after a breath, not to spin the loop): held silent, or
// sending a request a byte a second.
class Crowd {
public:
    enum class Kind { Hold, Trickle };

    Crowd(quint16 port, int addresses, int each, Kind kind, const QByteArray &bytes)
        : port_(port), kind_(kind), bytes_(bytes)
    {
        for (int a = 0; a < addresses; ++a) {
            const QHostAddress source = freshSource();
            for (int c = 0; c < each; ++c)
                open(source);
        }
        // Sends one byte to each connected member that has some left. The timer is started for
        // Trickle alone, so the members of a Hold crowd never send anything.
        QObject::connect(&tick_, &QTimer::timeout, [this] {
            for (auto &member : members_)
                if (member->socket.state() == QAbstractSocket::ConnectedState
                    && member->sent < bytes_.size())
                    member->socket.write(bytes_.mid(member->sent++, 1));
        });
        if (kind_ == Kind::Trickle)
            tick_.start(1000);
    }

    int connected() const
    {
        int n = 0;
        for (const auto &member : members_)
            n += member->socket.state() == QAbstractSocket::ConnectedState;
        return n;
    }

private:
    struct Member {
        QTcpSocket socket;
        qsizetype sent = 0;
    };

    void open(const QHostAddress &source)
    {
        // Held by pointer because the callbacks keep the Member's address, which must not move
        // when the vector grows.
        members_.push_back(std::make_unique<Member>());
        Member *member = members_.back().get();
        // tick_ is the context both of this connection and of the delayed call, so a reopening
        // still pending when the crowd is destroyed is dropped with the timer.
        QObject::connect(&member->socket, &QAbstractSocket::stateChanged, &tick_,
                         [this, member, source](QAbstractSocket::SocketState state) {
                             if (state == QAbstractSocket::UnconnectedState)
                                 QTimer::singleShot(50, &tick_, [this, member, source] { reopen(member, source); });
                         });
        // The first connection is started by hand, as no change of state has happened yet to
        // trigger it.
        reopen(member, source);
    }

    void reopen(Member *member, const QHostAddress &source)
    {
        // More than one reopening can be pending for a member; those that find the socket already
        // in use again do nothing.
        if (member->socket.state() != QAbstractSocket::UnconnectedState)
            return;
        // A new connection starts its request from the first byte, not where the closed one
        // stopped.
        member->sent = 0;
        member->socket.bind(source);
        member->socket.connectToHost(QHostAddress::LocalHost, port_);
    }

    quint16 port_;
    Kind kind_;
    QByteArray bytes_;
    QTimer tick_;
    std::vector<std::unique_ptr<Member>> members_;
};

struct CrowdCase {
    const char *name;
    int addresses;
    int each;
    Crowd::Kind kind;
};

class Crowds : public PhoneServerTest, public ::testing::WithParamInterface<CrowdCase> {};

TEST_P(Crowds, LeaveAPhoneItsPageWithinASecond)
{
    const CrowdCase &c = GetParam();
    LoopWatch watch;
    Crowd crowd(server_.port(), c.addresses, c.each, c.kind, request("GET", base()));
    // Long enough for the crowd to fill what it can, and for the first of
    // its connections to be closed and opened again.
    QTest::qWait(kRequestLineMs + 500);
    EXPECT_GT(crowd.connected(), 0);
    // Four tries, with a pause after each, fall at different moments of the crowd's closing and
    // reopening. Each phone gets an address of its own, so an earlier try does not count against
    // the next.
    for (int attempt = 0; attempt < 4; ++attempt) {
        QElapsedTimer since;
        since.start();
        Client phone;
        ASSERT_TRUE(phone.open(server_.port())) << "attempt " << attempt;
        phone.send(request("GET", base()));
        const auto r = phone.reply(1000);
        ASSERT_TRUE(r) << "attempt " << attempt << ", crowd holding " << crowd.connected();
        EXPECT_EQ(r->status, 200);
        EXPECT_TRUE(r->header("Content-Type").startsWith("text/html"));
        // The clock includes connecting, so this is stricter than the 1000 ms wait for the reply
        // alone.
        EXPECT_LE(since.elapsed(), 1000) << "attempt " << attempt;
        QTest::qWait(300);
    }
    EXPECT_LT(watch.longestGapMs(), kLoopGapMs);
}

// Each case adds up to 64 connections, split as 1 × 64, 8 × 8 or 64 × 1. The first split goes past
// what one address may hold; in the others no address does, so the phone has to get through a
// crowd that keeps within that limit.
INSTANTIATE_TEST_SUITE_P(PhoneServer, Crowds,
                         ::testing::Values(CrowdCase{"OneAddressHolding64", 1, 64, Crowd::Kind::Hold},
                                           CrowdCase{"OneAddressTrickling64", 1, 64, Crowd::Kind::Trickle},
                                           CrowdCase{"EightAddressesHolding8Each", 8, 8, Crowd::Kind::Hold},
                                           CrowdCase{"SixtyFourAddressesHolding", 64, 1, Crowd::Kind::Hold},
                                           CrowdCase{"SixtyFourAddressesTrickling", 64, 1, Crowd::Kind::Trickle}),
                         [](const ::testing::TestParamInfo<CrowdCase> &param) {
                             return std::string(param.param.name);
                         });

TEST_F(PhoneServerTest, OneAddressHoldsEightConnectionsAtMost)
{
    const QHostAddress source = freshSource();
    std::vector<std::unique_ptr<Client>> clients;
    for (int i = 0; i < 20; ++i) {
        clients.push_back(std::make_unique<Client>(source));
        clients.back()->open(server_.port());
    }
    auto open = [&] { return stillOpen(clients); };
    // Clients above the limit may see their connection made and then closed, so the result of
    // open() is not checked above and the count is awaited here instead.
    EXPECT_TRUE(QTest::qWaitFor([&] { return open() <= kMaxPerAddress; }, kWaitMs)) << open();
    QTest::qWait(300);
    EXPECT_EQ(open(), kMaxPerAddress);
    // Those kept are served.
    for (auto &c : clients)
        if (c->connected())
            c->send(request("GET", base() + "api/estado"));
    for (auto &c : clients)
        if (c->connected()) {
            const auto r = c->reply();
            ASSERT_TRUE(r);
            EXPECT_EQ(r->status, 200);
        }
}

TEST_F(PhoneServerTest, AConnectionOpenedCountsForTheRateThoughItAsksNothing)
{
    const QHostAddress source = freshSource();
    // One address can hold just kMaxPerAddress connections at a time, so using up its rate takes
    // several rounds. With eight a round, 24 openings go past the burst of 20, and the little time
    // this takes earns back too few for the last request to pass.
    for (int round = 0; round < 3; ++round) {
        std::vector<std::unique_ptr<Client>> clients;
        for (int i = 0; i < kMaxPerAddress; ++i) {
            clients.push_back(std::make_unique<Client>(source));
            ASSERT_TRUE(clients.back()->open(server_.port()));
        }
        // Gives the places back before the next round, with a short wait for the server to notice.
        clients.clear();
        QTest::qWait(50);
    }
    Client asking(source);
    ASSERT_TRUE(asking.open(server_.port()));
    asking.send(request("GET", base() + "api/estado"));
    const auto r = asking.reply();
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 429);
    EXPECT_EQ(r->body, QByteArray(kTooManyRequestsJson));
}

// ---- Searches, off the window's thread.

TEST_F(PhoneServerTest, AFloodOfSearchesIsAnsweredOrToldToWaitWhileTheRestAnswers)
{
    // Enough songs that a search, and the first one's index of names, takes a while.
    auto library = std::make_shared<Library>();
    library->folder = QStringLiteral("/canciones");
    for (int i = 0; i < 100000; ++i) {
        const QString name = QStringLiteral("Tema %1 de la canción").arg(i);
        library->entries << name + QStringLiteral(".mp4");
        library->shown.push_back(name);
        library->keys.push_back(searchKey(name));
    }
    // Replaces the library the fixture put in; the router's function returns this one from now on.
    library_ = library;
    LoopWatch watch;

    // Together with the polling client this stays under the limit on connections, and each client
    // has its own address, so neither that limit nor the rate gets in the way of the searches.
    constexpr int kSearches = 40;
    std::vector<std::unique_ptr<Client>> clients;
    for (int i = 0; i < kSearches; ++i) {
        clients.push_back(std::make_unique<Client>());
        ASSERT_TRUE(clients.back()->open(server_.port()));
    }
    // Each of the repeated words occurs in every song's name, so a search that is carried out has
    // a full page of results to return.
    const QByteArray query = "api/buscar?q=" + QByteArray("tema+de+la+cancion+").repeated(6);
    // Sent after all are connected, so the searches arrive close together and pile up.
    for (auto &c : clients)
        c->send(request("GET", base() + query));
    // Meanwhile the queue is asked for and answered.
    QElapsedTimer since;
    since.start();
    Client polling;
    ASSERT_TRUE(polling.open(server_.port()));
    polling.send(request("GET", base() + "api/estado"));
    const auto state = polling.reply(1000);
    ASSERT_TRUE(state);
    EXPECT_EQ(state->status, 200);
    EXPECT_LE(since.elapsed(), 1000);

    int found = 0, busy = 0;
    for (auto &c : clients) {
        const auto r = c->reply(30000);
        ASSERT_TRUE(r);
        if (r->status == 200) {
            ++found;
            EXPECT_EQ(QJsonDocument::fromJson(r->body).array().size(), kSearchResults);
        } else {
            ++busy;
            EXPECT_EQ(r->status, 503);
            EXPECT_EQ(r->body, QByteArray(kSearchesBusyJson));
            EXPECT_EQ(r->header("Retry-After"), QByteArray("1"));
        }
    }
    // One running and a few waiting are searched; the rest are told to try again.
    EXPECT_GE(found, 1);
    // One running plus those allowed to wait; the 2 more allow for searches that finish while
    // others are still arriving and so free a place.
    EXPECT_LE(found, 1 + kMaxWaitingSearches + 2);
    EXPECT_EQ(found + busy, kSearches);
    EXPECT_LT(watch.longestGapMs(), kLoopGapMs);
}

TEST_F(PhoneServerTest, ASearchWhosePhoneLeftIsForgotten)
{
    {
        Client leaving;
        ASSERT_TRUE(leaving.open(server_.port()));
        leaving.send(request("GET", base() + "api/buscar?q=tema"));
        // Turns the loop briefly so the request can leave; the end of the block then drops the
        // connection without reading the reply.
        QTest::qWait(1);
    }
    const auto r = ask(request("GET", base() + "api/buscar?q=tema"));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200);
    // The fixture's library has one song, so one result shows that this phone got its own answer
    // after the same search was abandoned.
    EXPECT_EQ(QJsonDocument::fromJson(r->body).array().size(), 1);
}

TEST_F(PhoneServerTest, ServerGoesWithASearchRunning)
{
    // A second server on the same router, so it can be destroyed in mid-test while the fixture's
    // own stays as it is.
    auto server = std::make_unique<PhoneServer>(router_);
    ASSERT_TRUE(server->start(QHostAddress::LocalHost, 0, nullptr));
    Client searching;
    ASSERT_TRUE(searching.open(server->port()));
    searching.send(request("GET", base() + "api/buscar?q=tema"));
    QTest::qWait(5);
    server.reset();
    EXPECT_TRUE(searching.closedWithin(kWaitMs));
}

// ---- Starting and stopping.

TEST_F(PhoneServerTest, AnswersWithTheRoutersStatusTypeAndHeaders)
{
    const auto r = ask(request("GET", base() + "api/estado"));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200);
    EXPECT_TRUE(r->header("Content-Type").startsWith("application/json"));
    EXPECT_TRUE(QJsonDocument::fromJson(r->body).isObject() || QJsonDocument::fromJson(r->body).isArray());
}

TEST_F(PhoneServerTest, APortInUseSaysSoInSpanish)
{
    QTcpServer holder;
    // The holder keeps listening until the test ends, so the port is certain to be taken when the
    // second server tries it.
    ASSERT_TRUE(holder.listen(QHostAddress::LocalHost, 0));
    PhoneServer second(router_);
    QString error;
    EXPECT_FALSE(second.start(QHostAddress::LocalHost, holder.serverPort(), &error));
    EXPECT_EQ(error, QStringLiteral("El puerto %1 ya está en uso: elija otro en Config/Pedidos.ini.")
                         .arg(holder.serverPort()));
    EXPECT_FALSE(second.isListening());
}

TEST_F(PhoneServerTest, AnAddressNotOfThisMachineSaysSoInSpanish)
{
    PhoneServer second(router_);
    QString error;
    // TEST-NET-1: never an address of this machine.
    EXPECT_FALSE(second.start(QHostAddress(QStringLiteral("192.0.2.1")), 0, &error));
    EXPECT_EQ(error, QStringLiteral("No se puede escuchar en la dirección 192.0.2.1: revise "
                                    "Config/Pedidos.ini."));
}

TEST_F(PhoneServerTest, AfterStopNothingListensAndOpenConnectionsAreClosed)
{
    const quint16 port = server_.port();
    // One connection has said nothing and the other is partway through its first line, so stop()
    // meets both states. The wait below lets the server accept them and read those bytes first.
    Client held, half;
    ASSERT_TRUE(held.open(port));
    ASSERT_TRUE(half.open(port));
    half.send("GET /k/");
    QTest::qWait(50);

    server_.stop();
    EXPECT_FALSE(server_.isListening());
    EXPECT_TRUE(held.closedWithin(kWaitMs));
    EXPECT_TRUE(half.closedWithin(kWaitMs));
    Client late;
    // With nobody listening the connection is refused, which open() reports without using up its
    // wait.
    EXPECT_FALSE(late.open(port));

    // And it starts again on the same port.
    QString error;
    ASSERT_TRUE(server_.start(QHostAddress::LocalHost, port, &error)) << error.toStdString();
    const auto r = ask(request("GET", base() + "api/estado"));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200);
}

TEST_F(PhoneServerTest, DestroyedWithConnectionsOpenAndARequestHalfSent)
{
    auto server = std::make_unique<PhoneServer>(router_);
    ASSERT_TRUE(server->start(QHostAddress::LocalHost, 0, nullptr));
    Client idle, half;
    ASSERT_TRUE(idle.open(server->port()));
    ASSERT_TRUE(half.open(server->port()));
    half.send("POST /k/");
    QTest::qWait(50);
    // Destroyed without a call to stop(), so closing the connections has to come from the
    // destruction itself.
    server.reset();
    EXPECT_TRUE(idle.closedWithin(kWaitMs));
    EXPECT_TRUE(half.closedWithin(kWaitMs));
}

} // namespace
