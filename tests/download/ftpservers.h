#pragma once
// FTP servers on loopback for the download tests, each a python3 process:
// a scripted one that plays a single session, and a real one (pyftpdlib).

#include <QJsonObject>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>

namespace lirana::test {

class PythonServer {
public:
    PythonServer(const QString &script, const QStringList &arguments);
    ~PythonServer();
    quint16 port() const { return port_; }

protected:
    QProcess process_;

private:
    quint16 port_ = 0;
};

// One scripted session; see scripted_ftp.py for the keys of the script.
class ScriptedFtp : public PythonServer {
public:
    explicit ScriptedFtp(const QJsonObject &script = {});
    // The commands the server received; waits for the session to end.
    QStringList commands();
};

// A real server on ROOT with one account; options as real_ftp.py takes them
// ("--rate", "65536"; "--tls", cert, key).
class RealFtp : public PythonServer {
public:
    RealFtp(const QString &root, const QString &user, const QString &password,
            const QStringList &options = {});
    // Paths retrieved so far, relative to ROOT, in order.
    QStringList retrieved();
    int logins();

private:
    void collect();
    QString root_;
    QStringList lines_;
};

// A certificate for "localhost" and 127.0.0.1 with its key, made by openssl
// in a temporary folder.
class TestCertificate {
public:
    TestCertificate();
    QString certFile() const;
    QString keyFile() const;

private:
    QTemporaryDir dir_;
};

// vsftpd on loopback serving ROOT's files to its anonymous account, TLS
// demanded on both connections with the given certificate, and its default
// rule that a data connection resumes the control connection's TLS session.
// Runs as root (vsftpd drops to the system user "ftp"), as the tests do.
class Vsftpd {
public:
    Vsftpd(const QString &root, const QString &certFile, const QString &keyFile);
    ~Vsftpd();
    quint16 port() const { return port_; }

private:
    QTemporaryDir dir_;
    QProcess process_;
    quint16 port_ = 0;
};

// A loopback port that refuses connections.
quint16 closedPort();

// Polls, keeping the event loop running, until condition() holds; false when
// the time ran out. (QTRY_* would not report to GoogleTest.)
bool waitFor(const std::function<bool()> &condition, int timeoutMs = 10000);

// The bytes the scripted server sends for a file of n bytes.
QByteArray scriptedBytes(int n);

} // namespace lirana::test
