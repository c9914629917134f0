// What the phones' requests get: the room key before anything, the page's
// files, the search over a real library read from a folder, requests and
// withdrawals, and the queue as the page polls it.

#include "requests/phonerouter.h"

#include "core/fsname.h"
#include "requests/requestsconstants.h"
#include "../playback/folderfixture.h"
#include "routerreplies.h"
#include "fixtures.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace lirana;
using namespace lirana::requests;
using lirana::test::populate;
using namespace lirana::test;

namespace {

// 22 characters, the length newRoomKey() gives. It mixes capitals, small letters, "-" and "_", so
// the path cases can spoil it by case, by length or by its last letter alone.
const QByteArray kKey = "Abc-_0123456789abcdefg";

// Each test gets its own folder, library, queue and router. The router asks for the library and
// the singer through callbacks at each request, so a test that assigns library or now changes what
// the next call() sees, with no need to tell the router.
class Router : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // A name ending in "/" is a folder and must come before the files in it. It makes no song
        // of its own, hence four entries from five names.
        QStringList names = {QString::fromUtf8("Canción Única.mp4"), "La Bamba.mp4", "Disco 1/",
                             QString::fromUtf8("Disco 1/Bésame mucho.mkv"), "Otra.zip"};
        populate(dir.path(), names);
        library = readLibrary(dir.path(), LibraryOptions{true});
        ASSERT_EQ(library->entries.size(), 4);
        router.setKey(kKey);
    }

    // Goes in with the right key, so path is what follows it: "api/cola" becomes
    // "/k/<key>/api/cola". Mind the order: body comes before query here, but PhoneRequest takes
    // the query first.
    PhoneReply call(const QByteArray &method, const QByteArray &path,
                    const QByteArray &body = QByteArray(), const QByteArray &query = QByteArray())
    {
        return router.route(PhoneRequest{method, "/k/" + kKey + "/" + path, query, body});
    }
    // Finds the entry by the title shown on the phone, then hashes the whole entry, folder and
    // extension included. The first match wins when titles repeat. An unknown title fails the test
    // but still returns, with an empty id.
    QByteArray idOf(const QString &title) const
    {
        for (const QString &entry : library->entries)
            if (songTitle(entry) == title)
                return songId(entry);
        ADD_FAILURE() << "no song " << title.toStdString();
        return QByteArray();
    }
    PhoneReply ask(const QString &title, const QString &singer) { return askFor(idOf(title), singer); }
    PhoneReply askFor(const QByteArray &id, const QString &singer)
    {
        const QJsonObject body{{"cancion", QString::fromLatin1(id)}, {"cantante", singer}};
        return call("POST", "api/pedidos", QJsonDocument(body).toJson());
    }
    // query is the raw query string, still percent-encoded. A status other than 200 is reported
    // here, so the callers only compare songs.
    QJsonArray found(const QByteArray &query)
    {
        const PhoneReply reply = call("GET", "api/buscar", QByteArray(), query);
        EXPECT_EQ(reply.status, 200);
        return jsonOf(reply).toArray();
    }
    static QStringList names(const QJsonArray &songs)
    {
        QStringList out;
        for (const QJsonValue &song : songs)
            out << song[QStringLiteral("nombre")].toString();
        return out;
    }

    // The order of these members matters: the router is built from the queue and its callbacks
    // read library and now, so it stands last, to be built after them and destroyed before them.
    QTemporaryDir dir;
    std::shared_ptr<const Library> library;
    SongQueue queue;
    NowSinging now;
    PhoneRouter router{queue, [this] { return library; }, [this] { return now; }};
};

struct PathCase {
    const char *method;
    QByteArray path;
    int status;
    const char *contentType;   // without the charset
};

// The content type tells the two kinds of 404 apart: plain text when the key did not match, JSON
// when it did and the path beyond it is unknown.
class RouterPaths : public Router, public ::testing::WithParamInterface<PathCase> {};

