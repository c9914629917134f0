// The real program with the phones switched on, driven from outside as a
// host and the phones meet it: the QR code read off a screenshot of its
// window is the page's address, and the queue survives kill -9.

#include "fixtures.h"
#include "phonesfixture.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

using namespace lirana::test;

namespace {

struct Reply {
    int status = 0;
    QByteArray body;
};

Reply http(const QByteArray &method, const QString &url, const QByteArray &body = {})
{
    QNetworkAccessManager net;
    QNetworkRequest request{QUrl(url)};
    if (!body.isEmpty())
        request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
    QNetworkReply *reply = net.sendCustomRequest(request, method, body);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    loop.exec();
    Reply out{reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), reply->readAll()};
    delete reply;
    return out;
}

// What zbarimg reads off a screenshot of the window; empty when no code is
// found (the window may still be coming up).
QString qrOnScreen(const QString &window, const QString &scratch)
{
    const QString shot = scratch + QStringLiteral("/pantalla.png");
    if (QProcess::execute(QStringLiteral("import"), {QStringLiteral("-window"), window, shot}) != 0)
        return {};
    QProcess zbar;
    zbar.start(QStringLiteral("zbarimg"), {QStringLiteral("--raw"), QStringLiteral("-q"), shot});
    zbar.waitForFinished(30000);
    return QString::fromUtf8(zbar.readAllStandardOutput()).trimmed();
}

class PhoneProgram : public ::testing::Test {
public:
    void SetUp() override
    {
        if (!haveRealDisplay())
            GTEST_SKIP() << "needs a real X display";
        for (const char *name : {"Canción de Ana.mp4", "Balada.mp4", "Cumbia.mp4"})
            makeMp4(folder.media() + QLatin1Char('/') + QString::fromUtf8(name), 20);
        port = freePort();
        ASSERT_TRUE(writeServerPlace(folder.file(QStringLiteral("Config/Pedidos.ini")), port));
        QFile on(folder.file(QStringLiteral("Config/Pedidos.txt")));
        ASSERT_TRUE(on.open(QIODevice::WriteOnly));
        on.write("1");
    }
    void TearDown() override
    {
        if (program.state() != QProcess::NotRunning) {
            program.kill();
            program.waitForFinished();
        }
    }

    // Starts the program and reads the page's address off its screen.
    QString start()
    {
        if (!startProgram(program, folder, QDir::tempPath()))
            return {};
        const QString window = windowOfProcess(program.processId(), QStringLiteral("Fandel"));
        if (window.isEmpty())
            return {};
        for (int i = 0; i < 50; ++i) {
            const QString read = qrOnScreen(window, scratch.path());
            if (!read.isEmpty())
                return read;
            QThread::msleep(200);
        }
        return {};
    }

    QString songId(const QString &url, const QString &query)
    {
        const auto found = QJsonDocument::fromJson(
            http("GET", url + "api/buscar?q=" + QUrl::toPercentEncoding(query)).body).array();
        return found.isEmpty() ? QString() : found.first().toObject().value("id").toString();
    }

    TempProgramFolder folder;
    QTemporaryDir scratch;
    QProcess program;
    quint16 port = 0;
};

TEST_F(PhoneProgram, QrCodeOnTheCoverIsTheKeyedAddressAndTheQueueSurvivesKill9)
{
    const QString url = start();
    ASSERT_TRUE(url.startsWith(QStringLiteral("http://127.0.0.1:%1/k/").arg(port))) << url.toStdString();
    ASSERT_TRUE(url.endsWith('/'));
    const Reply page = http("GET", url);
    EXPECT_EQ(page.status, 200);
    EXPECT_TRUE(page.body.contains("<html")) << "the address read off the screen is the page";

    const std::pair<const char *, const char *> asked[] = {
        {"Ana", "cancion de ana"}, {"Ana", "balada"}, {"Bob", "cumbia"}};
    for (const auto &[singer, query] : asked) {
        const QJsonObject body{{"cancion", songId(url, QString::fromUtf8(query))}, {"cantante", singer}};
        ASSERT_EQ(http("POST", url + "api/pedidos", QJsonDocument(body).toJson()).status, 201);
    }
    const QByteArray before = http("GET", url + "api/cola").body;

    program.kill();  // SIGKILL: no chance to save anything more
    ASSERT_TRUE(program.waitForFinished());
    const QString again = start();
    ASSERT_FALSE(again.isEmpty());
    EXPECT_NE(again, url) << "a new key at each start";
    EXPECT_EQ(http("GET", url + "api/cola").status, 404);

    const QJsonArray after = QJsonDocument::fromJson(http("GET", again + "api/cola").body).array();
    QStringList lines;
    for (const QJsonValue &v : after)
        lines << v.toObject().value("cantante").toString() + " — " + v.toObject().value("cancion").toString();
    EXPECT_EQ(lines, QStringList({"Ana — Canción de Ana", "Bob — Cumbia", "Ana — Balada"}));
    EXPECT_EQ(QJsonDocument::fromJson(before).array().size(), 3);
}

} // namespace
