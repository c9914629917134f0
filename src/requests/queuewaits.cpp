/*
 * Works out how long each queued request waits, from the songs' lengths, the seconds left of the
 * song playing and who is held. queueChanged() asks for the lengths, and changed() passes on that
 * some were learned. Minutes and row texts are both derived from a fresh waits(), so nobody is
 * told when only the song's place moves: callers must ask again.
 */
#include "requests/queuewaits.h"

#include "playback/songlength.h"
#include "requests/songqueue.h"

namespace lirana::requests {

QueueWaits::QueueWaits(const SongQueue &queue, SongLengths &lengths, PathOf pathOf, Remaining remaining,
                       QObject *parent)
    : QObject(parent), queue_(queue), lengths_(lengths), pathOf_(std::move(pathOf)),
      remaining_(std::move(remaining))
{
    connect(&lengths_, &SongLengths::learned, this, &QueueWaits::changed);
}

void QueueWaits::setHeld(HeldTest held)
{
    held_ = std::move(held);
}

void QueueWaits::queueChanged()
{
    for (const QueueEntry &e : queue_.entries())
        lengths_.want(pathOf_(e));
}

QVector<Wait> QueueWaits::waits()
{
    // Lengths are looked up again only when either version moved; the time left and the holds have
    // no version here, so the estimate itself runs on every call.
    if (queueVersion_ != queue_.version() || lengthsVersion_ != lengths_.version()) {
        entryLengths_.clear();
        entryLengths_.reserve(queue_.entries().size());
        for (const QueueEntry &e : queue_.entries())
            entryLengths_.append(lengths_.seconds(pathOf_(e)));
        queueVersion_ = queue_.version();
        lengthsVersion_ = lengths_.version();
    }
    const QVector<QueueEntry> &entries = queue_.entries();
    const double remaining = remaining_ ? remaining_() : 0.0;
    // The index is e's distance from the array's start, so e must refer into entries, not to a
    // copy.
    return estimateWaits(entries, remaining,
                         [&](const QueueEntry &e) { return entryLengths_.value(qsizetype(&e - entries.constData())); },
                         held_);
}

const QueueMinutes &QueueWaits::minutes()
{
    const QVector<Wait> now = waits();
    QVector<int> minutes;
    minutes.reserve(now.size());
    for (const Wait &w : now)
        minutes.append(waitMinutes(w.seconds));
    // The stamp moves only when a minute figure or the number of requests differs, not with every
    // second.
    if (minutes != minutes_.minutes) {
        minutes_.minutes = std::move(minutes);
        ++minutes_.stamp;
    }
    return minutes_;
}

QString QueueWaits::rowText(quint64 id)
{
    // Waits are in queue order, which a hold makes differ from turns.
    const QVector<QueueEntry> &entries = queue_.entries();
    for (qsizetype i = 0; i < entries.size(); ++i)
        if (entries[i].id == id)
            return rowTexts().value(i);
    return QString();
}

QStringList QueueWaits::rowTexts()
{
    QStringList texts;
    for (const Wait &w : waits())
        texts.append(minutesText(waitMinutes(w.seconds)));
    return texts;
}

} // namespace lirana::requests