TEST_P(RouterPaths, AnswerByKeyPathAndMethod)
{
    const PathCase &c = GetParam();
    // Every case carries the same query and body, so method, key and path alone decide the answer.
    // "q=a" also makes the search case run a real search.
    const PhoneReply reply = router.route(PhoneRequest{c.method, c.path, "q=a", "{}"});
    const QByteArray what = c.method + QByteArray(" ") + c.path;
    EXPECT_EQ(reply.status, c.status) << what.constData();
    EXPECT_EQ(reply.contentType, c.contentType + QByteArray("; charset=utf-8")) << what.constData();
    if (reply.contentType.startsWith("text/plain")) {
        // Outside the key every answer is the same.
        EXPECT_EQ(reply.body, "No encontrado") << what.constData();
    } else if (c.status == 404) {
        EXPECT_EQ(errorOf(reply), QString::fromUtf8("No existe.")) << what.constData();
    } else if (c.status == 405) {
        EXPECT_FALSE(errorOf(reply).isEmpty());
        // A 405 must name the methods that would do, as HTTP asks.
        EXPECT_FALSE(header(reply, "Allow").isEmpty());
    }
    EXPECT_EQ(header(reply, "X-Content-Type-Options"), "nosniff") << what.constData();
}

// Built from kKey, which must stay above it: both are set at start-up in the order they are
// written here. The last slash counts too, since "/k/<key>" without it is answered as outside the
// key.
const QByteArray kIn = "/k/" + kKey + "/";

// Four groups: outside the key, pages that exist, wrong methods, and unknown paths within the key.
// Outside it the method plays no part, so DELETE gets the same 404 as GET. Neither the key nor a
// fixed path is percent-decoded: "%41" for the key's "A" and "api/%63ola" for "api/cola" both
// miss. ".." and doubled slashes are not resolved either.
INSTANTIATE_TEST_SUITE_P(
    Requests, RouterPaths,
    ::testing::Values(
        PathCase{"GET", "/", 404, "text/plain"},
        PathCase{"GET", "", 404, "text/plain"},
        PathCase{"GET", "/k/", 404, "text/plain"},
        PathCase{"GET", "/k//", 404, "text/plain"},
        PathCase{"GET", "/api/cola", 404, "text/plain"},
        PathCase{"GET", "/k/" + kKey, 404, "text/plain"},
        PathCase{"GET", "/k/" + kKey.left(21) + "/", 404, "text/plain"},
        PathCase{"GET", "/k/" + kKey.left(21) + "/api/cola", 404, "text/plain"},
        PathCase{"GET", "/k/" + kKey + "x/api/cola", 404, "text/plain"},
        PathCase{"GET", "/k/x" + kKey + "/api/cola", 404, "text/plain"},
        PathCase{"GET", "/k/" + kKey.toLower() + "/api/cola", 404, "text/plain"},
        PathCase{"GET", "/k/" + kKey.left(21) + "h/api/cola", 404, "text/plain"},
        PathCase{"GET", "/k/%41" + kKey.mid(1) + "/api/cola", 404, "text/plain"},
        PathCase{"GET", "/K/" + kKey + "/api/cola", 404, "text/plain"},
        PathCase{"GET", "//k/" + kKey + "/api/cola", 404, "text/plain"},
        PathCase{"GET", "/x/k/" + kKey + "/api/cola", 404, "text/plain"},
        PathCase{"DELETE", "/k/" + kKey, 404, "text/plain"},
        PathCase{"GET", kIn, 200, "text/html"},
        PathCase{"GET", kIn + "pagina.js", 200, "text/javascript"},
        PathCase{"GET", kIn + "estilo.css", 200, "text/css"},
        PathCase{"GET", kIn + "api/cola", 200, "application/json"},
        PathCase{"GET", kIn + "api/estado", 200, "application/json"},
        PathCase{"GET", kIn + "api/buscar", 200, "application/json"},
        PathCase{"POST", kIn, 405, "application/json"},
        PathCase{"HEAD", kIn + "pagina.js", 405, "application/json"},
        PathCase{"POST", kIn + "api/cola", 405, "application/json"},
        PathCase{"PUT", kIn + "api/estado", 405, "application/json"},
        PathCase{"POST", kIn + "api/buscar", 405, "application/json"},
        PathCase{"GET", kIn + "api/pedidos", 405, "application/json"},
        PathCase{"DELETE", kIn + "api/pedidos", 405, "application/json"},
        PathCase{"GET", kIn + "api/pedidos/1", 405, "application/json"},
        PathCase{"POST", kIn + "api/pedidos/1", 405, "application/json"},
        PathCase{"GET", kIn + "index.html", 404, "application/json"},
        PathCase{"GET", kIn + "api/", 404, "application/json"},
        PathCase{"GET", kIn + "api/cola/", 404, "application/json"},
        PathCase{"GET", kIn + "api/%63ola", 404, "application/json"},
        PathCase{"GET", kIn + "api/nada", 404, "application/json"},
        PathCase{"DELETE", kIn + "api/pedidos/", 404, "application/json"},
        PathCase{"DELETE", kIn + "api/pedidos/1/2", 404, "application/json"},
        PathCase{"GET", kIn + "../" + kIn + "api/cola", 404, "application/json"},
        PathCase{"GET", kIn + "/estilo.css", 404, "application/json"}));

