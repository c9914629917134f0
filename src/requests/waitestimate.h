#pragma once
// How long each singer waits: the rest of the song playing plus the length
// of each song to be sung before theirs. Pure, for the phones' page, the
// API and the host's queue list alike.

#include "requests/songqueue.h"

#include <QString>
#include <QVector>

#include <functional>
#include <optional>

namespace lirana::requests {

// Whether a request's singer is held back for now: their requests keep
// their places, but are passed over.
using HeldTest = std::function<bool(const QueueEntry &)>;
// How long a request's song lasts, in seconds.
using LengthOf = std::function<double(const QueueEntry &)>;

struct Wait {
    int songs = 0;        // songs to be sung before it
    double seconds = 0;   // until its song starts
};

// Each entry's wait, in queue order. remaining: the seconds left of the
// song playing (0 when none plays). The songs of held singers are passed
// over and count for no one; a held entry is given the wait it would have
// were it released now. held may be empty: no one is held.
QVector<Wait> estimateWaits(const QVector<QueueEntry> &entries, double remaining, const LengthOf &length,
                            const HeldTest &held);

// A wait in whole minutes, as singers are told it: to the nearest, and at
// least 1 while there is any wait at all.
int waitMinutes(double seconds);

// "unos 11 minutos", "un minuto"; empty for 0.
QString minutesText(int minutes);

// The next singer to be called: the first entry whose singer is not held;
// nullopt when there is none.
std::optional<QueueEntry> nextToSing(const QVector<QueueEntry> &entries, const HeldTest &held);

} // namespace lirana::requests
