// A fetch over FTP, in the network module (see fetch.h and core/module.h).
#include "download/fetch.h"

#include "core/errors.h"
#include "core/settingfile.h"
#include "download/ftpclient.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <cstdio>

namespace lirana {

namespace {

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

void fetchFileOverFtp(const DownloadServer &server, const QString &remoteFolder, const QString &name,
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

extern "C" const lirana::DownloadModule *lirana_download_module()
{
    static const lirana::DownloadModule module{&lirana::fetchFileOverFtp};
    return &module;
}
