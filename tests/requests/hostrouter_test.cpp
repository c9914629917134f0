// What the host's own page gets: its key apart from the room's, its files,
// the player's commands handed on as the window's keys, and the console's
// moves and walk-up requests on the queue.

#include "requests/phonerouter.h"

#include "requests/requestsconstants.h"
#include "../playback/folderfixture.h"
#include "routerreplies.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace lirana;
using namespace lirana::requests;
using lirana::test::populate;
using namespace lirana::test;

namespace {

// Both keys are 22 characters long and equal from the dash on, so a test that swaps them differs
// from a good address only in the first letters.
const QByteArray kRoomKey = "Room-_0123456789abcdef";
const QByteArray kHostKey = "Host-_0123456789abcdef";

// Calls the router directly, with no server or socket: a test builds a request through host or
// room, then looks at the reply, at the queue and at the keys recorded for the window. The router
// reads the library and the song being sung through lambdas on each use, so a test may change
// those members after the router is built.
class HostRouter : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        populate(dir.path(), {"Zamba.mp4", "Cumbia.mp4", "Bolero.mp4", "Tango.mp4"});
        library = readLibrary(dir.path(), LibraryOptions{true});
        ASSERT_EQ(library->entries.size(), 4);
        router.setKey(kRoomKey);
        router.setHostKey(kHostKey);
        // Stands in for the window: it records each key and answers with refusal. An empty answer
        // means the key was accepted; any text turns the reply into a 409 with that text as its
        // error.
        router.setHostCommand([this](char key) {
            keys += key;
            return refusal;
        });
    }

    PhoneReply host(const QByteArray &method, const QByteArray &path, const QByteArray &body = {},
                    const QByteArray &query = {})
    {
        // The path goes after the key's slash, so an empty path asks for the page itself, and a
        // path given here must not start with a slash.
        return router.route(PhoneRequest{method, "/h/" + kHostKey + "/" + path, query, body});
    }
    PhoneReply room(const QByteArray &method, const QByteArray &path, const QByteArray &body = {},
                    const QByteArray &query = {})
    {
        return router.route(PhoneRequest{method, "/k/" + kRoomKey + "/" + path, query, body});
    }
    QString idOf(const QString &title) const
    {
        for (const QString &entry : library->entries)
            if (songTitle(entry) == title)
                return QString::fromLatin1(songId(entry));
        // ADD_FAILURE marks the test failed but does not stop it, so the caller goes on with an
        // empty id.
        ADD_FAILURE() << "no song " << title.toStdString();
        return {};
    }
    PhoneReply add(const QString &singer, const QString &title, bool force = false)
    {
        // Without force the field forzar is left out rather than sent as false, which is how a
        // plain request looks.
        QJsonObject body{{"cancion", idOf(title)}, {"cantante", singer}};
        if (force)
            body.insert("forzar", true);
        return host("POST", "api/pedidos", QJsonDocument(body).toJson());
    }
    PhoneReply move(quint64 id, const char *action)
    {
        // The request's id travels in the path and the move in the body, so the tests can spoil
        // one while the other stays good.
        return host("POST", "api/pedidos/" + QByteArray::number(id),
                    QJsonDocument(QJsonObject{{"accion", action}}).toJson());
    }
    // Gives the first entry of that singer, so it is only exact while the singer has one song
    // queued. With none it gives 0, an id the router answers with 400.
    quint64 idOfRequest(const QString &singer) const
    {
        for (const QueueEntry &e : queue.entries())
            if (e.singer == singer)
                return e.id;
        return 0;
    }
    QStringList order() const
    {
        QStringList out;
        for (const QueueEntry &e : queue.entries())
            out << e.singer;
        return out;
    }

    QTemporaryDir dir;
    std::shared_ptr<const Library> library;
    SongQueue queue;
    NowSinging now;
    // Declared after the queue, the library and the song being sung, so it is built after them and
    // destroyed before them.
    PhoneRouter router{queue, [this] { return library; }, [this] { return now; }};
    QByteArray keys;     // the window's keys the page asked for
    QString refusal;     // what the window says to them
};

