// The real program with the phones switched on, driven from outside as a
// host and the phones meet it: the QR code read off a screenshot of its
// window is the page's address, and the queue and the night's history
// survive kill -9.

#include "fixtures.h"
#include "phoneclient.h"
#include "qrreader.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

using namespace lirana::test;

namespace {

// What zbarimg reads off a screenshot of the window; empty when no code is
// found (the window may still be coming up).
QString qrOnScreen(const QString &window, const QString &scratch)
{
    const QString shot = scratch + QStringLiteral("/pantalla.png");
    if (QProcess::execute(QStringLiteral("import"), {QStringLiteral("-window"), window, shot}) != 0)
        return {};
    const QStringList codes = readQrCodes(QImage(shot));
    return codes.isEmpty() ? QString() : codes.first();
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
        ASSERT_TRUE(writeServerSettings(folder.path(), port));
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

TEST_F(PhoneProgram, QrCodeOnTheCoverIsTheKeyedAddressAndTheQueueAndHistorySurviveKill9)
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

    // The host sings the first request: it goes into the night's history.
    const QString window = windowOfProcess(program.processId(), QStringLiteral("Fandel"));
    ASSERT_EQ(QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("windowfocus"), QStringLiteral("--sync"), window}), 0);
    ASSERT_EQ(QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("s")}), 0);
    const auto queueSize = [&](const QString &at) {
        return QJsonDocument::fromJson(http("GET", at + "api/cola").body).array().size();
    };
    ASSERT_SOON_WITHIN(queueSize(url) == 2, 30000);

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
    EXPECT_EQ(lines, QStringList({"Bob — Cumbia", "Ana — Balada"}));
    EXPECT_EQ(QJsonDocument::fromJson(before).array().size(), 3);
    // What was sung before the kill is still tonight's: not again within the hour.
    const QJsonObject body{{"cancion", songId(again, QStringLiteral("cancion de ana"))}, {"cantante", "Carla"}};
    const Reply refused = http("POST", again + "api/pedidos", QJsonDocument(body).toJson());
    EXPECT_EQ(refused.status, 409);
    EXPECT_EQ(QJsonDocument::fromJson(refused.body).object().value("error").toString(),
              QString::fromUtf8("Esa canción se cantó hace menos de una hora."));
}

} // namespace
