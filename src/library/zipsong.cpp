#include "library/zipsong.h"

#include "core/filedescriptor.h"
#include "core/fsname.h"
#include "core/syserror.h"
#include "library/songscratch.h"
#include "library/zipconstants.h"

#include <QDir>

#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <limits>
#include <locale.h>
#include <memory>
#include <new>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace lirana {

namespace {

using namespace library;

enum class Kind { Other, Video, Graphics, Audio };

// What one entry of the listing is, after it passed the checks.
struct Listed {
    QByteArray name;
    Kind kind = Kind::Other;
    qint64 declared = -1; // unpacked size the zip claims; -1 when it does not say
};

// The song's files by name: the one the player opens, and the sound file
// that goes beside it (empty for a video).
struct Song {
    QByteArray play;
    QByteArray beside;
};

QString text(const char *utf8) { return QString::fromUtf8(utf8); }

// An entry's name as a message shows it.
QString shown(const QByteArray &name) { return boxFileName(decodeFileName(name)); }

qint64 timesRatio(int ratio, qint64 bytes)
{
    qint64 product = 0;
    if (ratio < 0 || bytes < 0 || __builtin_mul_overflow(qint64(ratio), bytes, &product))
        return std::numeric_limits<qint64>::max();
    return product;
}

QByteArray suffixOf(const QByteArray &name)
{
    const qsizetype dot = name.lastIndexOf('.');
    return dot < 0 ? QByteArray() : name.mid(dot + 1).toLower();
}

QByteArray baseOf(const QByteArray &name)
{
    return name.left(name.lastIndexOf('.'));
}

Kind kindOf(const QByteArray &name)
{
    // Hidden files are never the song: "._x.mp4" is a Mac's note about x.mp4.
    if (name.startsWith('.'))
        return Kind::Other;
    const QByteArray suffix = suffixOf(name);
    if (suffix == kGraphicsSuffix)
        return Kind::Graphics;
    if (suffix == kAudioSuffix)
        return Kind::Audio;
    for (const char *video : kVideoSuffixes)
        if (suffix == video)
            return Kind::Video;
    return Kind::Other;
}

// A name that can only mean a file in the folder it is unpacked to, and
// that a message box can show.
bool isPlainName(const QByteArray &name)
{
    if (name.size() > kMaxNameBytes || name == "." || name == "..")
        return false;
    return std::none_of(name.cbegin(), name.cend(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return c == '/' || c == '\\' || byte < 0x20 || byte == 0x7F;
    });
}

// Everything that refuses the zip throws through here, with the zip's name.
class Refusal {
public:
    explicit Refusal(const QString &zipPath) : zipPath_(zipPath) {}
    [[noreturn]] void operator()(const QString &reason) const
    {
        throw ZipRefused(message(reason), reason);
    }
    [[noreturn]] void cancelled() const { throw UnpackCancelled(message(text(kCancelled))); }

private:
    QString message(const QString &reason) const
    {
        return text(kCannotUnpack).arg(boxFileName(zipPath_), reason);
    }
    QString zipPath_;
};

// libarchive hands names flagged as UTF-8 over in the locale's encoding,
// and has none to give in the plain C locale (ASCII): on this thread, for
// as long as this lives, the locale's encoding is UTF-8, whatever the
// process was started with. The bytes of names not flagged come as they are.
class Utf8Names {
public:
    Utf8Names() : utf8_(::newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t(nullptr)))
    {
        if (utf8_)
            previous_ = ::uselocale(utf8_);
    }
    ~Utf8Names()
    {
        if (utf8_) {
            ::uselocale(previous_);
            ::freelocale(utf8_);
        }
    }
    Utf8Names(const Utf8Names &) = delete;
    Utf8Names &operator=(const Utf8Names &) = delete;

private:
    locale_t utf8_;
    locale_t previous_ = LC_GLOBAL_LOCALE;
};