TEST_F(Router, WithoutAKeyNothingIsServed)
{
    // This router never gets setKey(). Its key is then empty, and "/k//" is just what an empty key
    // would match if it were compared like any other; the router must refuse before comparing. The
    // true key's path fails as well.
    PhoneRouter keyless(queue, [this] { return library; }, [this] { return now; });
    for (const QByteArray &path : {QByteArray("/k//"), QByteArray("/k///api/cola"), kIn})
        EXPECT_EQ(keyless.route(PhoneRequest{"GET", path, {}, {}}).status, 404) << path.constData();
}

TEST_F(Router, ServesThePageFilesWithTheirPolicy)
{
    // The empty name is the page itself, kept as index.html in the resources. Asking for
    // "index.html" by name is a 404, as the path cases show, so the list leaves it out.
    for (const char *name : {"", "pagina.js", "estilo.css", "comun.js", "comun.css"}) {
        const PhoneReply reply = call("GET", name);
        ASSERT_EQ(reply.status, 200) << name;
        QFile file(QStringLiteral(":/phone/") + (*name ? name : "index.html"));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << name;
        EXPECT_EQ(reply.body, file.readAll()) << name;
        EXPECT_EQ(header(reply, "Content-Security-Policy"), "default-src 'self'") << name;
        EXPECT_EQ(header(reply, "X-Content-Type-Options"), "nosniff") << name;
    }
}

TEST_F(Router, ApiRepliesAreNotStored)
{
    ask("La Bamba", "Ana");
    // The list mixes answers of every sort, run from left to right: 200 for the reads, 201 for
    // Otra, 400 for a body that is not JSON, and 403 for a withdrawal without its secret. Request
    // 1 exists by then, thanks to the ask() above.
    for (const PhoneReply &reply : {call("GET", "api/cola"), call("GET", "api/estado"),
                                   call("GET", "api/buscar", {}, "q=bamba"), ask("Otra", "Ana"),
                                   call("POST", "api/pedidos", "nada"),
                                   call("DELETE", "api/pedidos/1", "{}")}) {
        EXPECT_EQ(header(reply, "Cache-Control"), "no-store") << reply.body.constData();
        EXPECT_EQ(reply.contentType, "application/json; charset=utf-8");
    }
}

TEST_F(Router, SearchesWithoutAccentsOrCase)
{
    // "+" and "%20" both stand for a space, and the words may come in any order: the next line
    // turns them round and still finds the song. A parameter before q is passed over.
    EXPECT_EQ(names(found("q=cancion+unica")), QStringList{QString::fromUtf8("Canción Única")});
    EXPECT_EQ(names(found("q=UNICA%20canci%C3%B3n")), QStringList{QString::fromUtf8("Canción Única")});
    EXPECT_EQ(names(found("x=1&q=besame")), QStringList{QString::fromUtf8("Bésame mucho")});
    // The phone shows songs' own names: a folder's name, or an extension, finds nothing.
    EXPECT_EQ(names(found("q=disco")), QStringList());
    EXPECT_EQ(names(found("q=mkv")), QStringList());
    EXPECT_EQ(names(found("q=zzz")), QStringList());
    // Every song has an "a"; library order.
    EXPECT_EQ(names(found("q=a")),
              (QStringList{QString::fromUtf8("Canción Única"), QString::fromUtf8("Bésame mucho"),
                           "La Bamba", "Otra"}));
    const QJsonArray bamba = found("q=bamba");
    ASSERT_EQ(bamba.size(), 1);
    // The whole object is compared, so this also shows that a song whose name is its own carries
    // no "carpeta".
    EXPECT_EQ(bamba[0].toObject(),
              (QJsonObject{{"id", QString::fromLatin1(idOf("La Bamba"))}, {"nombre", "La Bamba"}}));
}

