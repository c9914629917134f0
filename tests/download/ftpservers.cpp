/*
 * Starts real server processes for the tests and learns from them what clients did. A python3
 * server prints its port as its first line, which the PythonServer constructor waits for; the
 * derived classes read the later lines as a record of the session. Vsftpd instead gets its port
 * and settings from a generated file and counts as ready once a connection succeeds. A failed
 * start is reported as a test failure, but the object is still built.
 */
#include "ftpservers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTcpSocket>
#include <QJsonDocument>
#include <QDeadlineTimer>
#include <QTcpServer>
#include <QTest>
#include <gtest/gtest.h>

namespace lirana::test {

namespace {

constexpr int kStartMs = 30000;
constexpr int kPollMs = 20;

QString helper(const char *name)
{
    return QStringLiteral(LIRANA_SOURCE_DIR "/tests/download/") + QLatin1String(name);
}

} // namespace

PythonServer::PythonServer(const QString &script, const QStringList &arguments)
{
    // Kept apart from standard output, error text cannot mix with the port line and stays at hand
    // for the failure message.
    process_.setProcessChannelMode(QProcess::SeparateChannels);
    process_.start(QStringLiteral("/usr/bin/python3"), QStringList{script} + arguments);
    if (!process_.waitForStarted(kStartMs))
        ADD_FAILURE() << "python3 did not start";
    // One read may bring only part of a line, so this waits on until a whole one is there, the
    // process ends or nothing comes for 30 s.
    while (!process_.canReadLine() && process_.waitForReadyRead(kStartMs)) {
    }
    // Empty or non-numeric output converts to 0, which then means no port.
    port_ = quint16(process_.readLine().trimmed().toUInt());
    if (port_ == 0)
        ADD_FAILURE() << "no port from " << script.toStdString() << ": "
                      << process_.readAllStandardError().toStdString();
}

PythonServer::~PythonServer()
{
    if (process_.state() != QProcess::NotRunning) {
        process_.terminate();
        if (!process_.waitForFinished(kStartMs))
            process_.kill();
        process_.waitForFinished(kStartMs);
    }
}

ScriptedFtp::ScriptedFtp(const QJsonObject &script)
    : PythonServer(helper("scripted_ftp.py"),
                   {QString::fromUtf8(QJsonDocument(script).toJson(QJsonDocument::Compact))})
{
}

QStringList ScriptedFtp::commands()
{
    // The session's output is complete only when the process has ended. Reading takes it out of
    // the buffer, so a second call returns an empty list.
    process_.waitForFinished(kStartMs);
    QStringList out;
    for (const QByteArray &line : process_.readAllStandardOutput().split('\n'))
        if (line.startsWith("CMD "))
            out << QString::fromUtf8(line.mid(4));
    return out;
}

RealFtp::RealFtp(const QString &root, const QString &user, const QString &password,
                 const QStringList &options)
    : PythonServer(helper("real_ftp.py"), QStringList{root, user, password} + options),
      root_(QDir(root).canonicalPath())
{
}

TestCertificate::TestCertificate()
{
    const int rc = QProcess::execute(
        QStringLiteral("openssl"),
        {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
         QStringLiteral("rsa:2048"), QStringLiteral("-nodes"), QStringLiteral("-days"),
         QStringLiteral("2"), QStringLiteral("-subj"), QStringLiteral("/CN=localhost"),
         QStringLiteral("-addext"), QStringLiteral("subjectAltName=DNS:localhost,IP:127.0.0.1"),
         QStringLiteral("-keyout"), keyFile(), QStringLiteral("-out"), certFile()});
    if (rc != 0)
        ADD_FAILURE() << "openssl could not make a certificate";
}

QString TestCertificate::certFile() const
{
    return dir_.filePath(QStringLiteral("cert.pem"));
}

QString TestCertificate::keyFile() const
{
    return dir_.filePath(QStringLiteral("key.pem"));
}

void RealFtp::collect()
{
    // A zero timeout picks up what has arrived without waiting for more. A half line stays in the
    // process buffer for the next call, and lines_ keeps the whole ones, so retrieved() and
    // logins() can each be called repeatedly.
    process_.waitForReadyRead(0);
    while (process_.canReadLine())
        lines_ << QString::fromUtf8(process_.readLine().trimmed());
}

QStringList RealFtp::retrieved()
{
    collect();
    QStringList out;
    // With root_ at /srv/a, the line RETR /srv/a/b/x.mp4 gives b/x.mp4.
    for (const QString &line : lines_)
        if (line.startsWith(QLatin1String("RETR ")))
            out << QDir(root_).relativeFilePath(line.mid(5));
    return out;
}

int RealFtp::logins()
{
    collect();
    return int(lines_.count(QStringLiteral("LOGIN")));
}

Vsftpd::Vsftpd(const QString &root, const QString &certFile, const QString &keyFile)
{
    // vsftpd reads the files as "ftp": the folders on the way must let it.
    for (QString folder = root; folder != QDir::rootPath(); folder = QFileInfo(folder).path())
        QFile(folder).setPermissions(QFile(folder).permissions() | QFile::ExeOther);
    // Passing through a folder needs only the execute bit; listing ROOT needs read as well.
    QFile(root).setPermissions(QFile(root).permissions() | QFile::ReadOther);
    QDir(dir_.path()).mkdir(QStringLiteral("empty"));
    port_ = closedPort();
    const QString config = dir_.filePath(QStringLiteral("vsftpd.conf"));
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly))
        ADD_FAILURE() << "cannot write " << config.toStdString();
    // The port fills %1 first; the four strings then go in with one call, so a percent sign in a
    // path is not taken for a placeholder.
    file.write(QStringLiteral("listen=YES\nlisten_address=127.0.0.1\nlisten_port=%1\nbackground=NO\n"
                              "secure_chroot_dir=%2\nseccomp_sandbox=NO\n"
                              "anonymous_enable=YES\nanon_root=%3\nno_anon_password=YES\n"
                              "local_enable=NO\nwrite_enable=NO\nxferlog_enable=NO\n"
                              "pasv_enable=YES\nconnect_from_port_20=NO\n"
                              "ssl_enable=YES\nallow_anon_ssl=YES\nforce_anon_logins_ssl=YES\n"
                              "force_anon_data_ssl=YES\nrequire_ssl_reuse=YES\n"
                              "rsa_cert_file=%4\nrsa_private_key_file=%5\n")
                   .arg(port_)
                   .arg(dir_.filePath(QStringLiteral("empty")), root, certFile, keyFile)
                   .toUtf8());
    file.close();
    process_.start(QStringLiteral("/usr/sbin/vsftpd"), {config});
    if (!process_.waitForStarted(kStartMs))
        ADD_FAILURE() << "vsftpd did not start";
    // Ready once it takes connections.
    const bool listening = waitFor(
        [&] {
            QTcpSocket probe;
            probe.connectToHost(QHostAddress::LocalHost, port_);
            return probe.waitForConnected(200);
        },
        kStartMs);
    if (!listening)
        ADD_FAILURE() << "vsftpd does not listen: " << process_.readAllStandardError().toStdString();
}

Vsftpd::~Vsftpd()
{
    process_.terminate();
    if (!process_.waitForFinished(kStartMs))
        process_.kill();
    process_.waitForFinished(kStartMs);
}

quint16 closedPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort(); // closed again when probe goes
}

bool waitFor(const std::function<bool()> &condition, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    // The condition is tested before the deadline, so it runs at least once, even with a timeout
    // of 0.
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QTest::qWait(kPollMs);
    }
    return true;
}

QByteArray scriptedBytes(int n)
{
    QByteArray out(n, Qt::Uninitialized);
    // The pattern repeats every 256 bytes: byte 255 holds 0xFF, byte 256 holds 0 again.
    for (int i = 0; i < n; ++i)
        out[i] = char(i % 256);
    return out;
}

} // namespace lirana::test