// libarchive reads a zip two ways. The central directory, at the end, is
// the listing every unzip tool trusts: it alone tells a link from a file,
// gives both sizes of every entry (also of those written with their sizes
// after the data), and passing over an entry is a seek. But libarchive reads
// the whole directory into memory before it gives the first entry, however
// long it is; so the local headers, one after another from the start, are
// counted first, and the directory is read only once they show it is short.
enum class Way { LocalHeaders, Directory };

// Where in the file the zip lies. Most zips are the whole file. A
// self-extracting one has a program before it, and a zip may end in a
// comment of up to 64 KiB; libarchive's listing looks for the directory's
// end record only in the last 16 KiB, and its reader of the entries one
// after another only at the file's first bytes. So the end record is found
// here (its comment running exactly to the end of the file), and the
// readers are shown the zip alone: from its first entry to the end record,
// the comment left out.
struct Span {
    qint64 start = 0;
    qint64 end = 0;
};

quint32 le32(const unsigned char *p) { return p[0] | p[1] << 8 | p[2] << 16 | quint32(p[3]) << 24; }
quint16 le16(const unsigned char *p) { return quint16(p[0] | p[1] << 8); }

Span zipSpan(int zipFd, qint64 fileBytes)
{
    const Span whole{0, fileBytes};
    const qint64 tail = std::min(fileBytes, kZip64LocatorBytes + kEndRecordBytes + kMaxCommentBytes);
    std::vector<unsigned char> bytes(size_t(tail), 0);
    qint64 got = 0;
    while (got < tail) {
        const ssize_t n = ::pread(zipFd, bytes.data() + got, size_t(tail - got), fileBytes - tail + got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return whole;
        got += n;
    }
    for (qint64 at = tail - kEndRecordBytes; at >= 0; --at) {
        const unsigned char *p = bytes.data() + at;
        if (le32(p) != kEndRecordSignature || le16(p + 20) != tail - at - kEndRecordBytes)
            continue;
        Span span{0, fileBytes - tail + at + kEndRecordBytes};
        const quint32 size = le32(p + 12), offset = le32(p + 16);
        // The directory lies right before the end record, and says where
        // it starts from the zip's own start: what lies before that is not
        // the zip. (A zip64 zip has more records between the two; it is
        // taken from the file's start.)
        const bool zip64 = at >= kZip64LocatorBytes && le32(p - kZip64LocatorBytes) == kZip64LocatorSignature;
        const qint64 directory = span.end - kEndRecordBytes - qint64(size);
        if (!zip64 && directory >= qint64(offset))
            span.start = directory - qint64(offset);
        return span;
    }
    return whole;
}

// libarchive reads the zip's span of the file through these.
struct SpanReader {
    int fd;
    Span span;
    qint64 at = 0;  // from the span's start
    std::vector<char> block = std::vector<char>(size_t(kReadBlockBytes));

    static la_ssize_t read(archive *a, void *self, const void **buffer)
    {
        auto *r = static_cast<SpanReader *>(self);
        const qint64 wanted = std::min<qint64>(qint64(r->block.size()), r->span.end - r->span.start - r->at);
        *buffer = r->block.data();
        if (wanted <= 0)
            return 0;
        for (;;) {
            const ssize_t n = ::pread(r->fd, r->block.data(), size_t(wanted), r->span.start + r->at);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0) {
                archive_set_error(a, errno, "read");
                return -1;
            }
            r->at += n;
            return n;
        }
    }
    static la_int64_t skip(archive *, void *self, la_int64_t request)
    {
        auto *r = static_cast<SpanReader *>(self);
        const qint64 step = std::clamp<qint64>(request, 0, r->span.end - r->span.start - r->at);
        r->at += step;
        return step;
    }
    static la_int64_t seek(archive *, void *self, la_int64_t offset, int whence)
    {
        auto *r = static_cast<SpanReader *>(self);
        const qint64 base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? r->at : r->span.end - r->span.start;
        qint64 to = 0;
        if (__builtin_add_overflow(base, qint64(offset), &to) || to < 0 || to > r->span.end - r->span.start)
            return ARCHIVE_FATAL;
        r->at = to;
        return to;
    }
};

