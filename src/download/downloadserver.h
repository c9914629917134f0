#pragma once
// Where the downloads come from: the FTP server and its account, kept in
// "Config/Servidor.ini" under the program folder.

#include <QByteArray>
#include <QString>

namespace lirana {

struct DownloadServer {
    QString host;
    quint16 port = 21;
    QString user;
    QString password; // never shown, logged or put into an error text
    bool passive = false; // we open the data connection (EPSV, else PASV)
    bool tls = false;     // explicit FTPS: AUTH TLS, PROT P
    QString cafile;       // certificates to check the server against; empty: the system's
};

// Reads the [servidor] section: host, user, password, an optional port and
// the opt-in keys passive, tls and cafile. A missing or oversized file gives
// an empty host; a port that is no number in 1..65535 gives port 0; an
// empty port means 21. An empty host or port 0 makes the fetch fail with the
// connection message. A file (not a link) that others may use loses the
// group and other bits first.
DownloadServer readDownloadServer(const QString &path);

// The same rules on the file's bytes.
DownloadServer parseDownloadServer(const QByteArray &bytes);

} // namespace lirana
