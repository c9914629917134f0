// The host's own page as the host meets it: the address read off the
// console's code, opened in Debian's chromium headless (driven by remote.py,
// one tap at a time), runs the rotation and the real player of the real
// window; each tap is checked on the program itself. The host's key shows
// nowhere else: not on the room's screens, not in the program's messages.

#include "browserwindow.h"
#include "fixtures.h"
#include "phoneclient.h"
#include "qrreader.h"
#include "requests/phonespart.h"
#include "requests/phonesscreen.h"
#include "requests/queuepanel.h"
#include "requests/songqueue.h"

#include <QCheckBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QMutex>
#include <QPixmap>
#include <QRegularExpression>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

using namespace lirana;
using namespace lirana::test;

namespace {

// Every message the program gives while the test runs.
QMutex logLock;
QStringList logged;
QtMessageHandler previousHandler = nullptr;

void keepMessage(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    {
        const QMutexLocker lock(&logLock);
        logged << text;
    }
    if (previousHandler)
        previousHandler(type, context, text);
}

class HostRemote : public BrowserWindow {
public:
    void SetUp() override
    {
        BrowserWindow::SetUp();
        previousHandler = qInstallMessageHandler(keepMessage);
    }
    void TearDown() override
    {
        BrowserWindow::TearDown();
        qInstallMessageHandler(previousHandler);
    }

    // One step on the tablet; what its page shows once the karaoke answered.
    QJsonObject step(const QJsonObject &what)
    {
        driver.write(QJsonDocument(what).toJson(QJsonDocument::Compact) + '\n');
        const auto said = summary();
        EXPECT_TRUE(said && said->value("ok").toBool())
            << QJsonDocument(what).toJson().toStdString() << " → "
            << (said ? QJsonDocument(*said).toJson().toStdString() : std::string("no answer"));
        return said ? said->value("pagina").toObject() : QJsonObject();
    }

    QStringList queue() const
    {
        QStringList singers;
        const requests::SongQueue &q = form->form->phones->queue();
        for (const requests::QueueEntry &e : q.entries())
            singers << e.singer + (q.isHeld(e.singer) ? QStringLiteral(" (en espera)") : QString());
        return singers;
    }
    quint64 requestOf(const QString &singer) const
    {
        for (const requests::QueueEntry &e : form->form->phones->queue().entries())
            if (e.singer == singer)
                return e.id;
        return 0;
    }