TEST_F(Router, SongsOfOneNameSayTheirFolders)
{
    // Names count as equal whatever their case or run of spaces, so "la  bamba" joins the two
    // called "La Bamba". The .cdg and .mp3 of one name are a single song, which leaves three
    // results, not four.
    populate(dir.path(), {QString::fromUtf8("Música Española/"), QString::fromUtf8("Música Española/La Bamba.mp4"),
                          "Rock/", "Rock/Sub/", "Rock/Sub/la  bamba.cdg", "Rock/Sub/la  bamba.mp3",
                          QString::fromUtf8("Música Española/Año nuevo.mp4")});
    library = readLibrary(dir.path(), LibraryOptions{true});
    // A song at the top of the library has no subfolder to name, so it shows the last part of the
    // library's own path.
    const QString top = dir.path().section('/', -1);
    QStringList shown;
    // "-" would show up in the list for a song that came without a "carpeta".
    for (const QJsonValue &song : found("q=bamba"))
        shown << song["nombre"].toString() + " | " + song.toObject().value("carpeta").toString("-");
    EXPECT_EQ(shown, (QStringList{"La Bamba | " + top, QString::fromUtf8("La Bamba | Música Española"),
                                  "la  bamba | Rock/Sub"}));
    // A name of its own says no folder.
    const QJsonArray year = found(QByteArray("q=a%C3%B1o"));
    ASSERT_EQ(year.size(), 1);
    EXPECT_FALSE(year[0].toObject().contains("carpeta"));
}

TEST_F(Router, AnEmptySearchFindsNothing)
{
    // None of these leaves a word to look for: "q=+%20+" decodes to three spaces, "qq" is another
    // parameter, and "q" has no value. The answer is an empty list with status 200, not the whole
    // library.
    for (const QByteArray &query : {QByteArray(), QByteArray("q="), QByteArray("q=+%20+"),
                                    QByteArray("qq=bamba"), QByteArray("q")})
        EXPECT_EQ(found(query), QJsonArray()) << query.constData();
}

struct QueryCase {
    const char *typed;
    const char *compared;
};

// searchQuery() is tried alone here, without a router or a library: compared is the text the typed
// words are reduced to.
class SearchQueries : public ::testing::TestWithParam<QueryCase> {};

TEST_P(SearchQueries, HoldEightDifferentWordsAtMost)
{
    EXPECT_EQ(searchQuery(QString::fromUtf8(GetParam().typed)), QString::fromUtf8(GetParam().compared));
}

// Accents and case go first, then repeats, then the limit. So "á" said many times is one "a" and
// the "b" after it still gets in, while in "a b a c a d a e a f a g a h a i" the words a to h fill
// the eight places and "i" is dropped.
INSTANTIATE_TEST_SUITE_P(
    Requests, SearchQueries,
    ::testing::Values(QueryCase{"  La   BAMBA ", "la bamba"},
                      QueryCase{"uno dos tres cuatro cinco seis siete ocho nueve diez",
                                "uno dos tres cuatro cinco seis siete ocho"},
                      // A word said again counts once, and takes no place.
                      QueryCase{"tema tema tema tema tema tema tema tema tema tema tema tema tema tema "
                                "tema tema tema tema tema tema",
                                "tema"},
                      QueryCase{"á á á á á á á á á á á á á á á á á á á á á á á á á á á á á á b",
                                "a b"},
                      QueryCase{"a b a c a d a e a f a g a h a i", "a b c d e f g h"},
                      QueryCase{"", ""}));

TEST_F(Router, WordsPastTheEighthAreIgnored)
{
    // Eight words, "la" to "mb", all found inside "la bamba"; "zzz" is the ninth and is not looked
    // for. In the next line it is the third, so it counts, and as a song must hold every word
    // nothing is found.
    EXPECT_EQ(names(found("q=la+bamba+bam+amb+mba+ba+am+mb+zzz")), QStringList{"La Bamba"});
    EXPECT_EQ(names(found("q=la+bamba+zzz")), QStringList());
}

