// Songs asked for from phones, on the window: the switch and its files, the
// server on loopback, the queue list and its buttons, "s" singing the next
// request, the "Canta:" banner and the way-in screen. A fake player records
// what is played; the songs are real files, the requests real HTTP.

#include "core/errorreport.h"
#include "requests/phonespart.h"
#include "widgets/panelpages.h"
#include "widgets/focussink.h"
#include "widgets/speedbutton.h"
#include "playback/filelistbox.h"
#include "requests/phonesscreen.h"
#include "requests/songqueue.h"
#include "requests/queuepanel.h"
#include "requests/requestsconstants.h"
#include "playback/soundpart.h"
#include "core/settingfile.h"

#include "../playback/folderfixture.h"
#include "fixtures.h"
#include "phoneclient.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QListWidget>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTcpServer>
#include <QTest>

#include <gtest/gtest.h>

using namespace lirana;
using namespace lirana::test;

namespace {

// Plays a night from both sides at once: the test clicks and types as the host on a real form,
// while ask() posts requests over loopback as the phones would. Each test starts from the four
// songs and the server settings that SetUp lays down, turns the switch on when it needs phones,
// and then compares the queue list, the fake player's record, the HTTP replies and the files under
// Config. fx.restart() starts the form again over the same folder, so what is there afterwards is
// what had been saved. The order of calls matters: ask() and api() need the switch on, because the
// address they use is empty without it.
class RequestsWindow : public ::testing::Test {
public:
    // The songs and the server settings are on disk before restart(), so that the form starts with
    // both. The last wait is needed because the tests send keys to the window, and those count on
    // its being active.
    void SetUp() override
    {
        populate(fx.folder.media(), {"Canción de Ana.mp4", "Balada.mp4", "Cumbia.mp4", "Zamba.mp4"});
        // The port is chosen anew for each test and kept, because some tests compare addresses
        // with it and one occupies it before the server can.
        port = freePort();
        ASSERT_TRUE(writeServerSettings(fx.folder.path(), port));
        fx.restart();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&form(), kWindowWaitMs));
    }

    TForm1 &form() { return *fx.form; }
    QString media(const QString &name) const { return fx.folder.media() + "/" + name; }
    // The address is asked for at each call and not stored, so calls keep working after a restart
    // or a new key. It ends in a slash, which is why the parts are simply joined.
    QString api(const QString &call) { return form().phones->pedidosUrl() + "api/" + call; }
    void press(SpeedButton *b) { guarded([b] { b->click(); }); }
    // click() toggles, so this is only for a switch that is off. A failed ASSERT leaves this
    // helper and not the test that called it; the dialogs' messages are printed to tell why the
    // switch went back.
    void switchOn()
    {
        form().phones->CheckBoxPedidos->click();
        ASSERT_TRUE(form().phones->CheckBoxPedidos->isChecked()) << fx.dialogs->messages().join("\n").toStdString();
    }
    // Takes the first match, so a query has to single out one song: "cancion de ana" does. When
    // nothing matches, the id is an empty string and ask() posts it as it is.
    QString songId(const QString &query)
    {
        const QJsonArray found = http("GET", api("buscar?q=" + QUrl::toPercentEncoding(query))).json().toArray();
        return found.isEmpty() ? QString() : found.first().toObject().value("id").toString();
    }
    // Two round trips, as a phone makes them: a search for the song's id, then the request itself.
    // The singer goes inside JSON, so a name such as "<b>Eve</b>" reaches the server unchanged.
    // The reply's status is 201 when the song is taken and 409 when it is refused as a repeat.
    Reply ask(const QString &singer, const QString &query)
    {
        const QJsonObject body{{"cancion", songId(query)}, {"cantante", singer}};
        return http("POST", api("pedidos"), QJsonDocument(body).toJson(QJsonDocument::Compact));
    }
    // Read from the file and not from the check box, so it tells what the next start will find.
    bool switchSaved() { return readSwitchSetting(fx.folder.file("Config/Pedidos.txt")); }

    FormFixture fx{true, false};
    quint16 port = 0;
};

