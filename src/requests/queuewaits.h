#pragma once
// The waits of the queue as the night goes: the songs' lengths read off
// the window's thread as requests come, the rest of the song playing, and
// the minutes each singer waits, for the phones and the host's queue list.

#include "requests/waitestimate.h"

#include <QObject>
#include <QStringList>
#include <QVector>

#include <functional>

namespace lirana {

class SongLengths;

namespace requests {

class SongQueue;

// The minutes until each queued request's song starts, in queue order, and
// a stamp that changes whenever they do.
struct QueueMinutes {
    quint64 stamp = 0;
    QVector<int> minutes;
};

class QueueWaits : public QObject {
    Q_OBJECT
public:
    // remaining: the seconds left of the song playing, 0 when none plays.
    // The song's file path of a request: the one whose length is read.
    using Remaining = std::function<double()>;
    using PathOf = std::function<QString(const QueueEntry &)>;
    QueueWaits(const SongQueue &queue, SongLengths &lengths, PathOf pathOf, Remaining remaining,
               QObject *parent = nullptr);

    // Who is held back: their songs count for no one. No one until set.
    void setHeld(HeldTest held);
    const HeldTest &held() const { return held_; }

    // Every request's song gets its length read (those known are not read
    // again). Called when the queue changes.
    void queueChanged();

    // Each request's wait now, in queue order.
    QVector<Wait> waits();
    // The minutes of waits(), stamped.
    const QueueMinutes &minutes();
    // A request's wait as the host's queue list shows it ("unos 11
    // minutos"); empty when no request has that id or it sings next with
    // nothing playing.
    QString rowText(quint64 id);
    // rowText of every request, in queue order: the waits worked out once.
    QStringList rowTexts();

signals:
    // Lengths came back: the waits may have changed.
    void changed();

private:
    const SongQueue &queue_;
    SongLengths &lengths_;
    PathOf pathOf_;
    Remaining remaining_;
    HeldTest held_;
    // The songs' lengths of the queue's entries, for the versions below.
    QVector<double> entryLengths_;
    quint64 queueVersion_ = 0;
    quint64 lengthsVersion_ = 0;
    QueueMinutes minutes_;
};

} // namespace requests
} // namespace lirana
