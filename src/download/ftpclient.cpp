#include "download/ftpclient.h"

#include "app/errors.h"

#include <QHostAddress>
#include <QIODevice>
#include <QThread>

namespace lirana {

namespace {

constexpr int kLineLimit = 4096; // a longer reply line is not FTP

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

} // namespace

DataListener::DataListener(const QHostAddress &server) : server_(server) {}

void DataListener::incomingConnection(qintptr descriptor)
{
    // Only the server we talk to may feed us the file. The peer is checked at
    // once, while the connection is fresh and its address still known.
    auto socket = std::make_unique<QTcpSocket>();
    if (socket->setSocketDescriptor(descriptor)
        && socket->peerAddress().isEqual(server_, QHostAddress::TolerantConversion)) {
        socket->setParent(this);
        addPendingConnection(socket.release());
        return;
    }
    socket->abort();
}

FtpClient::FtpClient(FtpTimeouts timeouts) : timeouts_(timeouts) {}

FtpClient::~FtpClient()
{
    control_.abort();
}

void FtpClient::connectToHost(const QString &host, quint16 port)
{
    control_.connectToHost(host, port, QIODevice::ReadWrite, QAbstractSocket::IPv4Protocol);
    // The attempt has no limit of its own: the system's connect timeout ends it.
    // waitForConnected() would abort it at the end of each slice, hence a poll.
    WindowPump::waitUntil(
        [this] {
            const auto s = control_.state();
            return s == QAbstractSocket::ConnectedState || s == QAbstractSocket::UnconnectedState;
        },
        [](int) { QThread::msleep(1); }, QDeadlineTimer(QDeadlineTimer::Forever));
    if (control_.state() != QAbstractSocket::ConnectedState)
        fail(QStringLiteral("conexión: ") + control_.errorString());

    FtpReply greeting = readReply(timeouts_.replyMs);
    if (greeting.kind() == 1)
        greeting = readReply(timeouts_.replyMs);
    expectCode(QStringLiteral("saludo"), greeting, {220});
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
    expectCode(QStringLiteral("TYPE A"), command(QStringLiteral("TYPE"), QStringLiteral("A")), {200});
}

void FtpClient::changeDir(const QString &folder)
{
    expectCode(QStringLiteral("CWD"), command(QStringLiteral("CWD"), folder), {200, 250});
}

qint64 FtpClient::size(const QString &name)
{
    return sizeFromReply(command(QStringLiteral("SIZE"), name));
}

void FtpClient::retrieve(const QString &name, QIODevice &out, const Progress &progress)
{
    expectCode(QStringLiteral("TYPE I"), command(QStringLiteral("TYPE"), QStringLiteral("I")), {200});

    DataListener listener(control_.peerAddress());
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

    std::unique_ptr<QTcpSocket> data = acceptDataConnection(listener);
    listener.close();
    receive(*data, out, progress);
    data->abort();

    expectCode(QStringLiteral("fin de RETR"), readReply(timeouts_.replyMs), {226, 225, 250});
}

void FtpClient::quit() noexcept
{
    try {
        if (control_.state() == QAbstractSocket::ConnectedState) {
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
    // A refusal on the control connection (425 and the like) ends the wait early.
    const bool came = WindowPump::waitUntil(
        [&] { return listener.hasPendingConnections() || control_.canReadLine(); },
        [&](int ms) {
            if (!listener.waitForNewConnection(ms) && control_.bytesAvailable() == 0)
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
    const auto readable = [&] {
        return data.bytesAvailable() > 0 || data.state() != QAbstractSocket::ConnectedState;
    };
    bool open = true;
    while (open) {
        qint64 filled = 0;
        while (filled < block.size()) {
            // Reading has no time limit of its own.
            WindowPump::waitUntil(readable, [&](int ms) { data.waitForReadyRead(ms); },
                            QDeadlineTimer(QDeadlineTimer::Forever));
            if (data.bytesAvailable() == 0) {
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
    const auto why = data.error();
    if (why != QAbstractSocket::RemoteHostClosedError && why != QAbstractSocket::UnknownSocketError)
        fail(QStringLiteral("datos: ") + data.errorString());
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
    const QDeadlineTimer deadline(timeoutMs);
    while (true) {
        const bool lineIn = WindowPump::waitUntil(
            [this] {
                return control_.canReadLine() || control_.bytesAvailable() > kLineLimit
                       || control_.state() != QAbstractSocket::ConnectedState;
            },
            [this](int ms) { control_.waitForReadyRead(ms); }, deadline);
        if (!lineIn)
            fail(QStringLiteral("sin respuesta del servidor"));
        if (!control_.canReadLine()) {
            if (control_.bytesAvailable() > kLineLimit)
                fail(QStringLiteral("respuesta demasiado larga"));
            fail(QStringLiteral("el servidor cerró la conexión"));
        }
        QByteArray raw = control_.readLine(kLineLimit + 2);
        while (raw.endsWith('\n') || raw.endsWith('\r'))
            raw.chop(1);
        if (auto reply = parser_.feed(QString::fromUtf8(raw)))
            return *reply;
    }
}

} // namespace lirana
