// The download server's settings file, read from a real file as the fetch
// reads it.

#include "download/downloadserver.h"

#include <QFile>
#include <QTemporaryDir>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, std::size_t size)
{
    static QTemporaryDir folder;
    static const QString path = folder.filePath(QStringLiteral("Servidor.ini"));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            std::abort();
        file.write(reinterpret_cast<const char *>(data), qint64(size));
    }
    const lirana::DownloadServer server = lirana::readDownloadServer(path);
    // A value is one line of the file.
    for (const QString *value : {&server.host, &server.user, &server.password})
        if (value->contains(QLatin1Char('\n')))
            std::abort();
    return 0;
}