struct ReaderFree {
    void operator()(archive *a) const { archive_read_free(a); }
};

// A reader from the start of the zip; it reads through `source`, which
// must outlive it.
class Reader {
public:
    Reader(int zipFd, const Span &span, Way way, const Refusal &refuse) : source_{zipFd, span}
    {
        reader_.reset(archive_read_new());
        archive *a = reader_.get();
        if (!a)
            throw std::bad_alloc();
        const int supported = way == Way::Directory ? archive_read_support_format_zip_seekable(a)
                                                    : archive_read_support_format_zip_streamable(a);
        if (supported != ARCHIVE_OK || archive_read_set_callback_data(a, &source_) != ARCHIVE_OK
            || archive_read_set_read_callback(a, SpanReader::read) != ARCHIVE_OK
            || archive_read_set_skip_callback(a, SpanReader::skip) != ARCHIVE_OK
            || archive_read_set_seek_callback(a, SpanReader::seek) != ARCHIVE_OK
            || archive_read_open1(a) != ARCHIVE_OK)
            refuse(text(kNotAZip));
    }
    archive *get() const { return reader_.get(); }

private:
    SpanReader source_;
    std::unique_ptr<archive, ReaderFree> reader_;
};

void checkCancel(const std::atomic<bool> *cancel, const Refusal &refuse)
{
    if (cancel && cancel->load(std::memory_order_relaxed))
        refuse.cancelled();
}

// Hands each entry to visit(entry), counting it against the limit before
// anything of it is looked at, so a long listing stops at one past it.
// Returns how many there were.
template <class Visit>
int forEachEntry(archive *a, const ZipLimits &limits, const std::atomic<bool> *cancel,
                 const Refusal &refuse, Visit visit)
{
    int count = 0;
    for (;;) {
        checkCancel(cancel, refuse);
        archive_entry *entry = nullptr;
        const int status = archive_read_next_header(a, &entry);
        if (status == ARCHIVE_EOF)
            return count;
        // A warning is a name libarchive could not convert: names are checked later.
        if (status < ARCHIVE_WARN || !entry)
            refuse(text(kDamaged));
        if (++count > limits.maxEntries)
            refuse(text(kTooManyEntries).arg(limits.maxEntries));
        visit(entry);
    }
}

Listed inspect(archive_entry *entry, const ZipLimits &limits, qint64 zipBytes,
               const Refusal &refuse)
{
    const char *path = archive_entry_pathname(entry);
    if (!path)
        refuse(text(kUnreadableName));
    Listed listed;
    listed.name = QByteArray(path);
    if (listed.name.isEmpty())
        refuse(text(kNoName));
    if (!isPlainName(listed.name))
        refuse(text(kNotPlainName).arg(shown(listed.name)));
    if (archive_entry_filetype(entry) != AE_IFREG || archive_entry_hardlink(entry)
        || archive_entry_symlink(entry))
        refuse(text(kNotRegular).arg(shown(listed.name)));
    if (archive_entry_is_encrypted(entry))
        refuse(text(kEncrypted));
    if (archive_entry_size_is_set(entry)) {
        listed.declared = archive_entry_size(entry);
        if (listed.declared < 0)
            refuse(text(kDamaged));
        if (listed.declared > limits.maxEntryBytes)
            refuse(text(kTooLarge).arg(shown(listed.name), QString::number(limits.maxEntryBytes >> 20)));
        // No entry packs into more than the whole zip.
        if (listed.declared > timesRatio(limits.maxRatio, zipBytes))
            refuse(text(kTooPacked).arg(shown(listed.name), QString::number(limits.maxRatio)));
    }
    listed.kind = kindOf(listed.name);
    return listed;
}


void writeAll(int fd, const char *data, size_t size, const QByteArray &name,
              const Refusal &refuse)
{
    while (size > 0) {
        const ssize_t done = ::write(fd, data, size);
        if (done < 0 && errno == EINTR)
            continue;
        if (done <= 0)
            refuse(text(kCannotWrite).arg(shown(name), systemErrorText(done < 0 ? errno : EIO)));
        data += done;
        size -= size_t(done);
    }
}

