#include "download/downloadserver.h"

#include "download/downloadconstants.h"

#include <QFile>

namespace lirana {

namespace {

constexpr QFileDevice::Permissions kOthers =
    QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
    | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;

void keepToOwner(QFile &file)
{
    if (file.permissions() & kOthers)
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

quint16 portFrom(const QString &text)
{
    bool ok = false;
    const uint port = text.toUInt(&ok);
    return ok && port >= 1 && port <= 65535 ? quint16(port) : 0;
}

} // namespace

DownloadServer readDownloadServer(const QString &path)
{
    using namespace download;
    DownloadServer server;
    QFile file(path);
    if (!file.exists())
        return server;
    keepToOwner(file);
    if (!file.open(QIODevice::ReadOnly))
        return server;

    QString text = QString::fromUtf8(file.readAll());
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    bool inSection = false;
    for (const QString &raw : text.split(QLatin1Char('\n'))) {
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')) || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            inSection = line.mid(1, line.size() - 2).trimmed().compare(
                            QLatin1String(kServerSection), Qt::CaseInsensitive) == 0;
            continue;
        }
        const int eq = line.indexOf(QLatin1Char('='));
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
    }
    return server;
}

} // namespace lirana