TEST_F(RequestsWindow, OffByDefaultListensOnNothingAndNextGoesThroughTheFolder)
{
    EXPECT_FALSE(form().phones->CheckBoxPedidos->isChecked());
    EXPECT_EQ(form().phones->CheckBoxPedidos->text(), "Pedidos por celular");
    EXPECT_TRUE(form().phones->pedidosUrl().isEmpty());
    // A real connection is tried, because an empty address alone would not prove that the port is
    // closed.
    QTcpSocket probe;
    probe.connectToHost(QHostAddress::LocalHost, port);
    EXPECT_FALSE(probe.waitForConnected(2000));
    placeIn(form().phones->ListBoxCola, form().Panel5);
    EXPECT_FALSE(form().phones->ListBoxCola->isVisibleTo(form().Panel5));

    QTest::keyClick(form().windowHandle(), 'q');
    EXPECT_FALSE(form().phones->PanelPedidos->isVisible());
    QTest::keyClick(form().windowHandle(), 's');
    // Balada is the first of the four songs by name, so Next from a fresh start lands on it.
    EXPECT_EQ(fx.player->played.constLast(), media("Balada.mp4"));
}

TEST_F(RequestsWindow, SwitchServesTheKeyedPageAndComesBackAtTheNextStart)
{
    // Taken before the switch is touched, to show below that the panel does not grow to make room
    // for the queue.
    const QRect panel = form().Panel5->geometry();
    switchOn();
    EXPECT_EQ(form().Panel5->geometry(), panel) << "the queue shows on its page; the panel keeps its size";
    EXPECT_TRUE(switchSaved());
    const QString url = form().phones->pedidosUrl();
    ASSERT_TRUE(url.startsWith(QStringLiteral("http://127.0.0.1:%1/k/").arg(port))) << url.toStdString();
    EXPECT_GE(url.section('/', 4, 4).size(), 16) << "at least 96 bits of key";
    EXPECT_TRUE(form().Panel5->rect().contains(placeIn(form().phones->ListBoxCola, form().Panel5)));
    EXPECT_TRUE(form().Panel5->rect().contains(placeIn(form().phones->ButtonPrimero, form().Panel5)));
    EXPECT_TRUE(form().phones->ListBoxCola->isVisibleTo(form().Panel5));
    EXPECT_LE(form().Panel5->geometry().bottom(), form().height() - 1) << "the taller panel stays in the window";
    // Every control of every page, the queue's row among them, is whole on its page.
    form().SpeedButton25Click();
    // The pages are found by type, so a page added later is checked without a change here.
    auto *pages = form().Panel5->findChild<PanelPages *>();
    ASSERT_TRUE(pages);
    for (int i = 0; i < pages->count(); ++i) {
        QWidget *page = pages->widget(i);
        // A page that is not current may not have been laid out yet. It is brought forward and the
        // events are run before anything on it is measured.
        pages->setCurrentIndex(i);
        QCoreApplication::processEvents();
        for (const QWidget *w : page->findChildren<QWidget *>()) {
            // Visibility is asked relative to the page, so controls hidden on purpose are passed
            // over and the rest count even if something outside the page is hidden.
            if (w->isVisibleTo(page)) {
                // Controls may sit inside other containers, and geometry() would be relative to
                // those. mapTo() gives the corner in the page's own coordinates.
                EXPECT_TRUE(page->rect().contains(QRect(w->mapTo(page, QPoint()), w->size())))
                    << pages->tabText(i).toStdString() << ": " << w->metaObject()->className() << " "
                    << w->accessibleName().toStdString() << " cut";
            }
        }
    }
    EXPECT_EQ(http("GET", url).status, 200);
    // The same server without the key in the path answers, but with 404.
    EXPECT_EQ(http("GET", QStringLiteral("http://127.0.0.1:%1/").arg(port)).status, 404);

    fx.restart();
    ASSERT_TRUE(form().phones->CheckBoxPedidos->isChecked());
    EXPECT_TRUE(form().Panel5->rect().contains(placeIn(form().phones->ListBoxCola, form().Panel5)));
    EXPECT_TRUE(form().phones->ListBoxCola->isVisibleTo(form().Panel5)) << "switched on at start";
    const QString again = form().phones->pedidosUrl();
    EXPECT_NE(again, url) << "a new key at every start";
    // The port is the same and the server is up again, so the old address gets a 404 from it, not
    // silence.
    EXPECT_EQ(http("GET", url).status, 404);
    EXPECT_EQ(http("GET", again).status, 200);

    form().phones->CheckBoxPedidos->click();
    EXPECT_FALSE(switchSaved());
    // Status 0 stands for no HTTP reply at all, unlike the 404 of a wrong key.
    EXPECT_EQ(http("GET", again).status, 0) << "nothing listens once the switch is off";
}