// Every host call, and where it answers.
const QList<QPair<QByteArray, QByteArray>> kHostCalls = {
    {"GET", ""},
    {"GET", "remoto.js"},
    {"GET", "remoto.css"},
    {"GET", "api/estado"},
    {"GET", "api/buscar"},
    {"POST", "api/pedidos"},
    {"POST", "api/pedidos/1"},
    {"POST", "api/control"},
};

TEST_F(HostRouter, EveryHostCallIsRefusedWithoutTheHostsKey)
{
    add("Ana", "Zamba");
    // One body serves both kinds of post to the queue: it has the move for an existing request and
    // the song and singer for a new one. If a prefix were let through, the queue could change.
    const QByteArray body = "{\"accion\":\"quitar\",\"cancion\":\"" + idOf("Cumbia").toLatin1()
                            + "\",\"cantante\":\"Eva\"}";
    // Index 5 is the underscore, so this key is wrong in one character only and keeps its length.
    // The list below also tries the room's key, no key, a key cut to 21 characters, a capital H,
    // and the host's key under the room's prefix.
    QByteArray wrong = kHostKey;
    wrong[5] = 'X';
    const QList<QByteArray> outside = {"/h/" + kRoomKey + "/", "/h/" + wrong + "/", "/h//", "/h/",
                                       "/h/" + kHostKey.left(21) + "/", "/H/" + kHostKey + "/",
                                       "/k/" + kHostKey + "/"};
    for (const QByteArray &prefix : outside) {
        // Seven prefixes by eight calls make 56 requests. Status and body must be the same for
        // them all, so the reply does not tell a wrong key from a path that does not exist.
        for (const auto &[method, path] : kHostCalls) {
            const PhoneReply reply = router.route(PhoneRequest{method, prefix + path, "q=a", body});
            const QByteArray what = method + ' ' + prefix + path;
            EXPECT_EQ(reply.status, 404) << what.constData();
            EXPECT_EQ(reply.body, "No encontrado") << what.constData();
        }
    }
    EXPECT_EQ(order(), QStringList{"Ana"});
    EXPECT_TRUE(keys.isEmpty());

    // With the switch off there is no host key: nothing is served.
    router.setHostKey({});
    EXPECT_EQ(router.route(PhoneRequest{"GET", "/h//api/estado", {}, {}}).status, 404);
    // The address that worked until now has to stop working as soon as the key is cleared.
    EXPECT_EQ(router.route(PhoneRequest{"GET", "/h/" + kHostKey + "/api/estado", {}, {}}).status, 404);
}

TEST_F(HostRouter, ServesItsPageWithThePolicy)
{
    for (const char *name : {"", "remoto.js", "remoto.css"}) {
        const PhoneReply reply = host("GET", name);
        ASSERT_EQ(reply.status, 200) << name;
        // The page itself has an empty name, whose first character is the terminator, so the test
        // picks index.html for it; the other names are looked up as they are. The body must equal
        // the built-in resource byte for byte.
        QFile file(QStringLiteral(":/host/") + (*name ? name : "index.html"));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << name;
        EXPECT_EQ(reply.body, file.readAll()) << name;
        EXPECT_EQ(header(reply, "Content-Security-Policy"), "default-src 'self'") << name;
        EXPECT_EQ(header(reply, "Referrer-Policy"), "no-referrer") << name;
    }
    // What both pages share is the same under either key; neither page's
    // own files are under the other's.
    for (const char *shared : {"comun.js", "comun.css"}) {
        const PhoneReply reply = host("GET", shared);
        EXPECT_EQ(reply.status, 200) << shared;
        EXPECT_EQ(reply.body, room("GET", shared).body) << shared;
        EXPECT_EQ(header(reply, "Content-Security-Policy"), "default-src 'self'") << shared;
    }
    EXPECT_EQ(host("GET", "pagina.js").status, 404);
    EXPECT_EQ(room("GET", "remoto.js").status, 404);
}