// The data of the entry the reader stands at, into outFd (-1: read and
// dropped), counting the bytes as they come: the sizes in the headers are
// only claims.
void copyData(archive *a, const Listed &entry, int outFd, const ZipLimits &limits,
              const std::atomic<bool> *cancel, const Refusal &refuse)
{
    const bool saysLess = entry.declared >= 0 && entry.declared < limits.maxEntryBytes;
    const qint64 limit = saysLess ? entry.declared : limits.maxEntryBytes;
    const qint64 packedStart = archive_filter_bytes(a, 0);
    qint64 copied = 0;
    for (;;) {
        checkCancel(cancel, refuse);
        const void *block = nullptr;
        size_t size = 0;
        la_int64_t offset = 0;
        const int status = archive_read_data_block(a, &block, &size, &offset);
        if (status == ARCHIVE_EOF)
            break;
        // A warning here is a wrong checksum: the song is damaged.
        if (status != ARCHIVE_OK || offset != copied)
            refuse(text(kDamaged));
        if (size > size_t(limit - copied))
            refuse(saysLess ? text(kLargerThanSaid).arg(shown(entry.name))
                            : text(kTooLarge).arg(shown(entry.name),
                                                  QString::number(limits.maxEntryBytes >> 20)));
        const qint64 packed = archive_filter_bytes(a, 0) - packedStart;
        if (qint64(size) + copied > timesRatio(limits.maxRatio, packed) + kRatioSlackBytes)
            refuse(text(kTooPacked).arg(shown(entry.name), QString::number(limits.maxRatio)));
        if (outFd >= 0)
            writeAll(outFd, static_cast<const char *>(block), size, entry.name, refuse);
        copied += qint64(size);
    }
    if (copied > timesRatio(limits.maxRatio, archive_filter_bytes(a, 0) - packedStart))
        refuse(text(kTooPacked).arg(shown(entry.name), QString::number(limits.maxRatio)));
    if (entry.declared >= 0 && copied != entry.declared)
        refuse(text(kDamaged));
}

// The first pass, over the local headers: no more entries than the limit,
// and a central directory no longer than that many entries can fill. An
// entry whose size comes only after its data has to be read through to find
// its end; it is read under the same limits as when it is unpacked.
void boundListing(int zipFd, const Span &span, const ZipLimits &limits,
                  const std::atomic<bool> *cancel, const Refusal &refuse)
{
    const qint64 zipBytes = span.end - span.start;
    const Reader reader(zipFd, span, Way::LocalHeaders, refuse);
    const int count = forEachEntry(reader.get(), limits, cancel, refuse, [&](archive_entry *entry) {
        // Its data cannot be read through without the password.
        if (archive_entry_is_encrypted(entry))
            refuse(text(kEncrypted));
        if (!archive_entry_size_is_set(entry)) {
            Listed listed;
            const char *path = archive_entry_pathname(entry);
            listed.name = path ? QByteArray(path) : QByteArray();
            copyData(reader.get(), listed, -1, limits, cancel, refuse);
        }
    });
    if (count == 0)
        refuse(text(kNoSong));
    // The local headers end where the directory starts.
    const qint64 directoryEnd = zipBytes - archive_filter_bytes(reader.get(), 0);
    const qint64 mostDirectory = qint64(std::max(limits.maxEntries, 0)) * kMaxDirectoryEntryBytes
                                 + kMaxDirectoryEndBytes;
    if (directoryEnd > mostDirectory)
        refuse(text(kDamaged));
}

// The second pass, over the central directory: every entry, checked;
// nothing unpacked.
std::vector<Listed> readListing(int zipFd, const Span &span, const ZipLimits &limits,
                                const std::atomic<bool> *cancel, const Refusal &refuse)
{
    const qint64 zipBytes = span.end - span.start;
    const Reader reader(zipFd, span, Way::Directory, refuse);
    std::vector<Listed> listing;
    forEachEntry(reader.get(), limits, cancel, refuse, [&](archive_entry *entry) {
        listing.push_back(inspect(entry, limits, zipBytes, refuse));
    });
    if (archive_read_has_encrypted_entries(reader.get()) > 0)
        refuse(text(kEncrypted));
    return listing;
}

