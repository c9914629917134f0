/*
 * Turns a request id, or a song's index in the library, into the singer or file that the queue's
 * own functions take, and passes on their answer.
 */
#include "requests/rotation.h"

#include "library/library.h"
#include "requests/requestsconstants.h"

namespace lirana::requests {

const QueueEntry *Rotation::find(quint64 id) const
{
    for (const QueueEntry &e : queue_.entries())
        if (e.id == id)
            return &e;
    return nullptr;
}

bool Rotation::hold(quint64 id, bool held)
{
    const QueueEntry *entry = find(id);
    // A hold is by singer, so holding one request passes over all of that singer's waiting
    // requests.
    return entry && queue_.hold(entry->singer, held);
}

std::variant<Added, QString> Rotation::add(const QString &singer, const std::shared_ptr<const Library> &library,
                                           int songIndex, Guards guards)
{
    if (!library || songIndex < 0 || songIndex >= library->entries.size())
        return QString::fromUtf8(kSongGoneText);
    return queue_.add(singer, library->folder, library->entries[songIndex], guards);
}

bool Rotation::has(quint64 id) const
{
    return find(id) != nullptr;
}

} // namespace lirana::requests