TEST_F(RequestsWindow, PortInUseSaysSoOnceAndTheSwitchGoesBackOff)
{
    // Holds the port until the test ends, so the server cannot listen on it when the switch is
    // clicked.
    QTcpServer squatter;
    ASSERT_TRUE(squatter.listen(QHostAddress::LocalHost, port));
    // Clicked directly, since switchOn() asserts that the box stays checked and here it must not.
    form().phones->CheckBoxPedidos->click();
    EXPECT_FALSE(form().phones->CheckBoxPedidos->isChecked());
    EXPECT_FALSE(switchSaved());
    ASSERT_EQ(fx.dialogs->messages().size(), 1);
    EXPECT_TRUE(fx.dialogs->messages().first().contains(QString::number(port)));
    EXPECT_TRUE(form().phones->pedidosUrl().isEmpty());
}

TEST_F(RequestsWindow, NewKeyShutsOutEveryPhone)
{
    switchOn();
    const QString old = form().phones->pedidosUrl();
    form().phones->ButtonNuevaClave->click();
    EXPECT_NE(form().phones->pedidosUrl(), old);
    // The 404 shows that the server is still listening and turns away only the old key.
    EXPECT_EQ(http("GET", old + "api/cola").status, 404);
    EXPECT_EQ(http("GET", form().phones->pedidosUrl() + "api/cola").status, 200);
}

TEST_F(RequestsWindow, QueueFromPhonesIsSungInFairTurnsAndTheHostKeepsOrder)
{
    switchOn();
    ASSERT_EQ(ask("Ana", "cancion de ana").status, 201) << "no accents typed, the accented title found";
    ASSERT_EQ(ask("Ana", "cumbia").status, 201);
    ASSERT_EQ(ask("Bob", "zamba").status, 201);
    ASSERT_EQ(ask("<b>Eve</b>", "balada").status, 201);
    // The first songs of Ana, Bob and Eve are round 1 and keep their order of arrival. Ana's
    // Cumbia is her second, so it goes last although it was asked for second.
    EXPECT_EQ(lines(*form().phones->ListBoxCola),
              QStringList({"Ana — Canción de Ana", "Bob — Zamba", "<b>Eve</b> — Balada", "Ana — Cumbia"}));

    // "s" sings the first request, and the banner names its singer.
    QTest::keyClick(form().windowHandle(), 's');
    EXPECT_EQ(fx.player->played.constLast(), media("Canción de Ana.mp4"));
    EXPECT_TRUE(form().phones->PanelCanta->isVisible());
    EXPECT_EQ(form().phones->PanelCanta->caption(), "Canta: Ana — Canción de Ana");
    // The folder's list follows the queue: the song sung is also the one selected there, which is
    // where Previous and a later Next go on from.
    EXPECT_EQ(form().FileListBox1->Items(form().FileListBox1->ItemIndex()), "Canción de Ana.mp4");
    const QJsonObject state = http("GET", api("estado")).json().toObject();
    EXPECT_EQ(state.value("cantando").toObject().value("cantante").toString(), "Ana");
    // The request being sung has left the queue, so three of the four remain.
    EXPECT_EQ(state.value("cola").toArray().size(), 3);
    // The banner goes away by itself after a while, so the test waits for it and presses nothing.
    ASSERT_SOON(!form().phones->PanelCanta->isVisible());
    ASSERT_SOON(!form().Panel2->isVisible());  // the cover, and the way in over it, go
    EXPECT_FALSE(form().phones->PanelPedidos->isVisible());

    // The host moves the last to the top and removes Bob's.
    form().phones->ListBoxCola->setCurrentRow(2);
    // Once Ana's first song is sung the rows are Bob, Eve and Ana, so row 2 is Ana's Cumbia.
    form().phones->ButtonPrimero->click();
    EXPECT_EQ(lines(*form().phones->ListBoxCola),
              QStringList({"Ana — Cumbia", "Bob — Zamba", "<b>Eve</b> — Balada"}));
    form().phones->ListBoxCola->setCurrentRow(1);
    // Row 1 is Bob's Zamba. Removing it leaves the order of the others alone.
    form().phones->ButtonQuitar->click();
    EXPECT_EQ(lines(*form().phones->ListBoxCola), QStringList({"Ana — Cumbia", "<b>Eve</b> — Balada"}));

    // The song ends: the way-in screen shows instead of black until the next song.
    fx.player->finish();
    EXPECT_TRUE(form().phones->PanelPedidos->isVisible());
    QTest::keyClick(form().Button1, Qt::Key_Return);  // Enter on the focus sink is "s"
    EXPECT_EQ(fx.player->played.constLast(), media("Cumbia.mp4"));
    EXPECT_FALSE(form().phones->PanelPedidos->isVisible());

    // "q" shows and hides it over the video.
    QTest::keyClick(form().windowHandle(), 'q');
    EXPECT_TRUE(form().phones->PanelPedidos->isVisible());
    QTest::keyClick(form().windowHandle(), 'q');
    EXPECT_FALSE(form().phones->PanelPedidos->isVisible());

    // Previous still goes through the folder; with the switch off, so does Next.
    form().phones->CheckBoxPedidos->click();
    QTest::keyClick(form().windowHandle(), 's');
    // Zamba follows Cumbia by name in the folder. Eve's Balada is still waiting, so hearing that
    // instead would mean that the queue still decided what Next plays.
    EXPECT_EQ(fx.player->played.constLast(), media("Zamba.mp4"));
}

