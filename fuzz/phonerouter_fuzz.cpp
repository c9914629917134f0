// The phones' and the host's requests: the input is first read as a queue
// file (most inputs give an empty queue), then cut at each NUL byte into
// requests, each "METHOD PATH?QUERY", a line break and the body. A path
// starting with "~" stands for "/k/KEY/" and one starting with "^" for
// "/h/HOSTKEY/", so that the fuzzer reaches past the keys.
//
// Whatever comes, every reply is one the API has, JSON where it says so, and
// the queue keeps its limits; outside the keys the reply is always the same;
// only the host's page hands the window its keys, and only those it has;
// the queue's file reads back as the same queue.

#include "core/fsname.h"
#include "requests/phonerouter.h"
#include "requests/requestsconstants.h"

#include <QJsonDocument>
#include <QSet>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

using namespace lirana;
using namespace lirana::requests;

namespace {

const QByteArray kKey = "FuzzKeyFuzzKeyFuzzKey0";
const QByteArray kHostKey = "HostKeyHostKeyHostKey0";

std::shared_ptr<const Library> smallLibrary()
{
    auto library = std::make_shared<Library>();
    library->folder = QStringLiteral("/fuzz");
    library->entries = {QString::fromUtf8("Canción Única.mp4"), QStringLiteral("Disco 1/La Bamba.mkv"),
                        QStringLiteral("Otra.zip"), decodeFileName("Caf\xe9.mp4"),
                        QStringLiteral("Tab\there.mp4")};
    for (const QString &e : library->entries) {
        library->shown.push_back(hasEscapedBytes(e) ? displayFileName(e) : e);
        library->keys.push_back(searchKey(library->shown.back()));
    }
    return library;
}

[[noreturn]] void fail(const char *what, const QByteArray &detail)
{
    std::fprintf(stderr, "%s: %s\n", what, detail.constData());
    std::abort();
}

void checkQueue(const SongQueue &queue)
{
    if (queue.entries().size() > kMaxQueue)
        fail("queue over its limit", QByteArray::number(queue.entries().size()));
    QSet<quint64> ids;
    QHash<QString, int> perSinger;
    for (const QueueEntry &e : queue.entries()) {
        if (ids.contains(e.id) || e.id == 0 || e.id >= kMaxQueueId)
            fail("bad id", QByteArray::number(e.id));
        ids.insert(e.id);
        if (++perSinger[searchKey(e.singer)] > kMaxPerSinger)
            fail("singer over the limit", e.singer.toUtf8());
        if (cleanSingerName(e.singer, nullptr) != e.singer)
            fail("a name not clean", e.singer.toUtf8());
    }
}

void checkReply(const PhoneRequest &request, const PhoneReply &reply)
{
    static const QSet<int> statuses = {200, 201, 400, 403, 404, 405, 409};
    if (!statuses.contains(reply.status))
        fail("unexpected status", QByteArray::number(reply.status));
    if (!reply.contentType.endsWith("; charset=utf-8"))
        fail("no charset", reply.contentType);
    if (!request.path.startsWith("/k/" + kKey + "/") && !request.path.startsWith("/h/" + kHostKey + "/")) {
        if (reply.status != 404 || reply.body != kNotFoundText)
            fail("outside the key, another reply", request.path);
        return;
    }
    if (reply.contentType.startsWith("application/json")) {
        QJsonParseError error;
        QJsonDocument::fromJson("[" + reply.body + "]", &error);
        if (error.error != QJsonParseError::NoError)
            fail("not JSON", reply.body);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, std::size_t size)
{
    static const std::shared_ptr<const Library> library = smallLibrary();
    const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));
    auto inLibrary = [](const QString &folder, const QString &entry) {
        return folder == library->folder && library->entries.contains(entry);
    };

    SongQueue queue;
    queue.load(input, inLibrary);
    checkQueue(queue);
    const QByteArray saved = queue.serialize();
    SongQueue again;
    again.load(saved, inLibrary);
    if (again.serialize() != saved)
        fail("the queue's file reads back otherwise", saved);

    PhoneRouter router(queue, [] { return library; },
                       [&queue] {
                           return queue.isEmpty() ? NowSinging()
                                                  : NowSinging{queue.entries()[0].singer,
                                                               songTitle(queue.entries()[0].entry)};
                       });
    router.setKey(kKey);
    router.setHostKey(kHostKey);
    QByteArray keys;   // the window's keys asked for by the request being routed
    router.setHostCommand([&keys](char key) {
        keys += key;
        return QString();
    });
    for (const QByteArray &record : input.split('\0')) {
        const qsizetype lineEnd = record.indexOf('\n');
        const QByteArray line = record.left(lineEnd);
        PhoneRequest request;
        request.body = lineEnd < 0 ? QByteArray() : record.mid(lineEnd + 1);
        const qsizetype space = line.indexOf(' ');
        request.method = line.left(space);
        QByteArray target = space < 0 ? QByteArray() : line.mid(space + 1);
        if (target.startsWith('~'))
            target = "/k/" + kKey + "/" + target.mid(1);
        else if (target.startsWith('^'))
            target = "/h/" + kHostKey + "/" + target.mid(1);
        const qsizetype question = target.indexOf('?');
        request.path = target.left(question);
        request.query = question < 0 ? QByteArray() : target.mid(question + 1);
        keys.clear();
        const PhoneReply reply = router.route(request);
        checkReply(request, reply);
        checkQueue(queue);
        if (!keys.isEmpty()) {
            const bool known = std::any_of(std::begin(kHostCommands), std::end(kHostCommands),
                                           [&](const HostCommandName &c) { return keys == QByteArray(1, c.key); });
            if (!known || !request.path.startsWith("/h/" + kHostKey + "/api/control") || reply.status != 200)
                fail("a key asked for otherwise", keys);
        }
        if (queue.entries().size() > 0 && record.startsWith("TAKE"))
            queue.takeFirst();
    }
    return 0;
}
