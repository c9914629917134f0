/*
 * Turns the server settings file into a DownloadServer in two stages, one for the file system and
 * one for the text. The first opens the file, accepts regular files only, narrows the mode and
 * reads a bounded number of bytes. The second works on those bytes alone, so it can be called
 * without a file. Neither stage throws an error of its own: a file that is refused comes back as a
 * default DownloadServer, whose empty host is the sign of failure.
 */
#include "download/downloadserver.h"

#include "download/downloadconstants.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lirana {

namespace {

constexpr mode_t kGroupAndOthers = S_IRWXG | S_IRWXO;

// Closes the descriptor on every path.
class Descriptor {
public:
    // Takes ownership of the descriptor; a negative one from a failed open is allowed and is not
    // closed.
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    // A copy would close the same descriptor number twice, perhaps after it had been given to
    // another file.
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

// The file itself is narrowed through its descriptor, so no link or swap
// under the name can redirect the change to another file.
void keepToOwner(int fd)
{
    struct stat st {};
    // Masking with 07777 drops the file type bits, so a mode of 0644 becomes 0600. The result of
    // fchmod is not looked at: the file is read even if its mode could not be changed.
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & kGroupAndOthers))
        ::fchmod(fd, st.st_mode & 07777 & ~kGroupAndOthers);
}

quint16 portFrom(const QString &text)
{
    if (text.isEmpty())
        return download::kDefaultPort;
    bool ok = false;
    const uint port = text.toUInt(&ok);
    // "2121" gives 2121, while "70000", "-1" and "abc" all give 0, which no valid setting can
    // produce.
    return ok && port >= 1 && port <= 65535 ? quint16(port) : 0;
}

bool yes(const QString &value)
{
    for (const char *word : download::kYesWords)
        if (value.compare(QLatin1String(word), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// Up to the size limit and one byte more, so an oversized file shows.
QByteArray readBounded(int fd)
{
    QByteArray bytes;
    QByteArray chunk(4096, Qt::Uninitialized);
    // Sixteen full chunks make 65536 bytes, which still passes this test, so one more read tells a
    // file of exactly the limit from a larger one.
    while (bytes.size() <= download::kServerFileMaxBytes) {
        const ssize_t n = ::read(fd, chunk.data(), size_t(chunk.size()));
        // A signal interrupted the read before any data came; it is simply tried again.
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        bytes.append(chunk.constData(), n);
    }
    return bytes;
}

} // namespace

DownloadServer readDownloadServer(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    // O_NONBLOCK keeps a FIFO under this name from blocking the open; the regular-file test below
    // then turns it away.
    int fd = ::open(name.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    // errno must be looked at before the second open can change it.
    const bool link = fd < 0 && errno == ELOOP;
    if (link) // read where it points; its mode is not ours to change
        fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    const Descriptor file(fd);
    if (file.get() < 0)
        return {};
    struct stat st {};
    if (::fstat(file.get(), &st) != 0 || !S_ISREG(st.st_mode))
        return {};
    if (!link)
        keepToOwner(file.get());
    const QByteArray bytes = readBounded(file.get());
    if (bytes.size() > download::kServerFileMaxBytes)
        return {};
    return parseDownloadServer(bytes);
}

DownloadServer parseDownloadServer(const QByteArray &bytes)
{
    using namespace download;
    DownloadServer server;
    // The cut matters only to direct callers, as readDownloadServer has already turned away
    // anything longer.
    QString text = QString::fromUtf8(bytes.left(kServerFileMaxBytes));
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    bool inSection = false;
    for (const QString &raw : text.split(QLatin1Char('\n'))) {
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')) || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            // Another section switches the keys off, and a second [servidor] switches them on
            // again; a repeated key keeps its last value.
            inSection = line.mid(1, line.size() - 2).trimmed().compare(
                            QLatin1String(kServerSection), Qt::CaseInsensitive) == 0;
            continue;
        }
        // Only the first equals sign divides the line, so "password = a=b;c" yields "a=b;c".
        const int eq = int(line.indexOf(QLatin1Char('=')));
        if (!inSection || eq < 0)
            continue;
        const QString key = line.left(eq).trimmed().toLower();
        // The value is taken as written: no quotes, escapes or lists, so any
        // password fits.
        const QString value = line.mid(eq + 1).trimmed();
        if (key == QLatin1String(kKeyHost))
            server.host = value;
        else if (key == QLatin1String(kKeyPort))
            server.port = portFrom(value);
        else if (key == QLatin1String(kKeyUser))
            server.user = value;
        else if (key == QLatin1String(kKeyPassword))
            server.password = value;
        else if (key == QLatin1String(kKeyPassive))
            server.passive = yes(value);
        else if (key == QLatin1String(kKeyTls))
            server.tls = yes(value);
        else if (key == QLatin1String(kKeyCaFile))
            server.cafile = value;
    }
    return server;
}

} // namespace lirana