TEST_F(RequestsWindow, TheWayInAskedForGoesWhenTheNextSongStarts)
{
    switchOn();
    ASSERT_EQ(ask("Ana", "cumbia").status, 201);
    // The timer's handler is called directly, which saves waiting for it.
    form().Timer3Timer();  // the cover, and the way in over it, go
    ASSERT_FALSE(form().phones->PanelPedidos->isVisible());
    QTest::keyClick(form().windowHandle(), 'q');
    ASSERT_TRUE(form().phones->PanelPedidos->isVisible());

    QTest::keyClick(form().windowHandle(), 's');
    EXPECT_EQ(fx.player->played.constLast(), media("Cumbia.mp4"));
    EXPECT_FALSE(form().phones->PanelPedidos->isVisible()) << "the singer's song is seen";
    QTest::keyClick(form().windowHandle(), 'q');
    // Starting the song has to reset the state that "q" toggles as well as hide the screen. If it
    // only hid it, this press would turn off a screen already hidden and a second one would be
    // needed.
    EXPECT_TRUE(form().phones->PanelPedidos->isVisible()) << "one press shows it again";
}

TEST_F(RequestsWindow, ACommandCharacterWorksAfterAClickInTheQueue)
{
    switchOn();
    ASSERT_EQ(ask("Ana", "cumbia").status, 201);
    ASSERT_EQ(ask("Bob", "zamba").status, 201);
    form().SpeedButton25Click();
    QListWidget *queue = form().phones->ListBoxCola;
    // The row needs a place on a visible page before a click can be aimed at its centre.
    lirana::showPageOf(queue);
    // A real click, and not setCurrentRow(), because the click also gives the list the keyboard
    // focus. A Qt list with focus uses typed letters to search its rows, which could swallow the
    // "s" sent below.
    QTest::mouseClick(queue->viewport(), Qt::LeftButton, {}, queue->visualItemRect(queue->item(1)).center());
    ASSERT_EQ(queue->currentRow(), 1);
    form().phones->ButtonPrimero->click();

    QTest::keyClick(form().windowHandle(), 's');
    // Bob's Zamba was moved over Ana's Cumbia, so this shows both that the button worked on the
    // clicked row and that "s" got through.
    EXPECT_EQ(fx.player->played.constLast(), media("Zamba.mp4"));
}

TEST_F(RequestsWindow, TheQueueDrawsAccentedCapitalsWhole)
{
    switchOn();
    // Each a song of their own: one song waits once.
    const std::pair<const char *, const char *> asked[] = {{"ÁNA", "cumbia"}, {"ÑANDÚ", "zamba"}, {"ÉLVIS", "balada"}};
    for (const auto &[singer, song] : asked)
        ASSERT_EQ(ask(QString::fromUtf8(singer), song).status, 201);
    form().SpeedButton25Click();
    QListWidget *queue = form().phones->ListBoxCola;
    lirana::showPageOf(queue);
    // The check below reads drawn pixels, so the window must really be on the screen first.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(queue->window()));
    // From here on this name hides the helper lines(), so the list's texts cannot be read with it
    // in the rest of the test.
    QList<QRect> lines;
    for (int row = 0; row < queue->count(); ++row)
        lines << queue->visualItemRect(queue->item(row));
    ASSERT_EQ(lines.size(), 3);
    // The list's base colour is handed over as the background against which the letters are told
    // apart. An empty result means that no row was reported as cut.
    EXPECT_EQ(linesNotWhole(queue->viewport(), lines, queue->palette().color(QPalette::Base)), QStringList());
}

TEST_F(RequestsWindow, ADoublePressOfSPassesOverNobody)
{
    switchOn();
    ASSERT_EQ(ask("Ana", "cumbia").status, 201);
    ASSERT_EQ(ask("Bob", "zamba").status, 201);
    QTest::keyClick(form().windowHandle(), 's');
    QTest::keyClick(form().windowHandle(), 's');
    // The whole record is compared, not just its last song, so a second song that started and was
    // replaced would show too.
    EXPECT_EQ(fx.player->played, QStringList{media("Cumbia.mp4")}) << "the second press is ignored";
    EXPECT_EQ(lines(*form().phones->ListBoxCola), QStringList({"Bob — Zamba"}));
    QFile saved(fx.folder.file("Config/Cola.txt"));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    const QByteArray text = saved.readAll();
    // The record holds the name in lower case, the number of songs sung and, after one more tab,
    // the time. One press counted gives "ana" and 1.
    EXPECT_TRUE(text.contains("cantado\tana\t1\t")) << text.toStdString();
    EXPECT_FALSE(text.contains("cantado\tbob")) << text.toStdString();
}