    // Every text the window shows outside the host's console.
    QStringList roomTexts() const
    {
        QStringList texts;
        TForm1 &window = *form->form;
        for (const PhonesScreen::Line &line : window.phones->PanelPedidos->layout().lines)
            texts << line.text;
        for (QWidget *w : window.findChildren<QWidget *>()) {
            if (window.phones->PanelCola->isAncestorOf(w) || w == window.phones->PanelCola)
                continue;
            if (auto *label = qobject_cast<QLabel *>(w))
                texts << label->text() << label->toolTip();
            if (auto *panel = qobject_cast<Panel *>(w))
                texts << panel->caption();
            if (auto *list = qobject_cast<QListWidget *>(w))
                texts << lines(*list);
        }
        return texts;
    }
};

QJsonObject paso(const char *name, std::initializer_list<QPair<QString, QJsonValue>> args = {})
{
    QJsonObject o{{"paso", name}};
    for (const auto &[key, value] : args)
        o.insert(key, value);
    return o;
}

TEST_F(HostRemote, TheHostsPageRunsTheRotationAndThePlayer)
{
    ASSERT_NO_FATAL_FAILURE(startWindow({QStringLiteral("Bésame.mp4"), QStringLiteral("Zamba.mp4"),
                                         QStringLiteral("Cumbia.mp4"), QStringLiteral("Bolero.mp4")},
                                        160));
    TForm1 &window = *form->form;
    PhonesPart &phones = *window.phones;
    requests::QueuePanel &console = *phones.PanelCola;
    MpvVideoPlayer &player = *form->mpv;

    // The address: on loopback, its own key of 22 characters, not the room's.
    const QString url = phones.remoteUrl();
    const QRegularExpression shape(QStringLiteral("^http://127\\.0\\.0\\.1:\\d+/h/([A-Za-z0-9_-]{22})/$"));
    const auto match = shape.match(url);
    ASSERT_TRUE(match.hasMatch()) << url.toStdString();
    const QString hostKey = match.captured(1);
    EXPECT_FALSE(phones.pedidosUrl().contains(hostKey));

    // On the console: its code and its address, the code read as a camera would.
    QTest::keyClick(window.windowHandle(), 'c');
    ASSERT_TRUE(console.isVisible());
    ASSERT_TRUE(console.LabelRemoto->isVisible());
    EXPECT_EQ(console.LabelRemotoDireccion->text().remove('\n'), url);
    const QImage code = console.LabelRemoto->pixmap().toImage();
    EXPECT_EQ(readQrCodes(code.scaled(code.size() * 4)), QStringList{url});

    ASSERT_TRUE(startDriver("remote.py", {url, work.path()})) << driver.errorString().toStdString();
    const QJsonObject opened = step(paso("abrir"));
    EXPECT_LE(opened.value("ancho").toInt(), 360) << "fits a phone's screen";
    EXPECT_EQ(opened.value("ahora").toString(), QStringLiteral("Nadie canta ahora."));

    // The rotation, each tap checked on the queue the console shows.
    struct RotationStep {
        QJsonObject tap;
        const char *said;   // the page's answer to the tap; null for none
        QStringList queue;
    };
    const auto add = [](const char *name, const char *search, const char *title) {
        return paso("agregar", {{"nombre", name}, {"buscar", search}, {"titulo", QString::fromUtf8(title)}});
    };
    const auto move = [](const char *action) { return paso("mover", {{"accion", action}}); };
    const auto choose = [](const char *title) { return paso("elegir", {{"titulo", QString::fromUtf8(title)}}); };
    const RotationStep rotation[] = {
        {add("Luis", "besame", "Bésame"), "Agregada: Luis — Bésame", {"Luis"}},
        {add("Ana", "zamba", "Zamba"), "Agregada: Ana — Zamba", {"Luis", "Ana"}},
        {add("Eva", "cumbia", "Cumbia"), "Agregada: Eva — Cumbia", {"Luis", "Ana", "Eva"}},
        {choose("Bésame"), nullptr, {"Luis", "Ana", "Eva"}},
        {move("espera"), "Hecho.", {"Luis (en espera)", "Ana", "Eva"}},
        {move("volver"), "Hecho.", {"Luis", "Ana", "Eva"}},
        {choose("Cumbia"), nullptr, {"Luis", "Ana", "Eva"}},
        {move("subir"), "Hecho.", {"Luis", "Eva", "Ana"}},
        {move("primero"), "Hecho.", {"Eva", "Luis", "Ana"}},
        {move("bajar"), "Hecho.", {"Luis", "Eva", "Ana"}},
        {move("quitar"), "Hecho.", {"Luis", "Ana"}},
    };
    for (const RotationStep &s : rotation) {
        const QJsonObject page = step(s.tap);
        ASSERT_FALSE(page.isEmpty());
        const std::string what = QJsonDocument(s.tap).toJson(QJsonDocument::Compact).toStdString();
        ASSERT_EQ(queue(), s.queue) << what;
        if (s.said) {
            EXPECT_EQ(page.value("aviso").toString(), QString::fromUtf8(s.said)) << what;
        }
        // The console's own list follows.
        EXPECT_EQ(consoleRows(*console.ListBoxTurnos).size(), s.queue.size()) << what;
    }

    // The player, each command checked on the player's own properties.
    const int volume = player.volume();
    struct PlayerStep {
        const char *command;
        std::function<bool()> done;
    };
    const PlayerStep commands[] = {
        {"siguiente", [&] { return player.url().endsWith(QStringLiteral("/Bésame.mp4")) && player.hasSong(); }},
        {"pausa", [&] { return player.paused(); }},
        {"pausa", [&] { return !player.paused(); }},
        {"volumen_menos", [&] { return player.volume() == volume - 5; }},
        {"volumen_mas", [&] { return player.volume() == volume; }},
        {"silencio", [&] { return player.muted(); }},
        {"silencio", [&] { return !player.muted(); }},
        {"tono_mas", [&] { return player.keyShift() == 1; }},
        {"tono_mas", [&] { return player.keyShift() == 2; }},
        {"tono_menos", [&] { return player.keyShift() == 1; }},
    };
    for (const PlayerStep &c : commands) {
        ASSERT_FALSE(step(paso("mando", {{"accion", c.command}})).isEmpty()) << c.command;
        EXPECT_SOON_WITHIN(c.done(), 30000) << c.command;
    }
    // Luis's song went to the player as "s" sends it: his request has left the queue.
    EXPECT_SOON_WITHIN(queue() == QStringList{"Ana"}, 30000);
    const QJsonObject singing = step(paso("leer"));
    EXPECT_SOON_WITHIN(step(paso("leer")).value("ahora").toString()
                           == QString::fromUtf8("Cantando ahora: Luis — Bésame"),
                       30000)
        << QJsonDocument(singing).toJson().toStdString();

    // Bésame again within the hour: asked about, then taken when the host insists.
    const QJsonObject asked = step(add("Beto", "besame", "Bésame"));
    EXPECT_EQ(asked.value("pregunta").toString(),
              QString::fromUtf8("Esa canción se cantó hace menos de una hora. ¿Agregarla de todos modos?"));
    EXPECT_EQ(queue(), QStringList{"Ana"});
    step(paso("forzar"));
    EXPECT_EQ(queue(), (QStringList{"Ana", "Beto"}));

    // The host's key is nowhere but on the console: not on the cover's way
    // in, the room's widgets, nor in anything the program said.
    console.close();
    QTest::keyClick(window.windowHandle(), 'q');
    for (const QString &text : roomTexts())
        EXPECT_FALSE(text.contains(hostKey)) << text.toStdString();
    const QStringList onScreen = readQrCodes(window.grab().toImage());
    EXPECT_FALSE(onScreen.join(' ').contains(hostKey)) << onScreen.join(' ').toStdString();
    {
        const QMutexLocker lock(&logLock);
        for (const QString &message : std::as_const(logged))
            EXPECT_FALSE(message.contains(hostKey)) << message.toStdString();
    }
    EXPECT_TRUE(form->dialogs->errors().isEmpty()) << form->dialogs->errors().join('\n').toStdString();
}

// Each start of the switch gives the host's page a new key; the old one,
// the room's key and no key get the same 404 as any stranger's path.
TEST_F(HostRemote, AKeyOfItsOwnNewAtEachStart)
{
    ASSERT_NO_FATAL_FAILURE(startWindow({QStringLiteral("Zamba.mp4")}, 20));
    PhonesPart &phones = *form->form->phones;
    const QString first = phones.remoteUrl();
    const QString room = phones.pedidosUrl();
    ASSERT_EQ(http("GET", first + "api/estado").status, 200);
    const QString roomKey = room.section('/', -2, -2);
    const QString base = first.section('/', 0, 2);   // http://127.0.0.1:PORT
    for (const QString &call : {QStringLiteral("api/estado"), QStringLiteral("api/control"), QStringLiteral("")}) {
        EXPECT_EQ(http("GET", base + "/h/" + roomKey + "/" + call).status, 404) << call.toStdString();
        EXPECT_EQ(http("POST", base + "/h/" + roomKey + "/" + call, "{\"accion\":\"pausa\"}").status, 404);
        EXPECT_EQ(http("POST", base + "/h//" + call, "{\"accion\":\"pausa\"}").status, 404);
    }

    // "Nueva clave" shuts the room out, not the host.
    phones.ButtonNuevaClave->click();
    EXPECT_NE(phones.pedidosUrl(), room);
    EXPECT_EQ(phones.remoteUrl(), first);
    EXPECT_EQ(http("GET", first + "api/estado").status, 200);

    // Off, then on: a new key, and the old one is a stranger's.
    phones.CheckBoxPedidos->click();
    EXPECT_TRUE(phones.remoteUrl().isEmpty());
    EXPECT_FALSE(phones.PanelCola->LabelRemoto->isVisible());
    phones.CheckBoxPedidos->click();
    ASSERT_TRUE(phones.CheckBoxPedidos->isChecked());
    const QString second = phones.remoteUrl();
    EXPECT_NE(second, first);
    EXPECT_EQ(second.section('/', 0, 2), base);
    const Reply old = http("GET", first + "api/estado");
    EXPECT_EQ(old.status, 404);
    EXPECT_EQ(old.body, "No encontrado");
    EXPECT_EQ(http("GET", second + "api/estado").status, 200);
}

} // namespace
