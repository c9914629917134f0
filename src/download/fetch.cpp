#include "download/fetch.h"

#include "core/errors.h"
#include "core/settingfile.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace lirana {

namespace {

bool hasControlCharacter(const QString &text)
{
    for (QChar c : text)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            return true;
    return false;
}

// The certificates named by cafile, read as the setting files are: a
// regular file only, within a bound, never waiting on a pipe or a device.
QList<QSslCertificate> caCertificates(const QString &path)
{
    const QByteArray bytes = readWholeFile(path, download::kCaFileMaxBytes);
    QList<QSslCertificate> certificates = QSslCertificate::fromData(bytes, QSsl::Pem);
    if (certificates.isEmpty())
        certificates = QSslCertificate::fromData(bytes, QSsl::Der);
    if (certificates.isEmpty())
        throw Error(QString());
    return certificates;
}

bool leavesRoom(qint64 freeBytes, qint64 incoming)
{
    return freeBytes < 0 || freeBytes - incoming >= download::kMinFreeBytes;
}

// Looks at the free space now and then while the data comes, and fails the
// fetch once it is below the bound.
class SpaceWatch {
public:
    SpaceWatch(FreeSpace freeSpace, QString folder, QString name)
        : freeSpace_(std::move(freeSpace)), folder_(std::move(folder)), name_(std::move(name))
    {
        since_.start();
    }
    void received(qint64 total)
    {
        if (total - checkedAt_ < download::kFreeSpaceCheckBytes
            && since_.elapsed() < download::kFreeSpaceCheckMs)
            return;
        checkedAt_ = total;
        since_.start();
        if (!leavesRoom(freeSpace_(folder_), 0))
            throw Error(QLatin1String(download::kNoRoom) + name_);
    }

private:
    FreeSpace freeSpace_;
    QString folder_;
    QString name_;
    qint64 checkedAt_ = 0;
    QElapsedTimer since_;
};

// The shape partFileName gives, on a name's own bytes.
bool isPartFileName(const QByteArray &name)
{
    const QByteArray prefix(download::kPartPrefix);
    const QByteArray suffix(download::kPartSuffix);
    if (name.size() <= prefix.size() + suffix.size() || !name.startsWith(prefix)
        || !name.endsWith(suffix))
        return false;
    const QByteArray inner = name.mid(prefix.size(), name.size() - prefix.size() - suffix.size());
    return isBareFileName(QFile::decodeName(inner));
}

// Connect and log in; every failure here, a cafile that gives no
// certificate included, reads the same to the caller. A cancel stays a cancel.
std::unique_ptr<FtpClient> openSession(const DownloadServer &server, const FtpTimeouts &timeouts)
{
    try {
        if (server.host.isEmpty() || server.port == 0)
            throw Error(QString());
        FtpOptions options;
        options.passive = server.passive;
        options.tls = server.tls;
        if (server.tls && !server.cafile.isEmpty())
            options.caCertificates = caCertificates(server.cafile);
        auto client = std::make_unique<FtpClient>(timeouts, options);
        client->connectToHost(server.host, server.port);
        client->login(server.user, server.password);
        return client;
    } catch (const Cancelled &) {
        throw;
    } catch (const std::exception &) {
        throw Error(QLatin1String(download::kConnectFailed) + server.host);
    }
}

// Removes the temporary file unless told the fetch went through.
class PartFile {
public:
    explicit PartFile(const QString &path) : file_(path) {}
    ~PartFile()
    {
        if (!kept_) {
            file_.close();
            file_.remove();
        }
    }
    QFile &file() { return file_; }
    void moveOnto(const QString &target)
    {
        file_.close();
        // rename() replaces the target in one step; QFile::rename would not.
        if (std::rename(QFile::encodeName(file_.fileName()).constData(),
                        QFile::encodeName(target).constData()) != 0)
            throw Error(QStringLiteral("No se pudo guardar ") + QDir::toNativeSeparators(target));
        kept_ = true;
    }

private:
    QFile file_;
    bool kept_ = false;
};

} // namespace

bool isBareFileName(const QString &name)
{
    return !name.isEmpty() && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\'))
           && !name.contains(QLatin1String("..")) && name != QLatin1String(".")
           && !hasControlCharacter(name);
}

void requireBareFileName(const QString &name)
{
    if (!isBareFileName(name))
        throw Error(QStringLiteral("Nombre de archivo no válido: ") + name.left(80));
}

QString partFileName(const QString &name)
{
    return QLatin1String(download::kPartPrefix) + name + QLatin1String(download::kPartSuffix);
}

qint64 diskFreeBytes(const QString &folder)
{
    struct statvfs st {};
    if (::statvfs(QFile::encodeName(folder).constData(), &st) != 0)
        return -1;
    return qint64(st.f_bavail) * qint64(st.f_frsize);
}

void removeStalePartFiles(const QString &mediaFolder) noexcept
{
    // Names are looked at and removed through the folder's descriptor, and
    // a link is removed as a link, so nothing outside the folder is reached.
    const int fd = ::open(QFile::encodeName(mediaFolder).constData(),
                          O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return;
    DIR *dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return;
    }
    while (const dirent *entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        struct stat st {};
        if (isPartFileName(name) && ::fstatat(fd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0
            && S_ISREG(st.st_mode))
            ::unlinkat(fd, entry->d_name, 0);
    }
    ::closedir(dir); // closes fd too
}

void fetchFile(const DownloadServer &server, const QString &remoteFolder, const QString &name,
               const QString &mediaFolder, const FetchHooks &hooks, const FtpTimeouts &timeouts)
{
    requireBareFileName(name);
    if (hasControlCharacter(remoteFolder))
        throw Error(QStringLiteral("Carpeta remota no válida"));
    const QDir media(mediaFolder);
    const QString target = media.filePath(name);

    const InputHold hold;
    InputHold::throwIfCancelled();
    const std::unique_ptr<FtpClient> session = openSession(server, timeouts);
    FtpClient &client = *session;
    const FreeSpace freeSpace = hooks.freeSpace ? hooks.freeSpace : FreeSpace(diskFreeBytes);
    try {
        client.changeDir(remoteFolder);
        const qint64 size = client.size(name);
        if (hooks.sizeKnown)
            hooks.sizeKnown(size);
        if (size > 0 && !leavesRoom(freeSpace(mediaFolder), size))
            throw Error(QLatin1String(download::kNoRoom) + name);

        PartFile part(media.filePath(partFileName(name)));
        if (!part.file().open(QIODevice::WriteOnly | QIODevice::Truncate))
            throw Error(QStringLiteral("No se pudo crear ") + QDir::toNativeSeparators(part.file().fileName()));
        SpaceWatch space(freeSpace, mediaFolder, name);
        client.retrieve(name, part.file(), [&](qint64 total) {
            space.received(total);
            if (hooks.work)
                hooks.work(total);
        });
        if (!part.file().flush())
            throw Error(QStringLiteral("No se pudo escribir ") + QDir::toNativeSeparators(target));
        client.quit();
        part.moveOnto(target);
    } catch (...) {
        client.quit();
        throw;
    }
}

} // namespace lirana