TEST_F(RequestsWindow, ARequestWhoseZipIsRefusedGoesUnsung)
{
    touch(media("Roto.zip"), "no soy un zip");
    // The file was added after the form had read the folder, so the list is read again; otherwise
    // the search would not find "roto".
    form().refreshPlaylist();
    switchOn();
    // The request is accepted, since nothing has opened the file yet. The refusal comes only when
    // the song is to be played.
    ASSERT_EQ(ask("Ana", "roto").status, 201);
    ASSERT_EQ(ask("Bob", "zamba").status, 201);
    QTest::keyClick(form().windowHandle(), 's');
    // The refusal may come some time after the key press, hence the wait. Ana's request is gone
    // from the queue, and Bob's is not started in its place.
    EXPECT_SOON(lines(*form().phones->ListBoxCola) == QStringList({"Bob — Zamba"}));
    EXPECT_FALSE(form().phones->PanelCanta->isVisible()) << "no one sings";
    QFile saved(fx.folder.file("Config/Cola.txt"));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_FALSE(saved.readAll().contains("cantado\tana")) << "a song that never played is not counted";
}

TEST_F(RequestsWindow, QueueIsSavedOnEveryChangeAndComesBackWithoutGoneSongs)
{
    switchOn();
    ASSERT_EQ(ask("Ana", "balada").status, 201);
    ASSERT_EQ(ask("Bob", "cumbia").status, 201);
    ASSERT_EQ(ask("Carla", "zamba").status, 201);
    // Read while the form is still running, so the file cannot owe its contents to an orderly
    // exit.
    QFile saved(fx.folder.file("Config/Cola.txt"));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_TRUE(saved.readAll().contains("Carla"));
    saved.close();

    // The song goes while its request is in the file, so it is the reading at the next start that
    // has to notice.
    ASSERT_TRUE(QFile::remove(media("Cumbia.mp4")));
    fx.restart();
    EXPECT_EQ(lines(*form().phones->ListBoxCola), QStringList({"Ana — Balada", "Carla — Zamba"}));
    EXPECT_TRUE(fx.dialogs->messages().isEmpty()) << "a gone song is dropped without a word";
}

TEST_F(RequestsWindow, ANewNightAfterTheQuestionCountsTurnsAfresh)
{
    switchOn();
    ASSERT_EQ(ask("Ana", "cumbia").status, 201);
    QTest::keyClick(form().windowHandle(), 's');
    // Ana's request has to be out of the queue and counted before she asks again, or Zamba would
    // not be a second song.
    ASSERT_SOON(form().phones->queue().isEmpty());
    ASSERT_EQ(ask("Ana", "zamba").status, 201);
    ASSERT_EQ(ask("Bob", "balada").status, 201);
    // Ana has sung once, so Zamba is round 2. Bob's Balada is round 1 and goes ahead although it
    // came later.
    ASSERT_EQ(lines(*form().phones->ListBoxCola), QStringList({"Bob — Balada", "Ana — Zamba"}));
    form().SpeedButton25Click();
    ASSERT_TRUE(form().Panel5->rect().contains(placeIn(form().phones->ButtonNuevaNoche, form().Panel5)));

    // No: the night goes on.
    form().phones->ButtonNuevaNoche->click();
    // No answer was put in the queue of answers, and the fake dialogs then reply no.
    ASSERT_EQ(fx.dialogs->shown.size(), 1);
    EXPECT_EQ(fx.dialogs->shown.first().kind, "question");
    EXPECT_EQ(lines(*form().phones->ListBoxCola), QStringList({"Bob — Balada", "Ana — Zamba"}));
    // Yes: Ana's song sung no longer counts, and the file says so.
    fx.dialogs->answers.enqueue(true);
    form().phones->ButtonNuevaNoche->click();
    // With the counts gone both songs are round 1, and arrival decides: Ana asked before Bob.
    EXPECT_EQ(lines(*form().phones->ListBoxCola), QStringList({"Ana — Zamba", "Bob — Balada"}));
    QFile saved(fx.folder.file("Config/Cola.txt"));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_FALSE(saved.readAll().contains("cantado"));
}

