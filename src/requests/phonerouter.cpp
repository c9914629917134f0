#include "requests/phonerouter.h"

#include "core/fsname.h"
#include "requests/queuewaits.h"
#include "requests/requestsconstants.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>

#include <algorithm>
#include <array>
#include <iterator>
#include <mutex>

// The page's files are compiled into the core, a static library: its
// resources must be named once before use. Q_INIT_RESOURCE declares a
// function of the namespace it is used in, hence outside ours.
static void initPageResources()
{
    Q_INIT_RESOURCE(page);
    Q_INIT_RESOURCE(host);
}

namespace lirana::requests {

namespace {

constexpr char kJsonType[] = "application/json; charset=utf-8";
constexpr char kTextType[] = "text/plain; charset=utf-8";

struct PageFile {
    bool host;               // the host's page's, under /h/HOSTKEY/; else under /k/KEY/
    const char *name;        // after the key
    const char *resource;
    const char *contentType;
};
// What both pages share (comun.*) is served under either key.
constexpr std::array<PageFile, 10> kPageFiles = {{
    {false, "", ":/phone/index.html", "text/html; charset=utf-8"},
    {false, "pagina.js", ":/phone/pagina.js", "text/javascript; charset=utf-8"},
    {false, "estilo.css", ":/phone/estilo.css", "text/css; charset=utf-8"},
    {false, "comun.js", ":/phone/comun.js", "text/javascript; charset=utf-8"},
    {false, "comun.css", ":/phone/comun.css", "text/css; charset=utf-8"},
    {true, "", ":/host/index.html", "text/html; charset=utf-8"},
    {true, "remoto.js", ":/host/remoto.js", "text/javascript; charset=utf-8"},
    {true, "remoto.css", ":/host/remoto.css", "text/css; charset=utf-8"},
    {true, "comun.js", ":/phone/comun.js", "text/javascript; charset=utf-8"},
    {true, "comun.css", ":/phone/comun.css", "text/css; charset=utf-8"},
}};

// The page's files, read once: they are compiled in and never change.
const QByteArray &pageBytes(std::size_t file)
{
    static const std::array<QByteArray, kPageFiles.size()> bytes = [] {
        initPageResources();
        std::array<QByteArray, kPageFiles.size()> read;
        for (std::size_t i = 0; i < kPageFiles.size(); ++i) {
            QFile f(QString::fromLatin1(kPageFiles[i].resource));
            if (f.open(QIODevice::ReadOnly))
                read[i] = f.readAll();
        }
        return read;
    }();
    return bytes[file];
}

// The key of a song's own name, from the key of its path: what follows the
// last '/' (no name holds one, and the key makes none) up to the
// extension's dot, as songTitle cuts the name.
QString titleKey(const QString &pathKey)
{
    QStringView name = QStringView(pathKey).mid(pathKey.lastIndexOf(QLatin1Char('/')) + 1);
    if (const qsizetype dot = name.lastIndexOf(QLatin1Char('.')); dot > 0)
        name = name.left(dot);
    return name.trimmed().toString();
}

// The folder a song is in, as the phone shows it under the song's name: its
// path from the library's folder, or that folder's own name.
QString folderShown(const QString &libraryFolder, const QString &entry)
{
    const qsizetype slash = entry.lastIndexOf(QLatin1Char('/'));
    const QString folder = slash > 0 ? entry.left(slash) : libraryFolder.section(QLatin1Char('/'), -1, -1, QString::SectionSkipEmpty);
    return displayFileName(folder);
}

PhoneReply reply(int status, const char *contentType, QByteArray body)
{
    PhoneReply r;
    r.status = status;
    r.contentType = contentType;
    r.body = std::move(body);
    r.headers = {{"Cache-Control", "no-store"}, {"X-Content-Type-Options", "nosniff"}};
    return r;
}

PhoneReply json(int status, const QJsonDocument &document)
{
    return reply(status, kJsonType, document.toJson(QJsonDocument::Compact));
}

PhoneReply error(int status, const QString &text)
{
    return json(status, QJsonDocument(QJsonObject{{QStringLiteral("error"), text}}));
}
PhoneReply error(int status, const char *text) { return error(status, QString::fromUtf8(text)); }

PhoneReply notFound() { return reply(404, kTextType, kNotFoundText); }

// A known path asked with another method.
PhoneReply badMethod(const char *allowed)
{
    PhoneReply r = error(405, kBadMethodText);
    r.headers.emplaceBack("Allow", allowed);
    return r;
}

// What follows "/X/KEY/" in the path (X the letter), or nullopt when the path
// is not under that key; the comparison takes the same time whichever byte
// of the key is wrong.
std::optional<QByteArray> underKey(const QByteArray &path, char letter, const QByteArray &key)
{
    const qsizetype prefix = 3 + key.size() + 1;
    if (key.isEmpty() || path.size() < prefix || path[0] != '/' || path[1] != letter || path[2] != '/'
        || path[prefix - 1] != '/' || !equalInConstantTime(path.mid(3, key.size()), key))
        return std::nullopt;
    return path.mid(prefix);
}

// One of the pages' files, or nullopt when rest names none of that page's.
std::optional<PhoneReply> pageFile(bool host, const QByteArray &rest, const QByteArray &method)
{
    for (std::size_t i = 0; i < kPageFiles.size(); ++i) {
        if (kPageFiles[i].host != host || rest != kPageFiles[i].name)
            continue;
        if (method != "GET")
            return badMethod("GET");
        PhoneReply r = reply(200, kPageFiles[i].contentType, pageBytes(i));
        r.headers.emplaceBack("Content-Security-Policy", "default-src 'self'");
        // The address holds the key: it is not passed on.
        r.headers.emplaceBack("Referrer-Policy", "no-referrer");
        return r;
    }
    return std::nullopt;
}

// The body as a JSON object; nullopt for anything else.
std::optional<QJsonObject> objectOf(const QByteArray &body)
{
    QJsonParseError parse;
    const QJsonDocument document = QJsonDocument::fromJson(body, &parse);
    if (parse.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return document.object();
}

// The value of q in a form's query ("q=la+bamba"), as text.
QString queryText(const QByteArray &query)
{
    for (const QByteArray &pair : query.split('&')) {
        if (pair.startsWith("q=")) {
            QByteArray value = pair.mid(2);
            value.replace('+', ' ');
            return QString::fromUtf8(QByteArray::fromPercentEncoding(value));
        }
    }
    return QString();
}

} // namespace

// The phones search songs by their own names, what they are shown: each
// song's own name (no folder, no extension) as the search compares it, and
// how many songs bear each. Made by the first search of a library, on the
// searches' thread (100,000 names take a while), and kept while it lasts.
class SongTitles {
public:
    struct Index {
        std::vector<QString> keys;
        QHash<QString, int> counts;
    };