Song chooseSong(const std::vector<Listed> &listing, const Refusal &refuse)
{
    std::vector<const Listed *> videos, graphics, audio;
    for (const Listed &entry : listing) {
        if (entry.kind == Kind::Other)
            continue;
        for (const auto *kind : {&videos, &graphics, &audio})
            for (const Listed *seen : *kind)
                if (seen->name == entry.name)
                    refuse(text(kRepeatedName).arg(shown(entry.name)));
        (entry.kind == Kind::Video ? videos : entry.kind == Kind::Graphics ? graphics : audio)
            .push_back(&entry);
    }
    const auto partners = [](const Listed *one, const std::vector<const Listed *> &others) {
        return std::count_if(others.cbegin(), others.cend(), [one](const Listed *other) {
            return baseOf(other->name) == baseOf(one->name);
        });
    };
    qsizetype pairs = 0;
    for (const Listed *g : graphics) {
        const auto found = partners(g, audio);
        if (found == 0)
            refuse(text(kMissingAudio).arg(shown(g->name)));
        pairs += found;
    }
    for (const Listed *a : audio)
        if (partners(a, graphics) == 0)
            refuse(text(kMissingGraphics).arg(shown(a->name)));

    const qsizetype songs = qsizetype(videos.size()) + pairs;
    if (songs == 0)
        refuse(text(kNoSong));
    if (songs > 1)
        refuse(text(kManySongs));
    if (!videos.empty())
        return {videos.front()->name, QByteArray()};
    const Listed *g = graphics.front();
    for (const Listed *a : audio)
        if (baseOf(a->name) == baseOf(g->name))
            return {g->name, a->name};
    refuse(text(kNoSong));
}

// The files made so far; unless kept, they are removed when this goes, so
// a refusal or a cancel leaves nothing half-written.
class CreatedFiles {
public:
    explicit CreatedFiles(int folderFd) : folderFd_(folderFd) {}
    ~CreatedFiles()
    {
        if (!kept_)
            for (const QByteArray &name : names_)
                ::unlinkat(folderFd_, name.constData(), 0);
    }
    CreatedFiles(const CreatedFiles &) = delete;
    CreatedFiles &operator=(const CreatedFiles &) = delete;

    void add(const QByteArray &name) { names_.push_back(name); }
    bool has(const QByteArray &name) const
    {
        return std::find(names_.cbegin(), names_.cend(), name) != names_.cend();
    }
    void keep() { kept_ = true; }

private:
    int folderFd_;
    std::vector<QByteArray> names_;
    bool kept_ = false;
};