// A method and a path under the host's key, with the status they must get: 405 where the path
// exists but not for that method, 404 where the path does not exist.
struct MethodCase {
    const char *method;
    const char *path;
    int status;
};

// HostRouter is already a gtest Test, so only the parameter interface is added; TestWithParam
// would bring in a second Test base.
class HostMethods : public HostRouter, public ::testing::WithParamInterface<MethodCase> {};

TEST_P(HostMethods, ChangesOnlyByPostReadsOnlyByGet)
{
    add("Ana", "Zamba");
    const MethodCase &c = GetParam();
    // The body is a valid move, so only the method or the path can be the cause of the refusal.
    const PhoneReply reply = host(c.method, c.path, "{\"accion\":\"quitar\"}");
    EXPECT_EQ(reply.status, c.status) << c.method << ' ' << c.path;
    // A 405 has to say in Allow which methods the path takes; a 404 has no such duty.
    if (c.status == 405) {
        EXPECT_FALSE(header(reply, "Allow").isEmpty());
    }
    EXPECT_EQ(order(), QStringList{"Ana"}) << c.method << ' ' << c.path;
    EXPECT_TRUE(keys.isEmpty());
}

// Near misses matter here: api/pedidos/ with nothing after the slash is not api/pedidos, a further
// segment after the id is not ignored, and api/cola answers the room but not the host.
INSTANTIATE_TEST_SUITE_P(
    Calls, HostMethods,
    ::testing::Values(MethodCase{"GET", "api/pedidos/1", 405}, MethodCase{"DELETE", "api/pedidos/1", 405},
                      MethodCase{"PUT", "api/pedidos/1", 405}, MethodCase{"GET", "api/control", 405},
                      MethodCase{"GET", "api/pedidos", 405}, MethodCase{"POST", "api/estado", 405},
                      MethodCase{"POST", "api/buscar", 405}, MethodCase{"POST", "", 405},
                      MethodCase{"GET", "api/cola", 404}, MethodCase{"POST", "api/pedidos/1/x", 404},
                      MethodCase{"POST", "api/pedidos/", 404}, MethodCase{"GET", "api/nada", 404}));