TEST_F(RequestsWindow, TheQueueGoesWithTheProgramFolderAndOlderFilesAreStillRead)
{
    switchOn();
    ASSERT_EQ(ask("Ana", "balada").status, 201);
    ASSERT_EQ(ask("Bob", "cumbia").status, 201);
    QFile saved(fx.folder.file("Config/Cola.txt"));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    const QByteArray text = saved.readAll();
    saved.close();
    // The folder is written relative to the program folder, which is what lets the file be used
    // from another place.
    EXPECT_TRUE(text.contains("\tLMUSIC\tBalada.mp4\n")) << text.toStdString();

    // The program folder, songs and settings, copied to another place.
    fx.form.reset();
    // The first form is closed before this one starts, because the copied settings would have both
    // listening on the same port.
    FormFixture moved{true, false};
    populate(moved.folder.media(), {"Balada.mp4", "Cumbia.mp4"});
    // QFile::copy() creates no folders, so Config must exist first.
    ASSERT_TRUE(QDir().mkpath(moved.folder.file("Config")));
    for (const char *name : {"Config/Cola.txt", "Config/Pedidos.txt", "Config/Pedidos.ini"})
        ASSERT_TRUE(QFile::copy(fx.folder.file(name), moved.folder.file(name))) << name;
    moved.restart();
    EXPECT_EQ(lines(*moved.form->phones->ListBoxCola), QStringList({"Ana — Balada", "Bob — Cumbia"}));
    moved.form.reset();

    // A file of an older version names the folder in full.
    QByteArray older = "lirana-cola 1\npedido\t1\t1\t" + QByteArray(64, 'a') + "\tCarla\t"
                       + fx.folder.media().toUtf8().toPercentEncoding() + "\tZamba.mp4\n";
    // This replaces the whole file with one request: id 1, round 1, a hash of the right length,
    // the singer, the full folder percent-encoded, and the song.
    ASSERT_TRUE(saved.open(QIODevice::WriteOnly | QIODevice::Truncate));
    saved.write(older);
    saved.close();
    fx.restart();
    // Zamba.mp4 is still in the first folder, so a request read with its full path finds its song
    // there.
    EXPECT_EQ(lines(*form().phones->ListBoxCola), QStringList({"Carla — Zamba"}));
}

TEST_F(RequestsWindow, TheWayInLeavesTheCoverSeenAndTheDownloadButtonInReach)
{
    switchOn();
    PhonesScreen *screen = form().phones->PanelPedidos;
    ASSERT_TRUE(screen->isVisible());
    // The box is in the screen's own coordinates; adding the screen's position brings it into the
    // window's, where the button is compared with it.
    const QRect box = screen->layout().box.translated(screen->pos());
    ASSERT_FALSE(box.isEmpty());
    // widgetAt() gives the widget that a click at that point would reach, so a transparent screen
    // lying over the button would still fail the test.
    const auto seenAt = [this](const QPoint &inWindow) { return QApplication::widgetAt(form().mapToGlobal(inWindow)); };
    EXPECT_EQ(seenAt(form().Button4->geometry().center() + form().Panel2->pos()), form().Button4);
    EXPECT_FALSE(box.intersects(form().Button4->geometry().translated(form().Panel2->pos())));
    // A point near the left edge at half height, away from the box, where the picture must be on
    // top.
    EXPECT_EQ(seenAt(QPoint(40, form().height() / 2)), form().Image1) << "the cover's picture";
}

TEST_F(RequestsWindow, TheWayInLeavesNothingBehindWhenItShrinks)
{
    switchOn();
    PhonesScreen *screen = form().phones->PanelPedidos;
    // Each a song of their own: one song waits once.
    const std::pair<const char *, const char *> asked[] = {
        {"Ana", "cumbia"}, {"Bob", "zamba"}, {"Carla", "balada"}, {"Dora", "cancion de ana"}};
    for (const auto &[singer, song] : asked)
        ASSERT_EQ(ask(singer, song).status, 201);
    // The pauses let the screen be laid out and drawn; the pixels are only worth reading after the
    // second one.
    QTest::qWait(300);
    const QRect big = screen->layout().box;
    // The queue is changed directly, and the way-in screen has to notice by itself and shrink.
    form().phones->queue().remove(form().phones->queue().entries().last().id);
    const QRect small = screen->layout().box;
    ASSERT_NE(big, small);
    QTest::qWait(500);
    // The whole screen is grabbed because it holds what is really shown. Rendering the widget
    // would paint it afresh and hide any remains.
    const QImage shot = form().screen()->grabWindow(0).toImage();
    const QPoint origin = screen->mapToGlobal(QPoint());
    int stale = 0;
    // Goes over the larger box and counts the points outside the smaller one that still have the
    // box's dark colour. QRect's bottom() and right() are inside the rectangle, hence the "<=".
    for (int y = big.top(); y <= big.bottom(); ++y)
        for (int x = big.left(); x <= big.right(); ++x)
            if (!small.contains(x, y) && QColor(shot.pixel(origin + QPoint(x, y))) == QColor(16, 16, 22))
                ++stale;
    EXPECT_EQ(stale, 0) << big.top() << " " << small.top();
}

