// A singer's key, heard: a request's key set on the host's console starts
// its song in that key, and the key the host moves while a queued singer
// sings starts their next request of that song there. Measured on the
// sound the real player writes.

#include "fixtures.h"
#include "pcmaudio.h"
#include "playerwindow.h"
#include "realform.h"
#include "requests/phonespart.h"
#include "requests/queuepanel.h"
#include "requests/requestsconstants.h"
#include "requests/songqueue.h"

#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTcpServer>
#include <QTest>

#include <gtest/gtest.h>
#include <mpv/client.h>

#include <cmath>

using namespace lirana;
using namespace lirana::test;

namespace {

double semitonesUp(int n) { return 440.0 * std::pow(2.0, n / 12.0); }

TEST(RequestKeys, StartTheSongInTheKeyKeptForTheSinger)
{
    if (!haveRealDisplay())
        GTEST_FAIL() << "needs an X display; run through scripts/test";
    RealForm f({QStringLiteral("Tema.mp4")}, 3);   // a 440 Hz tone
    {
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
        QFile ini(f.folder.file(QStringLiteral("Config/Pedidos.ini")));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write(QStringLiteral("[pedidos]\npuerto=%1\ndireccion=127.0.0.1\n").arg(probe.serverPort()).toUtf8());
    }
    f.form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(f.form.get(), kWindowWaitMs));
    const QString first = f.folder.file(QStringLiteral("primera.wav"));
    const QString second = f.folder.file(QStringLiteral("segunda.wav"));
    soundToWav(f.mpv, first);
    PhonesPart &phones = *f.form->phones;
    phones.CheckBoxPedidos->click();
    ASSERT_TRUE(phones.CheckBoxPedidos->isChecked());
    QWindow *w = f.form->windowHandle();
    requests::QueuePanel &console = *phones.PanelCola;
    const auto ask = [&] {
        console.EditNombre->setText(QStringLiteral("Ana"));
        console.EditCancion->setText(QStringLiteral("tema"));
        console.ButtonAgregar->click();
    };

    // Two up, set on the console before she sings.
    QTest::keyClick(w, 'c');
    ask();
    ASSERT_EQ(console.ListBoxTurnos->count(), 1);
    console.ListBoxTurnos->setCurrentRow(0);
    console.SpinTono->setValue(2);
    QTest::keyClick(w, 's');
    ASSERT_SOON_WITHIN(f.mpv->position() > 0.5, 30000);
    EXPECT_EQ(f.mpv->keyShift(), 2);
    // The host takes her one more up while she sings.
    QTest::keyClick(w, '+');
    EXPECT_EQ(f.mpv->keyShift(), 3);
    ASSERT_SOON_WITHIN(!f.mpv->hasSong(), 30000);

    // Her next request of the song, tonight: the host says yes to the
    // repeat, and it starts three up.
    ASSERT_EQ(mpv_set_property_string(f.mpv->core().handle(), "ao-pcm-file", second.toUtf8().constData()), 0);
    f.dialogs->answers.enqueue(true);
    ask();
    ASSERT_EQ(console.ListBoxTurnos->count(), 1);
    EXPECT_EQ(console.ListBoxTurnos->item(0)->text(), QStringLiteral("Ana — Tema   Tono +3"));
    QTest::qWait(requests::kRepeatGuardMs);   // else a double press of "s"
    QTest::keyClick(w, 's');
    ASSERT_SOON_WITHIN(f.mpv->position() > 0.5, 30000);
    ASSERT_SOON_WITHIN(!f.mpv->hasSong(), 30000);
    EXPECT_TRUE(f.dialogs->errors().isEmpty()) << f.dialogs->errors().join('\n').toStdString();
    f.form.reset();   // every sound file complete on disk

    const Pcm sung = readWav(first);
    ASSERT_GT(sung.seconds(), 2.0);
    EXPECT_NEAR(sung.part(0.02, 0.12).frequency(), semitonesUp(2), 5.0) << "the key set on the console";
    const Pcm again = readWav(second);
    ASSERT_GT(again.seconds(), 2.0);
    EXPECT_NEAR(again.part(0.05, 0.95).frequency(), semitonesUp(3), 5.0) << "the key kept for her song";
}

} // namespace
