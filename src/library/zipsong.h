#pragma once
// Songs shipped one to a zip: a video, or an MP3+G pair (a ".cdg" and an
// ".mp3" of the same base name). Zips come from strangers, so one is
// unpacked only when everything it lists has been looked at, and only the
// song's own files are written, into a private folder of ours.

#include "core/errors.h"

#include <QString>
#include <QtGlobal>

#include <atomic>
#include <functional>

namespace lirana {

struct ZipLimits {
    int maxEntries = 16;              // files listed, song or not
    qint64 maxEntryBytes = 1LL << 30; // one file, unpacked
    int maxRatio = 200;               // unpacked bytes per packed byte
};

// The unpacking stopped because it was asked to; nothing of it is left.
class UnpackCancelled : public Error {
public:
    using Error::Error;
};

// The zip is refused: the full text names the zip; the reason alone says
// why ("contiene más de una canción").
class ZipRefused : public Error {
public:
    ZipRefused(const QString &text, const QString &reason) : Error(text), reason_(reason) {}
    const QString &reason() const { return reason_; }

private:
    QString reason_;
};

// Unpacks the one song the zip holds into `folder` (which must exist, be a
// folder and not a link, belong to this user and be closed to others) and
// returns the absolute path to hand the player: the video, or the ".cdg" of
// the pair, with its ".mp3" beside it under the names the zip gives them.
// Any other file the zip holds counts toward the limits but is not written.
// Throws ZipRefused with the reason, lirana::Error for a failure of ours, and UnpackCancelled when `cancel`
// (looked at between blocks) is set; either way the folder is left as it
// was found.
QString unpackSong(const QString &zipPath, const QString &folder, const ZipLimits &limits = {},
                   const std::atomic<bool> *cancel = nullptr);

// The sound of the one song the zip holds, read without writing a byte: the
// ".mp3" of an MP3+G pair, or the video. The zip passes the same checks as
// for unpackSong; then use is handed a reader of that entry's bytes, which
// answers how many it put in buffer (0 at the end, -1 for a damaged entry or
// more than the limits allow) and never throws. Throws as unpackSong does.
struct ZipSoundReader {
    std::function<qint64(char *buffer, qint64 size)> read;
    qint64 declared = -1;   // the unpacked size the zip claims; -1 when it does not say
};
void readZippedSound(const QString &zipPath, const std::function<void(ZipSoundReader &)> &use,
                     const ZipLimits &limits = {}, const std::atomic<bool> *cancel = nullptr);

} // namespace lirana