// The host's console, "Cola": a walk-up singer, holds, moves, keys, the
// guards against repeats and the night's history.
TEST_F(RequestsWindow, TheConsoleRunsTheRotationAroundThePhones)
{
    QWindow *window = form().windowHandle();
    requests::QueuePanel *console = form().phones->PanelCola;
    QTest::keyClick(window, 'c');
    EXPECT_FALSE(console->isVisible()) << "nothing while the phones are off";
    switchOn();
    QTest::keyClick(window, 'c');
    ASSERT_TRUE(console->isVisible());
    EXPECT_EQ(console->window(), &form()) << "on the host's window";
    EXPECT_TRUE(form().rect().contains(console->geometry()));

    ASSERT_EQ(ask("Ana", "cancion de ana").status, 201);
    ASSERT_EQ(ask("Ana", "cumbia").status, 201);
    // A walk-up singer, the song found as "b" finds it.
    QTest::keyClicks(console->EditNombre, "Luis");
    // Typed in capitals, the query still finds "Zamba". It is the only match, so the test adds it
    // without choosing a row.
    QTest::keyClicks(console->EditCancion, "ZAMBA");
    ASSERT_EQ(console->ListBoxCanciones->count(), 1);
    console->ButtonAgregar->click();
    EXPECT_TRUE(console->EditNombre->text().isEmpty());
    EXPECT_EQ(consoleRows(*console->ListBoxTurnos),
              QStringList({"Ana — Canción de Ana", "Luis — Zamba", "Ana — Cumbia"})) << "his fair place";
    EXPECT_EQ(lines(*form().phones->ListBoxCola), consoleRows(*console->ListBoxTurnos));
    // Each row after the first tells its wait; these songs cannot be read,
    // so each counts 4 minutes.
    EXPECT_EQ(lines(*console->ListBoxTurnos).value(1), QStringLiteral("Luis — Zamba   unos 4 minutos"));

    // A phone asking for a song waiting is refused with the text it shows.
    const Reply again = ask("Bob", "zamba");
    EXPECT_EQ(again.status, 409);
    EXPECT_EQ(again.json().toObject().value("error").toString(), "Esa canción ya está en la cola.");

    // Ana steps out: passed over, shown so, her places kept.
    console->ListBoxTurnos->setCurrentRow(0);
    EXPECT_FALSE(console->ButtonVolver->isEnabled());
    // The hold is on the singer, so both of Ana's rows change although only one is selected.
    console->ButtonEspera->click();
    EXPECT_EQ(consoleRows(*console->ListBoxTurnos),
              QStringList({"Ana — Canción de Ana   En espera", "Luis — Zamba", "Ana — Cumbia   En espera"}));
    const QJsonArray queue = http("GET", api("cola")).json().toArray();
    ASSERT_EQ(queue.size(), 3);
    EXPECT_TRUE(queue[0].toObject().value("en_espera").toBool());
    EXPECT_FALSE(queue[1].toObject().value("en_espera").toBool());
    // Luis stands in the second row but has turn 1, because held requests are not counted.
    EXPECT_EQ(queue[1].toObject().value("turno").toInt(), 1);
    QTest::keyClick(window, 's');
    EXPECT_EQ(fx.player->played.constLast(), media("Zamba.mp4"));
    EXPECT_EQ(consoleRows(*console->ListBoxTurnos),
              QStringList({"Ana — Canción de Ana   En espera", "Ana — Cumbia   En espera"}));
    ASSERT_EQ(console->ListBoxHistoria->count(), 1);
    EXPECT_TRUE(console->ListBoxHistoria->item(0)->text().endsWith("   Luis — Zamba   Tono 0"))
        << console->ListBoxHistoria->item(0)->text().toStdString();
    // The key the host moves while Luis sings is his for that song tonight.
    QTest::keyClick(window, '+');
    // The row for the song being sung follows the key while it plays.
    EXPECT_TRUE(console->ListBoxHistoria->item(0)->text().endsWith("Tono +1"));
    console->ListBoxTurnos->setCurrentRow(1);
    // Either of Ana's rows will do: coming back frees all her songs.
    console->ButtonVolver->click();
    EXPECT_EQ(consoleRows(*console->ListBoxTurnos), QStringList({"Ana — Canción de Ana", "Ana — Cumbia"}));

    // Moves, and a key set for a request, which starts the song in it.
    console->ButtonSubir->click();
    // Row 1, Cumbia, is still selected and moves up. The selection goes with it to row 0, so Bajar
    // then acts on the same request and restores the order.
    EXPECT_EQ(consoleRows(*console->ListBoxTurnos), QStringList({"Ana — Cumbia", "Ana — Canción de Ana"}));
    EXPECT_EQ(console->ListBoxTurnos->currentRow(), 0);
    console->ButtonBajar->click();
    console->ListBoxTurnos->setCurrentRow(0);
    console->SpinTono->setValue(-2);
    EXPECT_EQ(consoleRows(*console->ListBoxTurnos), QStringList({"Ana — Canción de Ana   Tono -2", "Ana — Cumbia"}));
    fx.player->finish();
    // Emptied so that the filter below sees only what starting the next song calls.
    fx.player->calls.clear();
    // A second "s" this soon after a song started would be a double press.
    QTest::qWait(requests::kRepeatGuardMs);
    QTest::keyClick(form().Button1, Qt::Key_Return);
    EXPECT_EQ(fx.player->played.constLast(), media("Canción de Ana.mp4"));
    // Exactly one call, with Ana's -2: the +1 set for Luis does not carry over.
    EXPECT_EQ(fx.player->calls.filter("setKeyShift"), QStringList({"setKeyShift -2"}));
    EXPECT_EQ(fx.player->keyShift(), -2);

    // Luis's song again: refused, then the host's yes overrides it.
    console->EditNombre->setText("luís");
    QTest::keyClicks(console->EditCancion, "zamba");
    console->ButtonAgregar->click();
    ASSERT_EQ(fx.dialogs->shown.size(), 1);
    EXPECT_EQ(fx.dialogs->shown.last().text,
              "Esa canción se cantó hace menos de una hora. ¿Agregarla de todos modos?");
    EXPECT_EQ(consoleRows(*console->ListBoxTurnos), QStringList({"Ana — Cumbia"}));
    fx.dialogs->answers.enqueue(true);
    // The refusal left both fields filled in, so pressing the button again is enough.
    console->ButtonAgregar->click();
    EXPECT_EQ(consoleRows(*console->ListBoxTurnos), QStringList({"Ana — Cumbia", "Luis — Zamba   Tono +1"}))
        << "the same singer, in his key for the song";
    // A phone gets the refusal without the question, since only the host may override it.
    EXPECT_EQ(ask("Bob", "cancion de ana").json().toObject().value("error").toString(),
              "Esa canción se cantó hace menos de una hora.");

    // The history, newest first; kept in the queue's file.
    QStringList history = lines(*console->ListBoxHistoria);
    ASSERT_EQ(history.size(), 2);
    EXPECT_TRUE(history[0].endsWith("   Ana — Canción de Ana   Tono -2"));
    EXPECT_TRUE(history[1].endsWith("   Luis — Zamba   Tono +1"));
    QFile saved(fx.folder.file("Config/Cola.txt"));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    // The leading line break makes only records at the start of a line count.
    EXPECT_EQ(saved.readAll().count("\nhistoria\t"), 2);

    // Escape closes it, as the control panel.
    console->EditNombre->setFocus();
    // The key goes to the field being typed in, so Escape must work from there too.
    QTest::keyClick(console->EditNombre, Qt::Key_Escape);
    EXPECT_FALSE(console->isVisible());
    EXPECT_TRUE(fx.dialogs->errors().isEmpty()) << fx.dialogs->errors().join("\n").toStdString();
}

TEST_F(RequestsWindow, TheRepeatTimeIsASetting)
{
    QFile ini(fx.folder.file("Config/Pedidos.ini"));
    // Appending keeps the settings that SetUp wrote, the port among them.
    ASSERT_TRUE(ini.open(QIODevice::Append));
    // The form is already running, so the value must be read no earlier than when the switch goes
    // on.
    ini.write("repetir_minutos=0\n");
    ini.close();
    switchOn();
    ASSERT_EQ(ask("Ana", "zamba").status, 201);
    QTest::keyClick(form().windowHandle(), 's');
    EXPECT_EQ(ask("Bob", "zamba").status, 201) << "0: sung songs may be asked again at once";
    // Bob's request for Zamba was just taken and is waiting. That refusal does not depend on the
    // repeat time.
    EXPECT_EQ(ask("Carla", "zamba").status, 409) << "but not while waiting";
}

} // namespace
