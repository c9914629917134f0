// The phone page as singers meet it: two phones in Debian's chromium
// headless (driven by phonepage.py) ask for songs from the real window with
// the real player, and the host sings the first request with "s" while the
// phones watch.

#include "browserwindow.h"
#include "requests/phonespart.h"
#include "requests/queuepanel.h"
#include "fixtures.h"
#include "phoneclient.h"

#include <QCheckBox>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

using namespace lirana::test;

namespace {

// Every song lasts this long: the phones' waits are counted in its minutes
// (phonepage.py knows it).
constexpr int kSongSeconds = 160;

class PhonePage : public BrowserWindow {
public:
    void startWindow()
    {
        BrowserWindow::startWindow({QStringLiteral("Canción Única.mp4"), QStringLiteral("Bésame.mp4"),
                                    QStringLiteral("Zamba.mp4"), QStringLiteral("Cumbia.mp4")},
                                   kSongSeconds);
    }
};

TEST_F(PhonePage, TwoSingersAskInTurnsWithdrawAndWatchTheFirstSung)
{
    ASSERT_NO_FATAL_FAILURE(startWindow());
    TForm1 &window = *form->form;
    const QString url = window.phones->pedidosUrl();
    ASSERT_TRUE(url.startsWith(QStringLiteral("http://127.0.0.1:"))) << url.toStdString();

    ASSERT_TRUE(startDriver("phonepage.py", {url, work.path()})) << driver.errorString().toStdString();

    // On the phones: Ana asks twice, <b>Beto</b> once and goes between, Ana
    // withdraws her second (phonepage.py checks each step on both pages).
    const auto asked = summary();
    ASSERT_TRUE(asked) << "no summary from the driver";
    ASSERT_EQ(asked->value("fase").toInt(), 1) << QJsonDocument(*asked).toJson().toStdString();

    EXPECT_EQ(lines(*window.phones->ListBoxCola),
              QStringList({QStringLiteral("Ana — Canción Única"), QStringLiteral("<b>Beto</b> — Bésame")}));

    // The host sings the first request on the real player.
    QTest::keyClick(window.windowHandle(), 's');
    EXPECT_TRUE(window.WindowsMediaPlayer1->url().endsWith(QStringLiteral("/Canción Única.mp4")))
        << window.WindowsMediaPlayer1->url().toStdString();
    EXPECT_TRUE(window.phones->PanelCanta->isVisible());
    EXPECT_EQ(window.phones->PanelCanta->caption(), QStringLiteral("Canta: Ana — Canción Única"));
    ASSERT_SOON_WITHIN(window.WindowsMediaPlayer1->hasSong(), 30000);
    // Her request leaves the queue once the player says her song plays.
    ASSERT_SOON_WITHIN(lines(*window.phones->ListBoxCola) == QStringList({QStringLiteral("<b>Beto</b> — Bésame")}),
                       30000);
    EXPECT_TRUE(form->advancesSoon()) << "the song plays";

    // The phones follow by polling alone: Ana sees herself singing, Beto is next.
    driver.write("sigue\n");
    const auto sung = summary();
    ASSERT_TRUE(sung) << "no second summary from the driver";
    EXPECT_EQ(sung->value("fase").toInt(), 2) << QJsonDocument(*sung).toJson().toStdString();
    EXPECT_TRUE(sung->value("ok").toBool()) << QJsonDocument(*sung).toJson().toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return driver.state() == QProcess::NotRunning; }, 60000));
    EXPECT_EQ(driver.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(driver.exitCode(), 0);
    EXPECT_TRUE(form->dialogs->errors().isEmpty()) << form->dialogs->errors().join('\n').toStdString();
}

// The host runs the rotation at the console while a singer watches on her
// phone: a walk-up singer, a hold seen on the phone, repeats refused on
// the phone and overridden by the host.
TEST_F(PhonePage, TheHostsRotationIsSeenAndGuardedOnThePhone)
{
    ASSERT_NO_FATAL_FAILURE(startWindow());
    TForm1 &window = *form->form;
    lirana::requests::QueuePanel &console = *window.phones->PanelCola;
    ASSERT_TRUE(startDriver("rotation.py", {window.phones->pedidosUrl(), work.path()}))
        << driver.errorString().toStdString();
    const auto phase = [&](int n) {
        const auto said = summary();
        return said && said->value("fase").toInt() == n && !said->contains("fallo");
    };
    const auto add = [&](const char *singer, const char *song) {
        console.EditNombre->setText(QString::fromUtf8(singer));
        console.EditCancion->setText(QString::fromUtf8(song));
        console.ButtonAgregar->click();
    };
    ASSERT_TRUE(phase(1)) << "Ana asked from her phone";

    // Luis has no phone; Ana steps out.
    QTest::keyClick(window.windowHandle(), 'c');
    ASSERT_TRUE(console.isVisible());
    add("Luis", "besame");
    ASSERT_EQ(consoleRows(*console.ListBoxTurnos), QStringList({"Ana — Zamba", "Luis — Bésame"}));
    console.ListBoxTurnos->setCurrentRow(0);
    console.ButtonEspera->click();
    driver.write("sigue\n");
    ASSERT_TRUE(phase(2)) << "her phone shows her on hold, and Bésame refused as waiting";

    // The host sings the next: Luis, Ana passed over; then she is back.
    QTest::keyClick(window.windowHandle(), 's');
    EXPECT_TRUE(window.WindowsMediaPlayer1->url().endsWith(QStringLiteral("/Bésame.mp4")));
    ASSERT_SOON_WITHIN(consoleRows(*console.ListBoxTurnos) == QStringList({"Ana — Zamba   En espera"}), 30000);
    console.ListBoxTurnos->setCurrentRow(0);
    console.ButtonVolver->click();
    driver.write("sigue\n");
    ASSERT_TRUE(phase(3)) << "she is next, and Bésame is refused as sung";

    // The host's own request of it goes in after his yes.
    form->dialogs->answers.enqueue(true);
    add("Eva", "besame");
    ASSERT_FALSE(form->dialogs->shown.isEmpty());
    EXPECT_EQ(form->dialogs->shown.last().text,
              QStringLiteral("Esa canción se cantó hace menos de una hora. ¿Agregarla de todos modos?"));
    EXPECT_EQ(consoleRows(*console.ListBoxTurnos), QStringList({"Ana — Zamba", "Eva — Bésame"}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return driver.state() == QProcess::NotRunning; }, 60000));
    EXPECT_EQ(driver.exitCode(), 0);
    EXPECT_TRUE(form->dialogs->errors().isEmpty()) << form->dialogs->errors().join('\n').toStdString();
}

} // namespace
