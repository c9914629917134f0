#include "download/fetch.h"

#include "app/errors.h"

#include <QDir>
#include <QFile>
#include <cstdio>

namespace lirana {

namespace {

bool hasControlCharacter(const QString &text)
{
    for (QChar c : text)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            return true;
    return false;
}

// The certificates named by cafile, read within a bound.
QList<QSslCertificate> caCertificates(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Error(QString());
    const QByteArray bytes = file.read(download::kCaFileMaxBytes + 1);
    QList<QSslCertificate> certificates = QSslCertificate::fromData(bytes, QSsl::Pem);
    if (certificates.isEmpty())
        certificates = QSslCertificate::fromData(bytes, QSsl::Der);
    if (bytes.size() > download::kCaFileMaxBytes || certificates.isEmpty())
        throw Error(QString());
    return certificates;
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
    try {
        client.changeDir(remoteFolder);
        const qint64 size = client.size(name);
        if (hooks.sizeKnown)
            hooks.sizeKnown(size);

        PartFile part(media.filePath(partFileName(name)));
        if (!part.file().open(QIODevice::WriteOnly | QIODevice::Truncate))
            throw Error(QStringLiteral("No se pudo crear ") + QDir::toNativeSeparators(part.file().fileName()));
        client.retrieve(name, part.file(), hooks.work);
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
