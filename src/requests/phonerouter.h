#pragma once
// What the phones' requests do, apart from the transport: the room key, the
// page's own files and the JSON API under /k/KEY/api/; beside them the
// host's key, the host's own page and its API under /h/HOSTKEY/api/. Pure:
// the server hands each whole request in (already bounded in size, time and
// rate) and writes back the reply; the fuzz target does the same.

#include "library/library.h"
#include "requests/rotation.h"
#include "requests/songqueue.h"

#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QString>

#include <functional>
#include <memory>
#include <variant>

namespace lirana::requests {

struct PhoneRequest {
    QByteArray method;   // "GET", "POST", "DELETE", ...
    QByteArray path;     // as sent, still percent-encoded: "/k/KEY/api/cola"
    QByteArray query;    // after the '?', still percent-encoded
    QByteArray body;
};

struct PhoneReply {
    int status = 200;
    QByteArray contentType;
    QByteArray body;
    // Further header lines: Cache-Control, the page's Content-Security-Policy, ...
    QList<QPair<QByteArray, QByteArray>> headers;
};

// Who sings now, for the page's "Cantando ahora: …"; both empty when no song plays.
struct NowSinging {
    QString singer;   // empty for a song not from the queue
    QString song;     // songTitle of what plays
};

// A song's id as clients name it: 16 hex digits from its path, the same for
// the same path at every start.
QByteArray songId(const QString &entry);

// A new room key: 128 random bits, base64url without padding (22 characters).
QByteArray newRoomKey();

// A reply whose making may take long (a search over every song): it holds
// all it reads, immutable, so it may run on any thread; works of one router
// run one at a time.
using PhoneWork = std::function<PhoneReply()>;
// What a request gets: its reply now, or the work that makes it.
using Routed = std::variant<PhoneReply, PhoneWork>;

// The query of a search as it is compared: its first kMaxSearchChars
// characters as searchKey makes them, the first kMaxSearchWords different
// words of that.
QString searchQuery(const QString &text);

class SongTitles;
struct QueueMinutes;

class PhoneRouter {
public:
    using LibrarySource = std::function<std::shared_ptr<const Library>()>;
    using NowSource = std::function<NowSinging()>;
    PhoneRouter(SongQueue &queue, LibrarySource library, NowSource now);
    ~PhoneRouter();

    void setKey(const QByteArray &key) { key_ = key; }
    // The host's key; empty: no host call is answered.
    void setHostKey(const QByteArray &key) { hostKey_ = key; }
    const QByteArray &hostKey() const { return hostKey_; }
    // What the host's page asks of the player, as the character of the
    // window's key that does it ('s', 'd', ...): the refusal's text, or
    // empty when it is done (or will be at once).
    using HostCommand = std::function<QString(char key)>;
    void setHostCommand(HostCommand command) { hostCommand_ = std::move(command); }
    // The minutes each request waits, for the queue's "minutos"; left out
    // until set.
    using MinutesSource = std::function<const QueueMinutes &()>;
    void setMinutes(MinutesSource minutes) { minutes_ = std::move(minutes); }
    const QByteArray &key() const { return key_; }

    // On the thread the queue lives on. A search comes back as work, for
    // the server to run away from that thread.
    Routed prepare(const PhoneRequest &request);
    // The reply, a search's work done here.
    PhoneReply route(const PhoneRequest &request);

private:
    Routed api(const PhoneRequest &request, const QByteArray &path);
    Routed hostApi(const PhoneRequest &request, const QByteArray &path);
    Routed search(const QByteArray &query);
    PhoneReply request(const QByteArray &body);
    PhoneReply withdraw(const QByteArray &id, const QByteArray &body);
    PhoneReply hostRequest(const QByteArray &body);
    PhoneReply hostMove(const QByteArray &id, const QByteArray &body);
    PhoneReply hostControl(const QByteArray &body);
    // A request's body checked and its song found: the singer and the
    // song's index in the library, or the reply that refuses it.
    struct Asked {
        QJsonObject body;
        QString singer;
        std::shared_ptr<const Library> library;
        int index = -1;
    };
    std::variant<Asked, PhoneReply> asked(const QByteArray &body);
    // A request taken as the client is told of it: its id, turn and minutes.
    QJsonObject takenJson(const Added &taken);
    const QByteArray &queueJson();
    QByteArray queueJsonOf(bool host);
    QByteArray stateJson(const QByteArray &queue) const;
    QByteArray nowJson() const;
    // The entry of the library with that song id, or -1.
    int songIndex(const std::shared_ptr<const Library> &library, const QByteArray &id);

    SongQueue &queue_;
    Rotation rotation_;
    LibrarySource library_;
    NowSource now_;
    MinutesSource minutes_;
    HostCommand hostCommand_;
    QByteArray key_;
    QByteArray hostKey_;
    // Song ids of the library last asked about, made at the first request.
    std::weak_ptr<const Library> idsOf_;
    QHash<QByteArray, int> ids_;
    // The songs' own names the searches compare, shared with their works.
    std::shared_ptr<SongTitles> titles_;
    // The queue as the page gets it, for the queue's version and the stamp
    // of its minutes.
    quint64 queueJsonVersion_ = 0;
    quint64 queueJsonMinutes_ = 0;
    QByteArray queueJson_;
};

} // namespace lirana::requests
