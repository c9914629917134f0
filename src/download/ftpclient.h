#pragma once
// A small FTP client for one download: greeting, login, CWD, SIZE, then an
// active-mode RETR. It blocks its caller, keeping the window alive (see
// windowpump.h). Every failure throws lirana::Error; no text carries the
// password.

#include "download/downloadconstants.h"
#include "download/ftpreply.h"
#include "download/windowpump.h"

#include <QDeadlineTimer>
#include <QTcpSocket>
#include <functional>

#include <QHostAddress>
#include <QTcpServer>
#include <memory>

class QIODevice;

namespace lirana {

struct FtpTimeouts {
    int replyMs = download::kReplyTimeoutMs;             // each reply on the control connection
    int dataConnectMs = download::kDataConnectTimeoutMs; // the server opening the data connection
    int quitReplyMs = download::kQuitReplyTimeoutMs;     // the courtesy wait for QUIT's reply
};

// The listening end of an active data connection: it takes connections from
// the control connection's peer only and closes any other.
class DataListener : public QTcpServer {
    Q_OBJECT
public:
    explicit DataListener(const QHostAddress &server);

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    QHostAddress server_;
};

class FtpClient {
public:
    using Progress = std::function<void(qint64 received)>;

    explicit FtpClient(FtpTimeouts timeouts = {});
    ~FtpClient();
    FtpClient(const FtpClient &) = delete;
    FtpClient &operator=(const FtpClient &) = delete;

    // Opens the control connection (IPv4) and reads the greeting.
    void connectToHost(const QString &host, quint16 port);
    // USER, PASS when asked for, then TYPE A.
    void login(const QString &user, const QString &password);
    void changeDir(const QString &folder);
    // SIZE in the current (ASCII) type; -1 when the server gives none.
    qint64 size(const QString &name);
    // TYPE I, PORT, RETR; writes the data as it comes, reporting the running
    // total after each block of up to 32768 bytes; checks the final reply.
    void retrieve(const QString &name, QIODevice &out, const Progress &progress);
    // QUIT, its reply read only if it comes at once, then the connection closed.
    void quit() noexcept;

private:
    FtpReply command(const QString &verb, const QString &argument = {});
    FtpReply readReply(int timeoutMs);
    void send(const QString &verb, const QString &argument);
    std::unique_ptr<QTcpSocket> acceptDataConnection(DataListener &listener);
    void receive(QTcpSocket &data, QIODevice &out, const Progress &progress);

    FtpTimeouts timeouts_;
    QTcpSocket control_;
    FtpReplyParser parser_;
};

} // namespace lirana
