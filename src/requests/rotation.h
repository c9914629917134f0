#pragma once
// The host's moves on the rotation, by request id: what the console's
// buttons do and what the host's own page asks for, one function each, so
// the two can never differ.

#include "requests/songqueue.h"

#include <memory>
#include <variant>

namespace lirana {

struct Library;

namespace requests {

class Rotation {
public:
    explicit Rotation(SongQueue &queue) : queue_(queue) {}

    // False when nothing changed (no such request, or already so).
    bool moveToTop(quint64 id) { return queue_.moveToTop(id); }
    bool moveBy(quint64 id, int places) { return queue_.moveBy(id, places); }
    bool remove(quint64 id) { return queue_.remove(id); }
    // Holds or releases the request's singer.
    bool hold(quint64 id, bool held);
    bool setKey(quint64 id, int key) { return queue_.setKey(id, key); }
    // A walk-up singer's request of the library's song at songIndex; the
    // refusal (Spanish, as the queue says it) when it is not taken.
    std::variant<Added, QString> add(const QString &singer, const std::shared_ptr<const Library> &library,
                                     int songIndex, Guards guards);
    // Whether a request with that id waits.
    bool has(quint64 id) const;

private:
    const QueueEntry *find(quint64 id) const;

    SongQueue &queue_;
};

} // namespace requests
} // namespace lirana