TEST_F(Router, ASearchIsWorkThatCarriesItsLibrary)
{
    // prepare() does not search: it returns either a finished reply or a PhoneWork, a callable
    // that gives the reply when run. route(), used by the other tests, returns the reply itself.
    Routed routed = router.prepare(PhoneRequest{"GET", kIn + "api/buscar", "q=bamba", {}});
    ASSERT_TRUE(std::holds_alternative<PhoneWork>(routed));
    // The library changes before the work runs: it searches the one it was given.
    const auto given = library;
    // An empty library in its place: had the work asked for the library when run, it would find
    // nothing.
    library = std::make_shared<Library>();
    const PhoneReply reply = std::get<PhoneWork>(routed)();
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(names(jsonOf(reply).toArray()), QStringList{"La Bamba"});
    // Everything else, and an empty search, is answered at once.
    for (const PhoneRequest &request : {PhoneRequest{"GET", kIn + "api/estado", {}, {}},
                                        PhoneRequest{"GET", kIn + "api/buscar", "q=+", {}},
                                        PhoneRequest{"GET", kIn + "api/buscar", {}, {}},
                                        PhoneRequest{"POST", kIn + "api/buscar", "q=a", {}},
                                        PhoneRequest{"GET", "/api/buscar", "q=a", {}}})
        EXPECT_TRUE(std::holds_alternative<PhoneReply>(router.prepare(request)))
            << request.path.constData() << "?" << request.query.constData();
}

TEST_F(Router, SearchGivesFiftyAtMost)
{
    QTemporaryDir many;
    // Hides the fixture's names() within this test.
    QStringList names;
    // Two digits, "Tema 00" to "Tema 59", so that order by name is order by number. Without the
    // zero, "Tema 10" would sort before "Tema 2" and the fiftieth song would not be 49.
    for (int i = 0; i < 60; ++i)
        names << QString("Tema %1.mp4").arg(i, 2, 10, QLatin1Char('0'));
    populate(many.path(), names);
    library = readLibrary(many.path(), LibraryOptions{});
    const QJsonArray songs = found("q=tema");
    ASSERT_EQ(songs.size(), kSearchResults);
    EXPECT_EQ(songs.first()[QStringLiteral("nombre")].toString(), "Tema 00");
    EXPECT_EQ(songs.last()[QStringLiteral("nombre")].toString(), "Tema 49");
}

TEST_F(Router, RequestsGoInTheQueue)
{
    // The spaces round the name are cut off before it is stored: the queue below holds "Ana".
    PhoneReply reply = ask(QString::fromUtf8("Canción Única"), "  Ana ");
    ASSERT_EQ(reply.status, 201) << reply.body.constData();
    QJsonObject taken = jsonOf(reply).toObject();
    // QJsonObject keeps its keys sorted, so the expected list must be in alphabetical order.
    EXPECT_EQ(taken.keys(), (QStringList{"id", "secreto", "turno"}));
    EXPECT_EQ(taken["id"].toInteger(), 1);
    EXPECT_EQ(taken["turno"].toInt(), 1);
    EXPECT_TRUE(QRegularExpression("^[0-9a-f]{32}$").match(taken["secreto"].toString()).hasMatch());
    ASSERT_EQ(queue.entries().size(), 1);
    EXPECT_EQ(queue.entries()[0].singer, "Ana");
    // The library's folder and the entry are stored apart; the entry is the path within that
    // folder, as the song from "Disco 1/" shows below.
    EXPECT_EQ(queue.entries()[0].folder, dir.path());
    EXPECT_EQ(queue.entries()[0].entry, QString::fromUtf8("Canción Única.mp4"));

    ask("La Bamba", "Ana");
    reply = ask(QString::fromUtf8("Bésame mucho"), "Bob");
    // Singers take turns. Ana has asked for two songs, but Bob's first goes in between them: Ana,
    // Bob, Ana. His turno is 2, and his entry is at index 1 although he asked last.
    EXPECT_EQ(jsonOf(reply)["turno"].toInt(), 2);
    EXPECT_EQ(queue.entries()[1].entry, QString::fromUtf8("Disco 1/Bésame mucho.mkv"));
}

struct RefusedCase {
    const char *what;
    QByteArray body;   // "SONG" stands for La Bamba's id, "BIGSONG" for it in capitals
    int status;
    const char *error;
};

// Each case sends one body to a queue that already holds entries, and must leave it as it was.
class RefusedRequests : public Router, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(RefusedRequests, SayWhy)
{
    // "Llena" holds as many songs as one singer may, and the first of them is La Bamba. That one
    // set-up serves both 409 cases: her own fourth request, and anyone else asking for La Bamba.
    for (int i = 0; i < kMaxPerSinger; ++i)
        queue.add("Llena", library->folder, i == 0 ? QString("La Bamba.mp4") : QString("x%1.mp4").arg(i));
    QByteArray body = GetParam().body;
    // "BIGSONG" must go first: it contains "SONG", and the other order would turn it into "BIG"
    // followed by the id.
    body.replace("BIGSONG", idOf("La Bamba").toUpper());
    body.replace("SONG", idOf("La Bamba"));
    const PhoneReply reply = call("POST", "api/pedidos", body);
    EXPECT_EQ(reply.status, GetParam().status) << GetParam().what;
    EXPECT_EQ(errorOf(reply), QString::fromUtf8(GetParam().error)) << GetParam().what;
    // Still the entries put in above: a refusal adds nothing.
    EXPECT_EQ(queue.entries().size(), kMaxPerSinger) << GetParam().what;
}

