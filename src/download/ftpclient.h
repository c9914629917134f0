#pragma once
// A small FTP client for one download: greeting, login, CWD, SIZE, then RETR
// over an active data connection (the server connects to us) or, opted in, a
// passive one (we connect to the server); optionally explicit FTPS (AUTH TLS,
// PROT P). It blocks its caller, keeping the window alive (see
// windowpump.h). Every failure throws lirana::Error; no text carries the
// password.

#include "download/downloadconstants.h"
#include "download/ftpreply.h"
#include "download/ftptimeouts.h"
#include "download/windowpump.h"

#include <QHostAddress>
#include <QList>
#include <QSslCertificate>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <functional>
#include <memory>

class QIODevice;

namespace lirana {

struct FtpOptions {
    bool passive = false;
    bool tls = false;
    QList<QSslCertificate> caCertificates; // empty: the system's store
};

// The listening end of an active data connection: it takes connections from
// the control connection's peer only and closes any other.
class DataListener : public QTcpServer {
    Q_OBJECT
public:
    DataListener(const QHostAddress &server, bool tls);

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    QHostAddress server_;
    bool tls_;
};

class FtpClient {
public:
    using Progress = std::function<void(qint64 received)>;

    explicit FtpClient(FtpTimeouts timeouts = {}, FtpOptions options = {});
    ~FtpClient();
    FtpClient(const FtpClient &) = delete;
    FtpClient &operator=(const FtpClient &) = delete;

    // Opens the control connection (IPv4), reads the greeting and, with TLS,
    // secures it (AUTH TLS) and checks the server's certificate.
    void connectToHost(const QString &host, quint16 port);
    // USER, PASS when asked for, with TLS PBSZ 0 and PROT P, then TYPE A.
    void login(const QString &user, const QString &password);
    void changeDir(const QString &folder);
    // SIZE in ASCII type, and once more in image type (TYPE I) when the
    // first answer is not 213; -1 when the server gives none.
    qint64 size(const QString &name);
    // TYPE I unless set, PORT (or EPSV/PASV), RETR; writes the data as it
    // comes, reporting the running total after each block of up to 32768
    // bytes; checks the final reply.
    void retrieve(const QString &name, QIODevice &out, const Progress &progress);
    // QUIT, its reply read only if it comes at once, then the connection closed.
    void quit() noexcept;

private:
    FtpReply command(const QString &verb, const QString &argument = {});
    FtpReply readReply(int timeoutMs);
    void send(const QString &verb, const QString &argument);
    bool controlOpen() const;
    QSslConfiguration tlsConfiguration() const;
    void secure(QSslSocket &socket, const QString &step);
    std::unique_ptr<QTcpSocket> listenAndRetrieve(const QString &name);
    std::unique_ptr<QTcpSocket> connectAndRetrieve(const QString &name);
    quint16 passivePort();
    std::unique_ptr<QTcpSocket> acceptDataConnection(DataListener &listener);
    void receive(QTcpSocket &data, QIODevice &out, const Progress &progress);

    FtpTimeouts timeouts_;
    FtpOptions options_;
    QString host_;
    QSslSocket control_;
    QByteArray inbox_; // control bytes read but not yet parsed
    FtpReplyParser parser_;
    bool binary_ = false;
};

} // namespace lirana