    std::shared_ptr<const Index> of(const std::shared_ptr<const Library> &library)
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        if (!index_ || library_.lock() != library) {
            auto index = std::make_shared<Index>();
            index->keys.reserve(library->keys.size());
            for (const QString &key : library->keys) {
                index->keys.push_back(titleKey(key));
                ++index->counts[index->keys.back()];
            }
            index_ = std::move(index);
            library_ = library;
        }
        return index_;
    }

private:
    std::mutex mutex_;
    std::weak_ptr<const Library> library_;
    std::shared_ptr<const Index> index_;
};

QString searchQuery(const QString &text)
{
    QStringList words;
    for (const QString &word : searchKey(text.left(kMaxSearchChars)).split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (words.size() >= kMaxSearchWords)
            break;
        if (!words.contains(word))
            words.append(word);
    }
    return words.join(QLatin1Char(' '));
}

QByteArray songId(const QString &entry)
{
    // 64-bit FNV-1a over the name's bytes: stable across starts and machines.
    quint64 hash = 14695981039346656037ULL;
    for (char c : encodeFileName(entry)) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 1099511628211ULL;
    }
    return QByteArray::number(hash, 16).rightJustified(16, '0');
}

QByteArray newRoomKey()
{
    std::array<quint32, kKeyBytes / sizeof(quint32)> words{};
    QRandomGenerator::system()->fillRange(words.data(), qsizetype(words.size()));
    return QByteArray(reinterpret_cast<const char *>(words.data()), qsizetype(sizeof words))
        .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

PhoneRouter::PhoneRouter(SongQueue &queue, LibrarySource library, NowSource now)
    : queue_(queue), rotation_(queue), library_(std::move(library)), now_(std::move(now)),
      titles_(std::make_shared<SongTitles>())
{
}

PhoneRouter::~PhoneRouter() = default;

PhoneReply PhoneRouter::route(const PhoneRequest &request)
{
    Routed routed = prepare(request);
    if (const PhoneWork *work = std::get_if<PhoneWork>(&routed))
        return (*work)();
    return std::get<PhoneReply>(std::move(routed));
}

Routed PhoneRouter::prepare(const PhoneRequest &request)
{
    // Only "/k/KEY/..." and "/h/HOSTKEY/..." go on; every other path (the
    // room's key under /h/, the host's under /k/) gets the same answer.
    const bool host = !request.path.startsWith("/k/");
    const auto rest = host ? underKey(request.path, 'h', hostKey_) : underKey(request.path, 'k', key_);
    if (!rest)
        return notFound();
    if (rest->startsWith("api/"))
        return host ? hostApi(request, rest->mid(4)) : api(request, rest->mid(4));
    if (auto file = pageFile(host, *rest, request.method))
        return std::move(*file);
    return error(404, kNoSuchPathText);
}

Routed PhoneRouter::api(const PhoneRequest &r, const QByteArray &path)
{
    const bool get = r.method == "GET";
    if (path == "buscar")
        return get ? search(r.query) : Routed(badMethod("GET"));
    if (path == "cola")
        return get ? reply(200, kJsonType, queueJson()) : badMethod("GET");
    if (path == "estado")
        return get ? reply(200, kJsonType, stateJson(queueJson())) : badMethod("GET");
    if (path == "pedidos")
        return r.method == "POST" ? request(r.body) : badMethod("POST");
    if (path.startsWith("pedidos/")) {
        const QByteArray id = path.mid(8);
        if (!id.isEmpty() && !id.contains('/'))
            return r.method == "DELETE" ? withdraw(id, r.body) : badMethod("DELETE");
    }
    return error(404, kNoSuchPathText);
}

Routed PhoneRouter::hostApi(const PhoneRequest &r, const QByteArray &path)
{
    // What the host reads is asked with GET; every change only with POST.
    const bool get = r.method == "GET";
    const bool post = r.method == "POST";
    if (path == "buscar")
        return get ? search(r.query) : Routed(badMethod("GET"));
    if (path == "estado")
        return get ? reply(200, kJsonType, stateJson(queueJsonOf(true))) : badMethod("GET");
    if (path == "pedidos")
        return post ? hostRequest(r.body) : badMethod("POST");
    if (path.startsWith("pedidos/")) {
        const QByteArray id = path.mid(8);
        if (!id.isEmpty() && !id.contains('/'))
            return post ? hostMove(id, r.body) : badMethod("POST");
    }
    if (path == "control")
        return post ? hostControl(r.body) : badMethod("POST");
    return error(404, kNoSuchPathText);
}

Routed PhoneRouter::search(const QByteArray &query)
{
    const QString key = searchQuery(queryText(query));
    const auto library = key.isEmpty() ? nullptr : library_();
    if (!library)
        return json(200, QJsonDocument(QJsonArray()));
    return PhoneWork([titles = titles_, library, key] {
        const auto index = titles->of(library);
        QJsonArray found;
        for (int at : findSongs(index->keys, key)) {
            if (found.size() >= kSearchResults)
                break;
            if (at >= library->entries.size())
                continue;
            const QString &entry = library->entries[at];
            QJsonObject song{{QStringLiteral("id"), QString::fromLatin1(songId(entry))},
                             {QStringLiteral("nombre"), songTitle(entry)}};
            // Songs of one name tell themselves apart by their folders.
            if (index->counts.value(index->keys[size_t(at)]) > 1)
                song.insert(QStringLiteral("carpeta"), folderShown(library->folder, entry));
            found.append(song);
        }
        return json(200, QJsonDocument(found));
    });
}

std::variant<PhoneRouter::Asked, PhoneReply> PhoneRouter::asked(const QByteArray &body)
{
    auto object = objectOf(body);
    if (!object)
        return error(400, kBadRequestText);
    const QJsonValue song = object->value(QStringLiteral("cancion"));
    const QJsonValue singer = object->value(QStringLiteral("cantante"));
    if (!song.isString() || !singer.isString())
        return error(400, kBadRequestText);
    QString nameError;
    if (cleanSingerName(singer.toString(), &nameError).isEmpty())
        return error(400, nameError);

    Asked found;
    found.library = library_();
    found.index = found.library ? songIndex(found.library, song.toString().toUtf8()) : -1;
    if (found.index < 0)
        return error(404, kSongGoneText);
    found.singer = singer.toString();
    found.body = std::move(*object);
    return found;
}

QJsonObject PhoneRouter::takenJson(const Added &taken)
{
    QJsonObject answer{{QStringLiteral("id"), qint64(taken.id)}, {QStringLiteral("turno"), taken.turn}};
    if (minutes_) {
        // Minutes are in queue order, which a hold makes differ from turns.
        const QVector<int> &minutes = minutes_().minutes;
        const auto &entries = queue_.entries();
        for (qsizetype i = 0; i < entries.size() && i < minutes.size(); ++i) {
            if (entries[i].id == taken.id) {
                answer.insert(QStringLiteral("minutos"), minutes[i]);
                break;
            }
        }
    }
    return answer;
}

PhoneReply PhoneRouter::request(const QByteArray &body)
{
    auto checked = asked(body);
    if (PhoneReply *refused = std::get_if<PhoneReply>(&checked))
        return std::move(*refused);
    const Asked &a = std::get<Asked>(checked);
    const auto added = rotation_.add(a.singer, a.library, a.index, Guards::All);
    if (const QString *refused = std::get_if<QString>(&added))
        return error(409, *refused);
    const Added &taken = std::get<Added>(added);
    QJsonObject answer = takenJson(taken);
    answer.insert(QStringLiteral("secreto"), QString::fromLatin1(taken.secret));
    return json(201, QJsonDocument(answer));
}

PhoneReply PhoneRouter::withdraw(const QByteArray &idText, const QByteArray &body)
{
    const auto object = objectOf(body);
    if (!object)
        return error(400, kBadRequestText);
    const QJsonValue secret = object->value(QStringLiteral("secreto"));
    const auto id = plainDecimal(QByteArray::fromPercentEncoding(idText), 1, kMaxQueueId - 1);
    if (!secret.isString() || !id || !queue_.withdraw(*id, secret.toString().toUtf8()))
        return error(403, kWithdrawRefusedText);
    return json(200, QJsonDocument(QJsonObject()));
}

PhoneReply PhoneRouter::hostRequest(const QByteArray &body)
{
    auto checked = asked(body);
    if (PhoneReply *refused = std::get_if<PhoneReply>(&checked))
        return std::move(*refused);
    const Asked &a = std::get<Asked>(checked);
    // A repeat is taken once the host said so on the page, as at the console.
    const bool force = a.body.value(QStringLiteral("forzar")).toBool(false);
    const auto added = rotation_.add(a.singer, a.library, a.index, force ? Guards::NoRepeats : Guards::All);
    if (const QString *refused = std::get_if<QString>(&added)) {
        QJsonObject answer{{QStringLiteral("error"), *refused}};
        if (isRepeatRefusal(*refused))
            answer.insert(QStringLiteral("repetida"), true);
        return json(409, QJsonDocument(answer));
    }
    return json(201, QJsonDocument(takenJson(std::get<Added>(added))));
}

PhoneReply PhoneRouter::hostMove(const QByteArray &idText, const QByteArray &body)
{
    const auto object = objectOf(body);
    const auto id = plainDecimal(QByteArray::fromPercentEncoding(idText), 1, kMaxQueueId - 1);
    if (!object || !id)
        return error(400, kBadRequestText);
    const QString action = object->value(QStringLiteral("accion")).toString();
    const auto named = std::find_if(std::begin(kHostMoves), std::end(kHostMoves),
                                    [&](const HostMoveName &m) { return action == QLatin1String(m.action); });
    if (named == std::end(kHostMoves))
        return error(400, kBadRequestText);
    if (!rotation_.has(*id))
        return error(404, kRequestGoneText);
    bool done = false;
    switch (named->move) {
    case HostMove::ToTop: done = rotation_.moveToTop(*id); break;
    case HostMove::Up: done = rotation_.moveBy(*id, -1); break;
    case HostMove::Down: done = rotation_.moveBy(*id, +1); break;
    case HostMove::Remove: done = rotation_.remove(*id); break;
    case HostMove::Hold: done = rotation_.hold(*id, true); break;
    case HostMove::Release: done = rotation_.hold(*id, false); break;
    }
    return json(200, QJsonDocument(QJsonObject{{QStringLiteral("hecho"), done}}));
}

PhoneReply PhoneRouter::hostControl(const QByteArray &body)
{
    const auto object = objectOf(body);
    if (!object)
        return error(400, kBadRequestText);
    const QString action = object->value(QStringLiteral("accion")).toString();
    const auto named = std::find_if(std::begin(kHostCommands), std::end(kHostCommands),
                                    [&](const HostCommandName &c) { return action == QLatin1String(c.action); });
    if (named == std::end(kHostCommands))
        return error(400, kBadRequestText);
    if (hostCommand_) {
        if (const QString refused = hostCommand_(named->key); !refused.isEmpty())
            return error(409, refused);
    }
    return json(200, QJsonDocument(QJsonObject()));
}

const QByteArray &PhoneRouter::queueJson()
{
    const quint64 stamp = minutes_ ? minutes_().stamp : 0;
    if (queueJsonVersion_ != queue_.version() || queueJsonMinutes_ != stamp) {
        queueJson_ = queueJsonOf(false);
        queueJsonVersion_ = queue_.version();
        queueJsonMinutes_ = stamp;
    }
    return queueJson_;
}

QByteArray PhoneRouter::queueJsonOf(bool host)
{
    const QueueMinutes *minutes = minutes_ ? &minutes_() : nullptr;
    QJsonArray list;
    int turn = 0;
    qsizetype index = 0;
    for (const QueueEntry &e : queue_.entries()) {
        // A held singer's turn is where they would sing if released.
        const bool held = queue_.isHeld(e.singer);
        QJsonObject entry{{QStringLiteral("id"), qint64(e.id)},
                          {QStringLiteral("cantante"), e.singer},
                          {QStringLiteral("cancion"), songTitle(e.entry)},
                          {QStringLiteral("turno"), turn + 1},
                          {QStringLiteral("en_espera"), held}};
        if (minutes && index < minutes->minutes.size())
            entry.insert(QStringLiteral("minutos"), minutes->minutes[index]);
        // The host sees the key each request starts in.
        if (host)
            entry.insert(QStringLiteral("tono"), e.key);
        list.append(entry);
        ++index;
        if (!held)
            ++turn;
    }
    return QJsonDocument(list).toJson(QJsonDocument::Compact);
}

QByteArray PhoneRouter::stateJson(const QByteArray &queue) const
{
    return "{\"cantando\":" + nowJson() + ",\"cola\":" + queue + '}';
}

QByteArray PhoneRouter::nowJson() const
{
    const NowSinging now = now_ ? now_() : NowSinging();
    if (now.song.isEmpty())
        return "null";
    return QJsonDocument(QJsonObject{{QStringLiteral("cantante"), now.singer},
                                     {QStringLiteral("cancion"), now.song}})
        .toJson(QJsonDocument::Compact);
}

int PhoneRouter::songIndex(const std::shared_ptr<const Library> &library, const QByteArray &id)
{
    if (idsOf_.lock() != library) {
        ids_.clear();
        ids_.reserve(library->entries.size());
        for (int i = 0; i < library->entries.size(); ++i) {
            const QByteArray songKey = songId(library->entries[i]);
            if (!ids_.contains(songKey))   // of two songs alike, the first is asked for
                ids_.insert(songKey, i);
        }
        idsOf_ = library;
    }
    return ids_.value(id, -1);
}

} // namespace lirana::requests
