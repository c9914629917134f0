// "Siguiente: Luis — Tema" on the singers' screen with the real player: in
// a song's last seconds (reached by seeking), for a while after "Canta:",
// never between, read off the television, and never left on the console.

#include "../playback/realform.h"
#include "playback/mpvcore.h"
#include "requests/nextsingerline.h"
#include "requests/phonespart.h"
#include "requests/songqueue.h"
#include "screens/singerswindow.h"
#include "screens/stagepart.h"
#include "widgets/controls.h"

#include "core/settingfile.h"
#include "fixtures.h"
#include "twoscreens.h"

#include <QCheckBox>
#include <QComboBox>
#include <QTcpServer>

#include <gtest/gtest.h>

using namespace lirana::test;

namespace {

constexpr int kSongSeconds = 120;

// The banner's navy, far from the song's blue and from black.
bool isBanner(const QColor &c)
{
    return c.red() < 12 && c.green() >= 6 && c.green() <= 24 && c.blue() >= 18 && c.blue() <= 40;
}

void seek(RealForm &f, double seconds)
{
    f.mpv->core().command({"seek", QByteArray::number(seconds).constData(), "absolute"});
}

TEST(NextSingerOnTheRoom, SeenOnTheSingersScreenInASongsLastSecondsNeverLeftOnTheConsole)
{
    REQUIRE_TWO_SCREENS();
    TelevisionBack back;
    RealForm f({QStringLiteral("Otro.mp4"), QStringLiteral("Tema.mp4")}, kSongSeconds, makeLongMp4);
    TForm1 &window = *f.form;
    lirana::PhonesPart &phones = *window.phones;
    lirana::requests::NextSingerLine &line = *phones.siguiente;

    // The phones on, at a free port of loopback; the line's switch is on
    // without ever having been set.
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    QFile ini(f.folder.file(QStringLiteral("Config/Pedidos.ini")));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write(QStringLiteral("[pedidos]\npuerto=%1\ndireccion=127.0.0.1\n").arg(probe.serverPort()).toUtf8());
    ini.close();
    probe.close();
    EXPECT_TRUE(line.CheckBoxSiguiente->isHidden()) << "shown only with the phones";
    phones.CheckBoxPedidos->click();
    ASSERT_TRUE(phones.CheckBoxPedidos->isChecked()) << f.dialogs->messages().join('\n').toStdString();
    EXPECT_FALSE(line.CheckBoxSiguiente->isHidden());
    EXPECT_TRUE(line.CheckBoxSiguiente->isChecked());
    EXPECT_EQ(line.CheckBoxSiguiente->text(), QStringLiteral("Mostrar siguiente"));

    const QString media = f.folder.media();
    ASSERT_TRUE(std::holds_alternative<lirana::requests::Added>(phones.queue().add("Ana", media, "Otro.mp4")));
    ASSERT_TRUE(std::holds_alternative<lirana::requests::Added>(phones.queue().add("Luis", media, "Tema.mp4")));

    // The singers' window on the television.
    const int tv = window.stage->ComboBoxPantalla->findText(QStringLiteral("DUMMY1 — 1920 × 1080"));
    ASSERT_GE(tv, 0);
    window.stage->ComboBoxPantalla->setCurrentIndex(tv);
    emit window.stage->ComboBoxPantalla->activated(tv);
    ASSERT_NE(window.stage->FormCantantes, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.stage->FormCantantes, kWindowWaitMs));

    // Ana sings; once "Canta:" has gone, the room learns who follows her.
    ASSERT_TRUE(phones.playNext().has_value());
    ASSERT_SOON_WITHIN(f.mpv->position() > 0.2, 30000);
    ASSERT_SOON_WITHIN(line.PanelSiguiente->isVisible(), 20000);
    EXPECT_FALSE(phones.PanelCanta->isVisible());
    EXPECT_GE(f.mpv->position(), 4.5);
    EXPECT_EQ(line.PanelSiguiente->caption(), QStringLiteral("Siguiente: Luis — Tema"));
    EXPECT_EQ(line.PanelSiguiente->window(), window.stage->FormCantantes);

    // In the middle of the song, nothing.
    seek(f, 40);
    ASSERT_SOON_WITHIN(f.mpv->position() > 40 && !line.PanelSiguiente->isVisible(), 20000);

    // Its last 45 seconds: on the television, at its bottom, as large as the room's banners there.
    seek(f, kSongSeconds - 30);
    ASSERT_SOON_WITHIN(f.mpv->position() > kSongSeconds - 31 && line.PanelSiguiente->isVisible(), 20000);
    EXPECT_EQ(line.PanelSiguiente->caption(), QStringLiteral("Siguiente: Luis — Tema"));
    EXPECT_EQ(line.PanelSiguiente->window(), window.stage->FormCantantes) << "not on the console";
    const int height = qRound(44 * 1.8);
    EXPECT_EQ(line.PanelSiguiente->geometry(), QRect(0, 1080 - height, 1920, height));
    const QRect bottom(0, 1080 - height + 4, 1920, height - 8);
    EXPECT_SOON(shareOf(screenPicture(kTelevision), bottom, isBanner) > 0.5) << "seen on the television";
    // The console's picture of the room has the video, not the line.
    const QRect console(window.mapToGlobal(QPoint(0, window.height() - 40)), QSize(window.width(), 36));
    EXPECT_LT(shareOf(screenPicture(kLaptop), console, isBanner), 0.1);

    // The host turns it off: gone at once, and so it stays.
    line.CheckBoxSiguiente->click();
    EXPECT_FALSE(line.PanelSiguiente->isVisible());
    EXPECT_FALSE(lirana::readSwitchSetting(f.folder.file(QStringLiteral("Config/Siguiente.txt"))));
    EXPECT_TRUE(QFile::exists(f.folder.file(QStringLiteral("Config/Siguiente.txt"))));
    QTest::qWait(600);
    EXPECT_FALSE(line.PanelSiguiente->isVisible());
    line.CheckBoxSiguiente->click();
    EXPECT_TRUE(line.PanelSiguiente->isVisible());

    // The phones off: no line, no switch.
    phones.CheckBoxPedidos->click();
    EXPECT_FALSE(line.PanelSiguiente->isVisible());
    EXPECT_TRUE(line.CheckBoxSiguiente->isHidden());
    EXPECT_TRUE(f.dialogs->errors().isEmpty()) << f.dialogs->errors().join('\n').toStdString();
}

} // namespace