// Some cases break two rules and show which is told. "llena" asks for La Bamba, which is waiting
// too, yet hears of her three songs; she also shows that singers are matched without regard to
// case. The long name has 31 characters, one over the limit. An id in capitals is an unknown song,
// since ids are compared exactly.
INSTANTIATE_TEST_SUITE_P(
    Bodies, RefusedRequests,
    ::testing::Values(
        RefusedCase{"not JSON", "cancion=SONG", 400, "Pedido no válido."},
        RefusedCase{"empty", "", 400, "Pedido no válido."},
        RefusedCase{"an array", "[\"SONG\",\"Ana\"]", 400, "Pedido no válido."},
        RefusedCase{"cut short", "{\"cancion\":\"SONG\",\"cantante\":\"Ana\"", 400,
                    "Pedido no válido."},
        RefusedCase{"no singer", "{\"cancion\":\"SONG\"}", 400, "Pedido no válido."},
        RefusedCase{"a number for the song", "{\"cancion\":1,\"cantante\":\"Ana\"}", 400,
                    "Pedido no válido."},
        RefusedCase{"an empty name", "{\"cancion\":\"SONG\",\"cantante\":\"  \"}", 400,
                    "Escribe tu nombre: de 1 a 30 caracteres."},
        RefusedCase{"a long name",
                    "{\"cancion\":\"SONG\",\"cantante\":\"0123456789012345678901234567890\"}",
                    400, "Escribe tu nombre: de 1 a 30 caracteres."},
        RefusedCase{"a name with a line break", "{\"cancion\":\"SONG\",\"cantante\":\"A\\nB\"}",
                    400, "Escribe tu nombre: de 1 a 30 caracteres."},
        RefusedCase{"an unknown song", "{\"cancion\":\"0123456789abcdef\",\"cantante\":\"Ana\"}",
                    404, "Esa canción ya no está."},
        RefusedCase{"a song id in capitals", "{\"cancion\":\"BIGSONG\",\"cantante\":\"Ana\"}",
                    404, "Esa canción ya no está."},
        RefusedCase{"a singer holding three", "{\"cancion\":\"SONG\",\"cantante\":\"llena\"}", 409,
                    "Ya tienes 3 canciones en la cola."},
        RefusedCase{"a song waiting already", "{\"cancion\":\"SONG\",\"cantante\":\"Ana\"}", 409,
                    "Esa canción ya está en la cola."}));

TEST_F(Router, AFullQueueRefuses)
{
    // A different name for each entry, "C0" to "C299", keeps every singer below the limit of
    // three. Ana is new and La Bamba is not waiting, so only the full queue can refuse her.
    for (int i = 0; i < kMaxQueue; ++i)
        queue.add(QString("C%1").arg(i), dir.path(), "Otra.zip", Guards::NoRepeats);
    const PhoneReply reply = ask("La Bamba", "Ana");
    EXPECT_EQ(reply.status, 409);
    EXPECT_EQ(errorOf(reply), QString::fromUtf8("La cola está llena: 300 canciones."));
}

TEST_F(Router, AFreshLibraryForgetsSongsThatAreGone)
{
    // Taken while both songs exist: idOf() looks in the current library and would fail for La
    // Bamba once it is gone. An id depends on the entry's name alone, so Otra's stays good after
    // the folder is read again.
    const QByteArray bamba = idOf("La Bamba"), otra = idOf("Otra");
    ASSERT_EQ(askFor(bamba, "Ana").status, 201);
    ASSERT_TRUE(QFile::remove(dir.filePath("La Bamba.mp4")));
    library = readLibrary(dir.path(), LibraryOptions{true});
    // Ana's request for the song is still in the queue, but the library is asked first: 404, not
    // the 409 for a song that is waiting.
    EXPECT_EQ(askFor(bamba, "Bob").status, 404);
    EXPECT_EQ(askFor(otra, "Bob").status, 201);
    // With no library the router must act as if it had no songs: an unknown song for a request, an
    // empty list for a search, and no failure.
    library.reset();   // not read yet
    EXPECT_EQ(askFor(otra, "Bob").status, 404);
    EXPECT_EQ(found("q=otra"), QJsonArray());
}

