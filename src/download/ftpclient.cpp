#include "download/ftpclient.h"

#include "core/errors.h"

#include <QIODevice>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSslConfiguration>
#include <QThread>

namespace lirana {

namespace {

// What a socket may hold unread: a server cannot make us keep more, however
// much it sends.
constexpr qint64 kControlBufferBytes = 16 * 1024;
constexpr qint64 kDataBufferBytes = 1024 * 1024;

[[noreturn]] void fail(const QString &what)
{
    throw Error(QStringLiteral("FTP: ") + what);
}

[[noreturn]] void refused(const QString &step, const FtpReply &reply)
{
    fail(QStringLiteral("%1: %2").arg(step, reply.lines.value(0).left(200)));
}

void expectCode(const QString &step, const FtpReply &reply, std::initializer_list<int> codes)
{
    if (!reply.isOneOf(codes))
        refused(step, reply);
}

bool connected(const QAbstractSocket &socket)
{
    return socket.state() == QAbstractSocket::ConnectedState;
}

bool settled(const QAbstractSocket &socket)
{
    const auto s = socket.state();
    return s == QAbstractSocket::ConnectedState || s == QAbstractSocket::UnconnectedState;
}

// waitForConnected() would abort the attempt at the end of each slice, hence a poll.
void pollBriefly(int)
{
    QThread::msleep(1);
}

// "229 Entering Extended Passive Mode (|||6446|)": the port between the
// delimiters; 0 when there is none.
quint16 epsvPort(const QString &text)
{
    static const QRegularExpression shape(QStringLiteral("\\((.)\\1\\1(\\d{1,5})\\1\\)"));
    const auto m = shape.match(text);
    const uint port = m.hasMatch() ? m.captured(2).toUInt() : 0;
    return port <= 65535 ? quint16(port) : 0;
}

// "227 Entering Passive Mode (h1,h2,h3,h4,p1,p2)": the port; the address is
// not used, we connect to the control connection's peer.
quint16 pasvPort(const QString &text)
{
    static const QRegularExpression shape(
        QStringLiteral("(\\d{1,3}),(\\d{1,3}),(\\d{1,3}),(\\d{1,3}),(\\d{1,3}),(\\d{1,3})"));
    const auto m = shape.match(text);
    if (!m.hasMatch())
        return 0;
    const uint high = m.captured(5).toUInt();
    const uint low = m.captured(6).toUInt();
    return high <= 255 && low <= 255 ? quint16(high * 256 + low) : 0;
}

std::unique_ptr<QTcpSocket> newDataSocket(bool tls)
{
    std::unique_ptr<QTcpSocket> socket;
    if (tls)
        socket = std::make_unique<QSslSocket>();
    else
        socket = std::make_unique<QTcpSocket>();
    // QSslSocket with a bounded buffer was seen to stall for good halfway
    // through a large file: over TLS the buffer is left to Qt.
    if (!tls)
        socket->setReadBufferSize(kDataBufferBytes);
    return socket;
}

} // namespace

DataListener::DataListener(const QHostAddress &server, bool tls) : server_(server), tls_(tls) {}

void DataListener::incomingConnection(qintptr descriptor)
{
    // Only the server we talk to may feed us the file. The peer is checked at
    // once, while the connection is fresh and its address still known.
    std::unique_ptr<QTcpSocket> socket = newDataSocket(tls_);
    if (socket->setSocketDescriptor(descriptor)
        && socket->peerAddress().isEqual(server_, QHostAddress::TolerantConversion)) {
        socket->setParent(this);
        addPendingConnection(socket.release());
        return;
    }
    socket->abort();
}

FtpClient::FtpClient(FtpTimeouts timeouts, FtpOptions options)
    : timeouts_(timeouts), options_(std::move(options))
{
    control_.setReadBufferSize(kControlBufferBytes);
}

FtpClient::~FtpClient()
{
    control_.abort();
}

bool FtpClient::controlOpen() const
{
    return connected(control_);
}

void FtpClient::connectToHost(const QString &host, quint16 port)
{
    host_ = host;
    control_.connectToHost(host, port, QIODevice::ReadWrite, QAbstractSocket::IPv4Protocol);
    WindowPump::waitUntil([this] { return settled(control_); }, pollBriefly,
                          QDeadlineTimer(timeouts_.connectMs));
    if (!controlOpen()) {
        const QString why = control_.state() == QAbstractSocket::UnconnectedState
                                ? control_.errorString()
                                : QStringLiteral("sin respuesta");
        control_.abort();
        fail(QStringLiteral("conexión: ") + why);
    }

    FtpReply greeting = readReply(timeouts_.replyMs);
    if (greeting.kind() == 1)
        greeting = readReply(timeouts_.replyMs);
    expectCode(QStringLiteral("saludo"), greeting, {220});

    if (options_.tls) {
        expectCode(QStringLiteral("AUTH TLS"), command(QStringLiteral("AUTH"), QStringLiteral("TLS")), {234});
        // Nothing may ride in clear behind the answer into the secured session.
        if (!inbox_.isEmpty() || control_.bytesAvailable() > 0)
            fail(QStringLiteral("AUTH TLS: datos inesperados"));
        secure(control_, QStringLiteral("TLS"));
    }
}

void FtpClient::login(const QString &user, const QString &password)
{
    const FtpReply userReply = command(QStringLiteral("USER"), user);
    expectCode(QStringLiteral("USER"), userReply, {230, 232, 331});
    if (userReply.code == 331) {
        const FtpReply passReply = command(QStringLiteral("PASS"), password);
        // 332 asks for an account, and there is none to give.
        expectCode(QStringLiteral("PASS"), passReply, {230});
    }
    if (options_.tls) {
        expectCode(QStringLiteral("PBSZ"), command(QStringLiteral("PBSZ"), QStringLiteral("0")), {200});
        expectCode(QStringLiteral("PROT"), command(QStringLiteral("PROT"), QStringLiteral("P")), {200});
    }
    expectCode(QStringLiteral("TYPE A"), command(QStringLiteral("TYPE"), QStringLiteral("A")), {200});
}

void FtpClient::changeDir(const QString &folder)
{
    expectCode(QStringLiteral("CWD"), command(QStringLiteral("CWD"), folder), {200, 250});
}

qint64 FtpClient::size(const QString &name)
{
    const FtpReply ascii = command(QStringLiteral("SIZE"), name);
    if (ascii.code == 213 || binary_)
        return sizeFromReply(ascii);
    // Many servers give sizes in image type only.
    expectCode(QStringLiteral("TYPE I"), command(QStringLiteral("TYPE"), QStringLiteral("I")), {200});
    binary_ = true;
    return sizeFromReply(command(QStringLiteral("SIZE"), name));
}

void FtpClient::retrieve(const QString &name, QIODevice &out, const Progress &progress)
{
    if (!binary_) {
        expectCode(QStringLiteral("TYPE I"), command(QStringLiteral("TYPE"), QStringLiteral("I")), {200});
        binary_ = true;
    }
    std::unique_ptr<QTcpSocket> data =
        options_.passive ? connectAndRetrieve(name) : listenAndRetrieve(name);
    // We are the TLS client on the data connection, whoever opened it.
    if (options_.tls)
        secure(static_cast<QSslSocket &>(*data), QStringLiteral("TLS de datos"));
    receive(*data, out, progress);
    data->abort();

    expectCode(QStringLiteral("fin de RETR"), readReply(timeouts_.replyMs), {226, 225, 250});
}

std::unique_ptr<QTcpSocket> FtpClient::listenAndRetrieve(const QString &name)
{
    DataListener listener(control_.peerAddress(), options_.tls);
    listener.setListenBacklogSize(1);
    const QHostAddress local(control_.localAddress().toIPv4Address());
    if (!listener.listen(local, 0))
        fail(QStringLiteral("PORT: ") + listener.errorString());
    const quint32 ip = local.toIPv4Address();
    const quint16 port = listener.serverPort();
    const QString portArg = QStringLiteral("%1,%2,%3,%4,%5,%6")
                                .arg((ip >> 24) & 0xff).arg((ip >> 16) & 0xff)
                                .arg((ip >> 8) & 0xff).arg(ip & 0xff)
                                .arg(port >> 8).arg(port & 0xff);
    expectCode(QStringLiteral("PORT"), command(QStringLiteral("PORT"), portArg), {200});
    expectCode(QStringLiteral("RETR"), command(QStringLiteral("RETR"), name), {125, 150, 154});
    return acceptDataConnection(listener);
}

quint16 FtpClient::passivePort()
{
    const FtpReply epsv = command(QStringLiteral("EPSV"));
    quint16 port = epsv.code == 229 ? epsvPort(epsv.text()) : 0;
    if (epsv.code != 229) {
        const FtpReply pasv = command(QStringLiteral("PASV"));
        expectCode(QStringLiteral("PASV"), pasv, {227});
        port = pasvPort(pasv.text());
    }
    if (port == 0)
        fail(QStringLiteral("modo pasivo: puerto no válido"));
    return port;
}

std::unique_ptr<QTcpSocket> FtpClient::connectAndRetrieve(const QString &name)
{
    const quint16 port = passivePort();
    std::unique_ptr<QTcpSocket> data = newDataSocket(options_.tls);
    // Always to the server we talk to, whatever address a PASV reply names.
    data->connectToHost(control_.peerAddress(), port);
    WindowPump::waitUntil([&] { return settled(*data) || !controlOpen(); }, pollBriefly,
                          QDeadlineTimer(timeouts_.dataConnectMs));
    if (!connected(*data))
        fail(QStringLiteral("conexión de datos: ") + data->errorString());
    expectCode(QStringLiteral("RETR"), command(QStringLiteral("RETR"), name), {125, 150, 154});
    return data;
}

QSslConfiguration FtpClient::tlsConfiguration() const
{
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    if (!options_.caCertificates.isEmpty())
        config.setCaCertificates(options_.caCertificates);
    config.setPeerVerifyMode(QSslSocket::VerifyPeer);
    config.setProtocol(QSsl::SecureProtocols);
    // The control connection's session is kept so that the data connection
    // resumes it: many servers (vsftpd and proftpd by default) refuse a data
    // connection that is not, as proof that it comes from the same client.
    config.setSslOption(QSsl::SslOptionDisableSessionPersistence, false);
    return config;
}

void FtpClient::secure(QSslSocket &socket, const QString &step)
{
    QSslConfiguration config = tlsConfiguration();
    if (&socket != &control_)
        config.setSessionTicket(control_.sslConfiguration().sessionTicket());
    socket.setSslConfiguration(config);
    socket.setPeerVerifyName(host_);
    socket.startClientEncryption();
    // A certificate that does not check out aborts the handshake: the socket
    // closes and the fetch fails, never going on in clear.
    WindowPump::waitUntil(
        [&] { return socket.isEncrypted() || !connected(socket) || !controlOpen(); },
        [&](int ms) { socket.waitForEncrypted(ms); }, QDeadlineTimer(timeouts_.dataConnectMs));
    if (!socket.isEncrypted())
        fail(step + QStringLiteral(": ") + socket.errorString());
}

void FtpClient::quit() noexcept
{
    try {
        if (controlOpen()) {
            send(QStringLiteral("QUIT"), {});
            readReply(timeouts_.quitReplyMs);
        }
    } catch (const std::exception &) {
        // The reply to QUIT is a courtesy; the connection closes either way.
    }
    control_.abort();
}

std::unique_ptr<QTcpSocket> FtpClient::acceptDataConnection(DataListener &listener)
{
    const QDeadlineTimer deadline(timeouts_.dataConnectMs);
    // A reply on the control connection (425 and the like), or its closing,
    // ends the wait early.
    const bool came = WindowPump::waitUntil(
        [&] {
            return listener.hasPendingConnections() || control_.bytesAvailable() > 0
                   || !inbox_.isEmpty() || !controlOpen();
        },
        [&](int ms) {
            if (!listener.waitForNewConnection(ms))
                control_.waitForReadyRead(0);
        },
        deadline);
    if (!came)
        fail(QStringLiteral("el servidor no abrió la conexión de datos"));
    // A quick server may have connected, sent a small file and replied
    // before the connection was taken from the queue.
    if (!listener.hasPendingConnections())
        listener.waitForNewConnection(0);
    if (!listener.hasPendingConnections())
        refused(QStringLiteral("RETR"), readReply(timeouts_.replyMs));
    std::unique_ptr<QTcpSocket> socket(listener.nextPendingConnection());
    socket->setParent(nullptr);
    return socket;
}

void FtpClient::receive(QTcpSocket &data, QIODevice &out, const Progress &progress)
{
    // Blocks are filled before they are passed on, so progress comes in
    // steps of 32768 bytes and one last, shorter step.
    QByteArray block(download::kBlockSize, Qt::Uninitialized);
    qint64 total = 0;
    // Over TLS the server's close_notify ends the data, whether or not it
    // closes the connection after it (vsftpd waits for ours first). It is
    // reported once, as an error that the next wait's time-out replaces:
    // it is kept here.
    bool closeNotified = false;
    const QMetaObject::Connection watch = QObject::connect(
        &data, &QAbstractSocket::errorOccurred, [&closeNotified](QAbstractSocket::SocketError e) {
            if (e == QAbstractSocket::RemoteHostClosedError)
                closeNotified = true;
        });
    const auto disconnectWatch = qScopeGuard([&] { QObject::disconnect(watch); });
    const auto ended = [&] {
        return closeNotified || !connected(data) || data.error() == QAbstractSocket::RemoteHostClosedError;
    };
    const auto readable = [&] { return data.bytesAvailable() > 0 || ended() || !controlOpen(); };
    const auto wait = [&](int ms) {
        // The control connection is looked at too, so its closing is seen.
        if (!data.waitForReadyRead(ms) && control_.bytesAvailable() == 0)
            control_.waitForReadyRead(0);
    };
    bool open = true;
    while (open) {
        qint64 filled = 0;
        while (filled < block.size()) {
            if (!WindowPump::waitUntil(readable, wait, QDeadlineTimer(timeouts_.dataIdleMs)))
                fail(QStringLiteral("el servidor dejó de enviar datos"));
            if (data.bytesAvailable() == 0) {
                if (!ended())
                    fail(QStringLiteral("el servidor cerró la conexión"));
                open = false;
                break;
            }
            const qint64 n = data.read(block.data() + filled, block.size() - filled);
            if (n <= 0)
                fail(QStringLiteral("datos: ") + data.errorString());
            filled += n;
        }
        if (filled > 0) {
            if (out.write(block.constData(), filled) != filled)
                fail(QStringLiteral("escritura: ") + out.errorString());
            total += filled;
            if (progress)
                progress(total);
            WindowPump::maybePump();
        }
    }
    // A close by the server ends the file; whether it was whole is for the
    // final reply to say. Anything else is a break.
    if (closeNotified)
        return;
    switch (data.error()) {
    case QAbstractSocket::RemoteHostClosedError:
    case QAbstractSocket::UnknownSocketError:
    case QAbstractSocket::SocketTimeoutError: // a slice of a wait ran out, nothing more
        return;
    default:
        fail(QStringLiteral("datos: ") + data.errorString());
    }
}

FtpReply FtpClient::command(const QString &verb, const QString &argument)
{
    send(verb, argument);
    return readReply(timeouts_.replyMs);
}

void FtpClient::send(const QString &verb, const QString &argument)
{
    // A line break inside an argument would smuggle in a command of its own.
    if (argument.contains(QLatin1Char('\r')) || argument.contains(QLatin1Char('\n')))
        fail(verb + QStringLiteral(": argumento con salto de línea"));
    const QString line = argument.isEmpty() ? verb : verb + QLatin1Char(' ') + argument;
    control_.write(line.toUtf8() + "\r\n");
    control_.flush();
}

FtpReply FtpClient::readReply(int timeoutMs)
{
    // The deadline is for the whole reply, and the parser bounds its size,
    // so neither a slow nor an endless reply can hold us or fill memory.
    const QDeadlineTimer deadline(timeoutMs);
    while (true) {
        if (auto reply = parser_.take(inbox_))
            return *reply;
        if (control_.bytesAvailable() > 0) {
            inbox_ += control_.read(FtpReplyParser::kMaxLineBytes);
            continue;
        }
        if (!controlOpen())
            fail(QStringLiteral("el servidor cerró la conexión"));
        const bool came = WindowPump::waitUntil(
            [this] { return control_.bytesAvailable() > 0 || !controlOpen(); },
            [this](int ms) { control_.waitForReadyRead(ms); }, deadline);
        if (!came)
            fail(QStringLiteral("sin respuesta del servidor"));
    }
}

} // namespace lirana