// Unpacks the entry the reader stands at into a new file of the folder.
void writeEntry(archive *a, int folderFd, const Listed &entry, const ZipLimits &limits,
                const std::atomic<bool> *cancel, CreatedFiles &created, const Refusal &refuse)
{
    const FileDescriptor out(::openat(folderFd, entry.name.constData(),
                                      O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!out.valid())
        refuse(text(kCannotWrite).arg(shown(entry.name), systemErrorText(errno)));
    created.add(entry.name);
    copyData(a, entry, out.get(), limits, cancel, refuse);
}

// The last pass: the song's files only. Every header is checked again, so a
// zip changed since the listing was read is refused, not half trusted.
void writeSong(int zipFd, const Span &span, int folderFd, const Song &song,
               const ZipLimits &limits, const std::atomic<bool> *cancel, const Refusal &refuse)
{
    const qint64 zipBytes = span.end - span.start;
    const Reader reader(zipFd, span, Way::Directory, refuse);
    CreatedFiles created(folderFd);
    forEachEntry(reader.get(), limits, cancel, refuse, [&](archive_entry *entry) {
        const Listed listed = inspect(entry, limits, zipBytes, refuse);
        if (listed.name != song.play && listed.name != song.beside)
            return;
        if (created.has(listed.name))
            refuse(text(kRepeatedName).arg(shown(listed.name)));
        writeEntry(reader.get(), folderFd, listed, limits, cancel, created, refuse);
    });
    if (!created.has(song.play) || (!song.beside.isEmpty() && !created.has(song.beside)))
        refuse(text(kDamaged));
    created.keep();
}

// Opens the zip and reads its listing, refusing it as unpackSong does.
struct OpenedZip {
    FileDescriptor fd;
    Span span;
    Song song;
};

OpenedZip openZip(const QString &zipPath, const ZipLimits &limits, const std::atomic<bool> *cancel,
                  const Refusal &refuse)
{
    // Non-blocking, so a pipe in the zip's place cannot hold us up.
    FileDescriptor zip(::open(encodeFileName(zipPath).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!zip.valid())
        refuse(text(kCannotRead).arg(systemErrorText(errno)));
    struct stat st {};
    if (::fstat(zip.get(), &st) != 0)
        refuse(text(kCannotRead).arg(systemErrorText(errno)));
    if (!S_ISREG(st.st_mode))
        refuse(text(kNotAFile));
    const Span span = zipSpan(zip.get(), st.st_size);
    boundListing(zip.get(), span, limits, cancel, refuse);
    const Song song = chooseSong(readListing(zip.get(), span, limits, cancel, refuse), refuse);
    return {std::move(zip), span, song};
}

} // namespace

void readZippedSound(const QString &zipPath, const std::function<void(ZipSoundReader &)> &use,
                     const ZipLimits &limits, const std::atomic<bool> *cancel)
{
    const Refusal refuse(zipPath);
    checkCancel(cancel, refuse);
    const Utf8Names utf8Names;
    const OpenedZip zip = openZip(zipPath, limits, cancel, refuse);
    const QByteArray &sound = zip.song.beside.isEmpty() ? zip.song.play : zip.song.beside;
    const qint64 zipBytes = zip.span.end - zip.span.start;
    const Reader reader(zip.fd.get(), zip.span, Way::Directory, refuse);
    bool found = false;
    forEachEntry(reader.get(), limits, cancel, refuse, [&](archive_entry *entry) {
        const Listed listed = inspect(entry, limits, zipBytes, refuse);
        if (found || listed.name != sound)
            return;
        found = true;
        archive *a = reader.get();
        const qint64 limit = listed.declared >= 0 ? listed.declared : limits.maxEntryBytes;
        const qint64 packedStart = archive_filter_bytes(a, 0);
        qint64 given = 0;
        ZipSoundReader sink;
        sink.declared = listed.declared;
        sink.read = [&](char *buffer, qint64 size) -> qint64 {
            if (size <= 0 || (cancel && cancel->load(std::memory_order_relaxed)))
                return size == 0 ? 0 : -1;
            const la_ssize_t n = archive_read_data(a, buffer, size_t(std::min(size, limit - given + 1)));
            if (n < 0)
                return -1;
            // The sizes in the headers are only claims: count what comes.
            given += qint64(n);
            const qint64 packed = archive_filter_bytes(a, 0) - packedStart;
            if (given > limit || given > timesRatio(limits.maxRatio, packed) + kRatioSlackBytes)
                return -1;
            return qint64(n);
        };
        use(sink);
    });
    if (!found)
        refuse(text(kDamaged));
}

QString unpackSong(const QString &zipPath, const QString &folder, const ZipLimits &limits,
                   const std::atomic<bool> *cancel)
{
    const Refusal refuse(zipPath);
    checkCancel(cancel, refuse);
    const Utf8Names utf8Names;
    const FileDescriptor folderFd = openPrivateFolder(folder);
    const OpenedZip zip = openZip(zipPath, limits, cancel, refuse);
    const Song &song = zip.song;
    writeSong(zip.fd.get(), zip.span, folderFd.get(), song, limits, cancel, refuse);
    return absoluteFrom(folder, QDir::currentPath()) + QLatin1Char('/') + decodeFileName(song.play);
}

} // namespace lirana
