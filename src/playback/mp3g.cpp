#include "playback/mp3g.h"

#include "core/fsname.h"
#include "library/library.h"

#include <cstring>

namespace lirana {

namespace {

// Every case of ".mp3", the plain lower case first. Tried in turn rather
// than listing the folder, which may hold a whole library.
const char *const kSoundSuffixes[] = {".mp3", ".MP3", ".Mp3", ".mP3"};

} // namespace

bool isCdgGraphics(const QString &path)
{
    return songKindOf(path) == SongKind::Cdg;
}

QString soundOfCdg(const QString &cdgPath)
{
    if (!isCdgGraphics(cdgPath))
        return {};
    const QString base = cdgPath.chopped(qsizetype(std::strlen(library::kGraphicsSuffix)) + 1);
    for (const char *suffix : kSoundSuffixes) {
        const QString sound = base + QLatin1String(suffix);
        if (isRegularFile(sound))
            return sound;
    }
    return {};
}

} // namespace lirana