TEST_F(Router, WithdrawalsNeedTheSecret)
{
    const QJsonObject ana = jsonOf(ask("La Bamba", "Ana")).toObject();
    const QJsonObject bob = jsonOf(ask("Otra", "Bob")).toObject();
    const QByteArray anaPath = "api/pedidos/" + QByteArray::number(ana["id"].toInteger());
    // Takes any JSON value, so that a secret of the wrong type, such as the number 12, can be sent
    // as well as a wrong string.
    auto secret = [](const QJsonValue &s) {
        return QJsonDocument(QJsonObject{{"secreto", s}}).toJson();
    };
    // 400 is for a body that is not a JSON object; the rest is 403 with one message. An id that
    // does not exist, is not a number or is too large for 64 bits gets the same answer as a wrong
    // secret, so the reply does not tell which requests exist.
    const struct {
        QByteArray path, body;
        int status;
    } refused[] = {
        {anaPath, secret(bob["secreto"]), 403},
        {anaPath, secret(QString()), 403},
        {anaPath, secret(12), 403},
        {anaPath, "{}", 403},
        {anaPath, "secreto", 400},
        {anaPath, "", 400},
        {"api/pedidos/99", secret(ana["secreto"]), 403},
        {"api/pedidos/x1", secret(ana["secreto"]), 403},
        {"api/pedidos/-1", secret(ana["secreto"]), 403},
        {"api/pedidos/99999999999999999999999", secret(ana["secreto"]), 403},
    };
    for (const auto &r : refused) {
        const PhoneReply reply = call("DELETE", r.path, r.body);
        EXPECT_EQ(reply.status, r.status) << r.path.constData() << " " << r.body.constData();
        EXPECT_EQ(errorOf(reply), QString::fromUtf8(r.status == 403 ? "No puedes retirar ese pedido."
                                                                    : "Pedido no válido."));
    }
    // Both requests are still there after all the refusals.
    ASSERT_EQ(queue.entries().size(), 2);

    // The id segment is percent-decoded: "%31" is 1.
    ASSERT_EQ(ana["id"].toInteger(), 1);
    const PhoneReply done = call("DELETE", "api/pedidos/%31", secret(ana["secreto"]));
    EXPECT_EQ(done.status, 200);
    EXPECT_EQ(done.body, "{}");
    EXPECT_EQ(queue.entries().size(), 1);
    // The right secret works once: the request has left the queue, and its id is now as unknown as
    // 99.
    EXPECT_EQ(call("DELETE", anaPath, secret(ana["secreto"])).status, 403);
}