TEST_F(HostRouter, MovesTheRotationAsTheConsoleDoes)
{
    // One song for each singer, so the singers' names alone show the order of the queue.
    for (const auto &[singer, song] : {std::pair("Ana", "Zamba"), std::pair("Beto", "Cumbia"), std::pair("Carla", "Bolero")})
        ASSERT_EQ(add(singer, song).status, 201);
    // Carla is never removed, so her id is still good after the steps, while her id plus 100
    // belongs to no request.
    const quint64 carla = idOfRequest("Carla");
    struct Step {
        const char *action;
        const char *singer;
        bool done;
        QStringList order;
        bool carlaHeld;
    };
    // The steps build on each other, so their order counts. From Ana, Beto, Carla, subir puts
    // Carla second and primero puts her first; subir again has nowhere to go, so hecho is false
    // and the order stays. Holding her keeps her place and changes only isHeld, and a second
    // espera reports false.
    const Step steps[] = {
        {"subir", "Carla", true, {"Ana", "Carla", "Beto"}, false},
        {"primero", "Carla", true, {"Carla", "Ana", "Beto"}, false},
        {"subir", "Carla", false, {"Carla", "Ana", "Beto"}, false},
        {"bajar", "Carla", true, {"Ana", "Carla", "Beto"}, false},
        {"espera", "Carla", true, {"Ana", "Carla", "Beto"}, true},
        {"espera", "Carla", false, {"Ana", "Carla", "Beto"}, true},
        {"volver", "Carla", true, {"Ana", "Carla", "Beto"}, false},
        {"quitar", "Beto", true, {"Ana", "Carla"}, false},
    };
    for (const Step &s : steps) {
        const PhoneReply reply = move(idOfRequest(s.singer), s.action);
        // A move with nothing to do is still a 200; only hecho tells it from one that changed
        // something.
        ASSERT_EQ(reply.status, 200) << s.action << ' ' << reply.body.constData();
        EXPECT_EQ(jsonOf(reply)["hecho"].toBool(), s.done) << s.action;
        EXPECT_EQ(order(), s.order) << s.action;
        EXPECT_EQ(queue.isHeld("Carla"), s.carlaHeld) << s.action;
    }

    // A request gone, or a move the console has not, changes nothing.
    EXPECT_EQ(errorOf(move(carla + 100, "quitar")), QString::fromUtf8("Ese pedido ya no está en la cola."));
    EXPECT_EQ(move(carla + 100, "quitar").status, 404);
    // An unknown action, an object without one, text that is not JSON, an array and an empty body
    // all get 400, though the id is good.
    for (const QByteArray &bad : {QByteArray("{\"accion\":\"borrar\"}"), QByteArray("{}"), QByteArray("quitar"),
                                  QByteArray("[\"quitar\"]"), QByteArray()})
        EXPECT_EQ(host("POST", "api/pedidos/" + QByteArray::number(carla), bad).status, 400) << bad.constData();
    // Here the move is good and the id is not: zero, negative, not a number, and twenty nines,
    // which is more than a quint64 can hold (18446744073709551615).
    for (const QByteArray &id : {QByteArray("0"), QByteArray("-1"), QByteArray("x"),
                                 QByteArray("99999999999999999999")})
        EXPECT_EQ(host("POST", "api/pedidos/" + id, "{\"accion\":\"quitar\"}").status, 400) << id.constData();
    EXPECT_EQ(order(), (QStringList{"Ana", "Carla"}));
}

TEST_F(HostRouter, AWalkUpRepeatGoesInOnlyWhenTheHostInsists)
{
    ASSERT_EQ(add("Ana", "Zamba").status, 201);
    const PhoneReply taken = add(QString::fromUtf8("Éva"), "Cumbia");
    ASSERT_EQ(taken.status, 201);
    // QJsonObject gives its keys sorted, so this compares the exact set of fields whatever order
    // they were written in.
    EXPECT_EQ(jsonOf(taken).toObject().keys(), (QStringList{"id", "turno"})) << "no secret: the host needs none";
    EXPECT_EQ(jsonOf(taken)["turno"].toInt(), 2);

    const PhoneReply repeat = add("Luis", "Zamba");
    EXPECT_EQ(repeat.status, 409);
    EXPECT_EQ(errorOf(repeat), QString::fromUtf8("Esa canción ya está en la cola."));
    // The field repetida marks the one refusal tried here that forzar can lift: the same request
    // sent again with it gets 201.
    EXPECT_TRUE(jsonOf(repeat)["repetida"].toBool());
    EXPECT_EQ(add("Luis", "Zamba", true).status, 201);
    EXPECT_EQ(order(), (QStringList{"Ana", QString::fromUtf8("Éva"), "Luis"}));

    // Other refusals are not the host's to override.
    ASSERT_EQ(add("eva", "Bolero").status, 201) << "the same singer in any letter case";
    ASSERT_EQ(add("EVA", "Tango").status, 201);
    // Singers are matched without regard to accents or letter case: Éva with Cumbia, eva with
    // Bolero and EVA with Tango make three songs for one singer. The fourth is refused although it
    // is forced, and without repetida, since insisting would not help.
    const PhoneReply full = add("Eva", "Zamba", true);
    EXPECT_EQ(full.status, 409);
    EXPECT_EQ(errorOf(full), QString::fromUtf8("Ya tienes 3 canciones en la cola."));
    EXPECT_FALSE(jsonOf(full).toObject().contains("repetida"));
    // A song id that is not in the library is a 404, while a body with no song at all is a 400.
    EXPECT_EQ(host("POST", "api/pedidos", "{\"cancion\":\"0123456789abcdef\",\"cantante\":\"Ana\"}").status, 404);
    EXPECT_EQ(host("POST", "api/pedidos", "{\"cantante\":\"Ana\"}").status, 400);
}

