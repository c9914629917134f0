#include "playback/mp3g.h"

#include "core/filedescriptor.h"
#include "core/fsname.h"
#include "library/library.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <iterator>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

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

bool cdgDrawsAtStart(const QString &cdgPath)
{
    // Non-blocking, so a pipe in its place cannot hold the window up.
    const FileDescriptor fd(::open(encodeFileName(cdgPath).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat st{};
    if (!fd.valid() || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode))
        return true;
    // A second of packets at a time: a song draws in its first packets, so
    // the first read nearly always decides, as the song is about to start.
    std::vector<unsigned char> packets(size_t(kCdgPacketRate) * kCdgPacketBytes);
    for (int second = 0; second < kCdgBlankSeconds; ++second) {
        size_t got = 0;
        while (got < packets.size()) {
            const ssize_t n = ::read(fd.get(), packets.data() + got, packets.size() - got);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                return true;
            if (n == 0)
                break;
            got += size_t(n);
        }
        for (size_t at = 0; at + kCdgPacketBytes <= got; at += kCdgPacketBytes) {
            if ((packets[at] & kCdgCodeMask) != kCdgGraphicsCommand)
                continue;
            const unsigned char instruction = packets[at + 1] & kCdgCodeMask;
            if (std::find(std::begin(kCdgDrawingInstructions), std::end(kCdgDrawingInstructions), instruction)
                != std::end(kCdgDrawingInstructions))
                return true;
        }
        if (got < packets.size())
            return false;  // the file ended
    }
    return false;
}

} // namespace lirana
