#pragma once
// Where the downloads come from: the FTP server and its account, kept in
// "Config/Servidor.ini" under the program folder.

#include <QString>

namespace lirana {

struct DownloadServer {
    QString host;
    quint16 port = 21;
    QString user;
    QString password; // never shown, logged or put into an error text
};

// Reads the [servidor] section: host, user, password and an optional port.
// A missing file gives an empty host; a port that is no number in 1..65535
// gives port 0. Both make the fetch fail with the connection message. A file
// that others may read is narrowed to its owner first.
DownloadServer readDownloadServer(const QString &path);

} // namespace lirana