TEST_F(HostRouter, PlayerCommandsAreTheWindowsKeys)
{
    const std::pair<const char *, char> commands[] = {
        {"siguiente", 's'}, {"pausa", 'd'},    {"volumen_mas", '.'}, {"volumen_menos", ','},
        {"silencio", 'm'},  {"tono_mas", '+'}, {"tono_menos", '-'},
    };
    for (const auto &[action, key] : commands) {
        // The recorder appends, so it is emptied before each command; the comparison then proves
        // that exactly one key was sent, and the right one.
        keys.clear();
        const PhoneReply reply = host("POST", "api/control", QJsonDocument(QJsonObject{{"accion", action}}).toJson());
        EXPECT_EQ(reply.status, 200) << action;
        EXPECT_EQ(keys, QByteArray(1, key)) << action;
    }
    keys.clear();
    // The window's own key letters are not accepted as actions, and the names must match in letter
    // case.
    for (const QByteArray &bad : {QByteArray("{\"accion\":\"e\"}"), QByteArray("{\"accion\":\"s\"}"),
                                  QByteArray("{\"accion\":\"SIGUIENTE\"}"), QByteArray("{}"), QByteArray("x")})
        EXPECT_EQ(host("POST", "api/control", bad).status, 400) << bad.constData();
    EXPECT_TRUE(keys.isEmpty()) << "only the page's commands reach the window: never its exit";

    // From here the window turns keys down, and its words must reach the page unchanged.
    refusal = QString::fromUtf8("El programa espera una respuesta en su pantalla.");
    const PhoneReply busy = host("POST", "api/control", "{\"accion\":\"pausa\"}");
    EXPECT_EQ(busy.status, 409);
    EXPECT_EQ(errorOf(busy), refusal);
}

TEST_F(HostRouter, TheHostSeesKeysTheRoomNeverSeesTheHostsKey)
{
    ASSERT_EQ(add("Ana", "Zamba").status, 201);
    // This setKey is the queue's: it sets the number shown as tono, and has nothing to do with the
    // keys in the addresses.
    queue.setKey(queue.entries()[0].id, 2);
    now = NowSinging{"Ana", "Zamba"};
    const QJsonObject state = jsonOf(host("GET", "api/estado")).toObject();
    EXPECT_EQ(state["cantando"].toObject(), (QJsonObject{{"cantante", "Ana"}, {"cancion", "Zamba"}}));
    const QJsonObject first = state["cola"].toArray().at(0).toObject();
    EXPECT_EQ(first["tono"].toInt(), 2);
    EXPECT_EQ(first["cantante"].toString(), "Ana");
    // The same entry read through the room's queue must lack the field altogether, not just hold
    // another value.
    EXPECT_FALSE(jsonOf(room("GET", "api/cola")).toArray().at(0).toObject().contains("tono"));

    const QJsonObject asked{{"cancion", idOf("Cumbia")}, {"cantante", "Eva"}};
    // Pages, files, queries, a post, an unknown path and a host address tried with the room's key:
    // the host's key may appear neither in the bodies nor in the header values.
    for (const PhoneReply &reply :
         {room("GET", ""), room("GET", "pagina.js"), room("GET", "estilo.css"), room("GET", "api/estado"),
          room("GET", "api/cola"), room("GET", "api/buscar", {}, "q=a"),
          room("POST", "api/pedidos", QJsonDocument(asked).toJson()), room("GET", "api/nada"),
          router.route(PhoneRequest{"GET", "/h/" + kRoomKey + "/", {}, {}})}) {
        EXPECT_FALSE(reply.body.contains(kHostKey)) << reply.body.constData();
        for (const auto &h : reply.headers)
            EXPECT_FALSE(h.second.contains(kHostKey));
    }
}

} // namespace