TEST_F(Router, TheQueueAndWhoSings)
{
    QJsonValue state = jsonOf(call("GET", "api/estado"));
    // With no song on, "cantando" is null, not an object with empty texts.
    EXPECT_EQ(state, QJsonValue(QJsonObject{{"cantando", QJsonValue::Null}, {"cola", QJsonArray()}}));

    ask("La Bamba", "Ana");
    ask("Otra", "Ana");
    ask(QString::fromUtf8("Canción Única"), "Bob");
    // Ids follow the order of asking, places the order of singing. Bob asked third, so his id is
    // 3, but he sings second, ahead of Ana's other song.
    const QJsonArray expected{
        QJsonObject{{"id", 1}, {"cantante", "Ana"}, {"cancion", "La Bamba"}, {"turno", 1}, {"en_espera", false}},
        QJsonObject{{"id", 3}, {"cantante", "Bob"}, {"cancion", QString::fromUtf8("Canción Única")},
                    {"turno", 2}, {"en_espera", false}},
        QJsonObject{{"id", 2}, {"cantante", "Ana"}, {"cancion", "Otra"}, {"turno", 3}, {"en_espera", false}}};
    EXPECT_EQ(jsonOf(call("GET", "api/cola")), QJsonValue(expected));

    // Ana out for a while: her places stay, Bob sings next.
    ASSERT_TRUE(queue.hold("ana", true));
    // Held entries keep their place in the list but do not count for those behind them. Each turno
    // here is one more than the entries ahead that are not on hold: Ana 1, Bob 1 with only her
    // ahead, and Ana's second song 2 because of Bob.
    const QJsonValue held = jsonOf(call("GET", "api/estado"))["cola"];
    ASSERT_EQ(held.toArray().size(), 3);
    EXPECT_TRUE(held[0]["en_espera"].toBool());
    EXPECT_EQ(held[0]["turno"].toInt(), 1) << "where she sings once back";
    EXPECT_FALSE(held[1]["en_espera"].toBool());
    EXPECT_EQ(held[1]["turno"].toInt(), 1);
    EXPECT_TRUE(held[2]["en_espera"].toBool());
    EXPECT_EQ(held[2]["turno"].toInt(), 2);
    ASSERT_TRUE(queue.hold("Ana", false));

    // The host's moves reach the page at its next poll.
    ASSERT_TRUE(queue.moveToTop(2));
    ASSERT_TRUE(queue.takeFirst());
    now = NowSinging{"Ana", "Otra"};
    state = jsonOf(call("GET", "api/estado"));
    EXPECT_EQ(state["cantando"], QJsonValue(QJsonObject{{"cantante", "Ana"}, {"cancion", "Otra"}}));
    EXPECT_EQ(state["cola"].toArray().size(), 2);
    // Ana's song moved up was her turn of the round: Bob's comes before her other one.
    EXPECT_EQ(state["cola"][0]["id"].toInt(), 3);
    // Ana's first request, id 1, is now behind Bob although it is older than his.
    EXPECT_EQ(state["cola"][1]["id"].toInt(), 1);
    EXPECT_EQ(state["cola"][1]["turno"].toInt(), 2);
    EXPECT_EQ(jsonOf(call("GET", "api/cola")), state["cola"]);

    // A song not from the queue plays with nobody's name.
    now = NowSinging{QString(), "La Bamba"};
    // A null name comes out as an empty string, and "cantando" is still an object: null is kept
    // for when nothing plays.
    EXPECT_EQ(jsonOf(call("GET", "api/estado"))["cantando"],
              QJsonValue(QJsonObject{{"cantante", ""}, {"cancion", "La Bamba"}}));
}

TEST_F(Router, AMarkupNameComesBackAsText)
{
    const QString name = QString::fromUtf8("<img src=x onerror=\"a()\">\\ñ");
    // The name has 27 characters. Over the limit it would be refused with a 400, and the test
    // would say nothing about markup.
    ASSERT_LE(name.size(), kMaxNameLength);
    ASSERT_EQ(ask("Otra", name).status, 201);
    const PhoneReply reply = call("GET", "api/cola");
    EXPECT_EQ(jsonOf(reply)[0]["cantante"].toString(), name);
    // The quotes and backslash are escaped in the JSON text, the rest as typed.
    EXPECT_TRUE(reply.body.contains(R"("<img src=x onerror=\"a()\">\\ñ")")) << reply.body.constData();
}

// Ids are 16 hex digits in small letters, and no bytes at all give the hash's starting value. The
// last check needs decodeFileName(): plain UTF-8 decoding would turn both \xe9 and \xe8 into the
// same replacement character, and two files would share an id.
TEST(SongIds, AreFnv1aOfTheNameInHex)
{
    // The hash's published values.
    EXPECT_EQ(songId(""), "cbf29ce484222325");
    EXPECT_EQ(songId("a"), "af63dc4c8601ec8c");
    EXPECT_EQ(songId("foobar"), "85944171f73967e8");
    // Names that differ only in bytes that are not UTF-8 are two songs.
    EXPECT_NE(songId(decodeFileName("Caf\xe9.mp4")), songId(decodeFileName("Caf\xe8.mp4")));
}

TEST(RoomKeys, Are128RandomBitsInBase64Url)
{
    const QByteArray a = newRoomKey(), b = newRoomKey();
    // 128 bits at 6 bits a character take 22 characters, without the "==" that would pad them.
    // This alphabet has no "/" or "+", so the key fits in a path as it is. Decoding it back must
    // give 16 bytes.
    EXPECT_EQ(a.size(), 22);
    EXPECT_TRUE(QRegularExpression("^[A-Za-z0-9_-]{22}$").match(QString::fromLatin1(a)).hasMatch());
    EXPECT_EQ(QByteArray::fromBase64(a, QByteArray::Base64UrlEncoding).size(), 16);
    EXPECT_NE(a, b);
}

} // namespace
