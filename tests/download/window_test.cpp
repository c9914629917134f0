// The downloads behind the real main window, from a real FTP server on
// loopback: the catalogue download, the start-up sample offer, failures.

#include "widgets/controls.h"
#include "widgets/speedbutton.h"
#include "app/tform1.h"
#include "download/downloadconstants.h"
#include "download/progressbar.h"
#include "fixtures.h"
#include "ftpservers.h"

#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace lirana;
using namespace lirana::test;
namespace D = lirana::download;

namespace {

const QString kUser = QStringLiteral("karaoke");
const QString kPassword = QStringLiteral("clave secreta");
constexpr int kLongerThanTheOffer = 1500; // ms, three times the offer's delay

QString entry(int number) // 1-based, as the operator counts
{
    return QString::fromUtf8(D::kCatalogue[number - 1]);
}

// A server root holding every catalogue song and the two samples, each with
// content that tells where it came from.
class ServerRoot {
public:
    ServerRoot()
    {
        QDir(dir_.path()).mkpath(QStringLiteral("lpremium"));
        QDir(dir_.path()).mkpath(QStringLiteral("lpruebas"));
        for (int i = 1; i <= 17; ++i)
            touch(dir_.filePath("lpremium/" + entry(i)), content("lpremium", i));
        for (int i : {2, 3})
            touch(dir_.filePath("lpruebas/" + entry(i)), content("lpruebas", i));
    }
    static QByteArray content(const char *folder, int i)
    {
        return QByteArray(folder) + ':' + entry(i).toUtf8() + QByteArray(3000 * i, 'x');
    }
    QString path() const { return dir_.path(); }

private:
    QTemporaryDir dir_;
};

void writeSettings(const TempProgramFolder &folder, quint16 port)
{
    QFile ini(folder.file(QString::fromLatin1(D::kServerFile)));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ini.write(QStringLiteral("[servidor]\nhost=127.0.0.1\nport=%1\nuser=%2\npassword=%3\n")
                  .arg(port).arg(kUser, kPassword).toUtf8());
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QStringList mediaEntries(const TempProgramFolder &folder)
{
    return QDir(folder.media()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot,
                                          QDir::Name);
}

// Counts the times a widget is shown.
class ShowCounter : public QObject {
public:
    explicit ShowCounter(QWidget *w) { w->installEventFilter(this); }
    int shows = 0;

protected:
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::Show)
            ++shows;
        return false;
    }
};

// The window active and holding the X keyboard focus, so typed keys reach it.
void focusForTyping(TForm1 &form)
{
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    ASSERT_EQ(QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("windowfocus"),
                                                           QStringLiteral("--sync"),
                                                           QString::number(form.winId())}),
              0);
}

// A shell command started now, running while the UI thread is busy.
void startBeside(QProcess &process, const QString &command)
{
    process.start(QStringLiteral("sh"), {QStringLiteral("-c"), command});
    if (!process.waitForStarted())
        ADD_FAILURE() << "could not start: " << command.toStdString();
}

void expectCoverBack(TForm1 &form)
{
    EXPECT_FALSE(form.Panel3->isVisible());
    EXPECT_TRUE(form.Panel2->isVisible());
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

// The window built but not yet run: the test sets the scene before the
// sample offer's timer can fire, then shows it.
struct Scene {
    explicit Scene(const QStringList &serverOptions = {})
        : fixture(true, false), server(root.path(), kUser, kPassword, serverOptions)
    {
        writeSettings(fixture.folder, server.port());
    }
    void fillMedia(std::initializer_list<int> missing)
    {
        for (int i = 1; i <= 17; ++i)
            if (std::find(missing.begin(), missing.end(), i) == missing.end())
                touch(fixture.folder.media() + '/' + entry(i), "local");
    }
    TForm1 &form() { return *fixture.form; }
    void show()
    {
        form().showFirst();
        if (!QTest::qWaitForWindowExposed(&form()))
            ADD_FAILURE() << "window not shown";
    }

    ServerRoot root;
    FormFixture fixture;
    RealFtp server;
};

} // namespace

TEST(DownloadWindow, CatalogueFetchesOnlyTheMissingEntriesInOrder)
{
    Scene scene;
    scene.fillMedia({1, 4});
    scene.show();
    ShowCounter panel(scene.form().Panel3);

    scene.form().Button4->click();

    EXPECT_EQ(scene.fixture.dialogs->messages(), QStringList{QString::fromUtf8(D::kNotice)});
    EXPECT_EQ(scene.server.retrieved(), (QStringList{"lpremium/" + entry(1), "lpremium/" + entry(4)}));
    EXPECT_EQ(scene.form().Memo4->toPlainText(),
              QStringLiteral("Descargando archivos...\n") + entry(1) + "   Ok\n" + entry(4) + "   Ok");
    EXPECT_EQ(readAll(scene.fixture.folder.media() + '/' + entry(1)), ServerRoot::content("lpremium", 1));
    EXPECT_EQ(readAll(scene.fixture.folder.media() + '/' + entry(4)), ServerRoot::content("lpremium", 4));
    EXPECT_EQ(readAll(scene.fixture.folder.media() + '/' + entry(5)), QByteArray("local"));
    EXPECT_EQ(mediaEntries(scene.fixture.folder).size(), 17);
    EXPECT_EQ(panel.shows, 1);
    EXPECT_EQ(scene.form().Barra->value(), 0);
    expectCoverBack(scene.form());
    EXPECT_EQ(scene.fixture.dialogs->count(QStringLiteral("error")), 0);
}

TEST(DownloadWindow, AllPresentMakesNoConnection)
{
    Scene scene;
    scene.fillMedia({});
    scene.show();
    ShowCounter panel(scene.form().Panel3);
    scene.form().Panel2->hide(); // as during a song: the cover comes back anyway

    scene.form().SpeedButton7->click();

    EXPECT_EQ(scene.server.logins(), 0);
    EXPECT_EQ(panel.shows, 1);
    EXPECT_EQ(scene.form().Memo4->toPlainText(), QStringLiteral("Descargando archivos..."));
    expectCoverBack(scene.form());
}

TEST(DownloadWindow, SampleOfferTable)
{
    const struct {
        const char *what;
        bool entry2Present;
        bool serverFile;
        bool answer;
        int questions;
        QStringList fetched;
    } cases[] = {
        {"missing, yes", false, true, true, 1, {"lpruebas/" + entry(2), "lpruebas/" + entry(3)}},
        {"missing, no", false, true, false, 1, {}},
        {"present", true, true, true, 0, {}},
        // Yes could only fail: no question.
        {"missing, no server file", false, false, true, 0, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        Scene scene;
        if (!c.serverFile) {
            ASSERT_TRUE(QFile::remove(scene.fixture.folder.file(QString::fromLatin1(D::kServerFile))));
        }
        scene.fillMedia(c.entry2Present ? std::initializer_list<int>{3} : std::initializer_list<int>{2});
        if (!c.entry2Present) // entry 3 is there already and is fetched anew
            touch(scene.fixture.folder.media() + '/' + entry(3), "vieja");
        scene.fixture.dialogs->answers.enqueue(c.answer);
        scene.show();

        ASSERT_TRUE(waitFor([&] { return !scene.form().Timer4->isActive(); }));
        QTest::qWait(kLongerThanTheOffer); // the offer is not made again
        EXPECT_EQ(scene.fixture.dialogs->count(QStringLiteral("question")), c.questions);
        EXPECT_EQ(scene.server.retrieved(), c.fetched);
        if (c.questions == 1) {
            const auto &asked = scene.fixture.dialogs->shown.first();
            EXPECT_EQ(asked.text, QString::fromUtf8(D::kSampleQuestion));
            EXPECT_EQ(asked.caption, QString::fromUtf8(D::kSampleCaption));
        }
        if (!c.fetched.isEmpty()) {
            EXPECT_EQ(readAll(scene.fixture.folder.media() + '/' + entry(3)), ServerRoot::content("lpruebas", 3));
            EXPECT_EQ(scene.form().Memo4->toPlainText(),
                      QStringLiteral("Descargando archivo...\n") + entry(2) + "   Ok\n" + entry(3) + "   Ok");
        }
        expectCoverBack(scene.form());
    }
}

TEST(DownloadWindow, UnreachableServerEndsQuietly)
{
    for (bool withSettings : {true, false}) {
        SCOPED_TRACE(withSettings ? "nobody listening" : "no settings file");
        FormFixture fixture(true, false);
        if (withSettings)
            writeSettings(fixture.folder, closedPort());
        fixture.form->Timer4->stop();
        fixture.form->showFirst();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(fixture.form.get()));

        fixture.form->Button4->click();

        EXPECT_EQ(fixture.dialogs->messages(), QStringList{QString::fromUtf8(D::kNotice)});
        EXPECT_EQ(fixture.dialogs->count(QStringLiteral("error")), 0);
        EXPECT_EQ(fixture.form->Memo4->toPlainText(), QStringLiteral("Descargando archivos..."));
        EXPECT_EQ(mediaEntries(fixture.folder), QStringList{});
        expectCoverBack(*fixture.form);
    }
}

TEST(DownloadWindow, FailureMidwayKeepsWhatCameAndAttemptsNoMore)
{
    Scene scene;
    scene.fillMedia({1, 2, 4});
    QFile::remove(scene.root.path() + "/lpremium/" + entry(2)); // RETR answered 550
    scene.show();

    scene.form().SpeedButton7->click();

    EXPECT_EQ(scene.server.retrieved(), (QStringList{"lpremium/" + entry(1), "lpremium/" + entry(2)}));
    EXPECT_EQ(scene.form().Memo4->toPlainText(),
              QStringLiteral("Descargando archivos...\n") + entry(1) + "   Ok");
    EXPECT_FALSE(QFile::exists(scene.fixture.folder.media() + '/' + entry(2)));
    EXPECT_EQ(mediaEntries(scene.fixture.folder).size(), 15);
    expectCoverBack(scene.form());
}

TEST(DownloadWindow, PaintsDuringTheFetchAndKeysActAfterIt)
{
    if (!haveRealDisplay())
        GTEST_SKIP() << "needs an X display to type into";
    // Ten blocks, a tenth of a second apart: a second of transfer.
    constexpr int kSize = 10 * 32768;
    ScriptedFtp server({{"length", kSize}, {"delay", 0.1}, {"password", kPassword}});
    FormFixture fixture(true, false);
    writeSettings(fixture.folder, server.port());
    for (int i = 1; i <= 17; ++i)
        if (i != 6)
            touch(fixture.folder.media() + '/' + entry(i), "local");
    fixture.form->showFirst();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(fixture.form.get()));
    TForm1 &form = *fixture.form;
    focusForTyping(form);
    if (::testing::Test::HasFatalFailure())
        return;

    // The labels seen painted while the download runs.
    QStringList painted;
    struct PaintSpy : QObject {
        QStringList *into;
        QLabel *label;
        bool eventFilter(QObject *, QEvent *e) override
        {
            if (e->type() == QEvent::Paint && (into->isEmpty() || into->last() != label->text()))
                *into << label->text();
            return false;
        }
    } spy;
    spy.into = &painted;
    spy.label = form.Label3;
    form.Label3->installEventFilter(&spy);

    // A key typed half a second into the download reaches the focus sink,
    // which hands typed characters on to the commands, only afterwards.
    struct KeySpy : QObject {
        QString keys;
        bool eventFilter(QObject *, QEvent *e) override
        {
            if (e->type() == QEvent::KeyPress)
                keys += static_cast<QKeyEvent *>(e)->text();
            return false;
        }
    } keySpy;
    QWidget *sink = QApplication::focusWidget();
    ASSERT_NE(sink, nullptr);
    sink->installEventFilter(&keySpy);
    QProcess typist;
    startBeside(typist, QStringLiteral("sleep 0.5; xdotool type xy"));
    form.SpeedButton7->click();
    const QString keysDuring = keySpy.keys;
    const bool typedDuring = typist.state() == QProcess::NotRunning;
    form.Label3->removeEventFilter(&spy);

    EXPECT_EQ(form.Memo4->toPlainText(), QStringLiteral("Descargando archivos...\n") + entry(6) + "   Ok");
    // Painted while the data came, not only at the end.
    EXPECT_GE(painted.size(), 2) << painted.join(QLatin1Char(' ')).toStdString();
    EXPECT_NE(painted.first(), QStringLiteral("100%"));
    EXPECT_EQ(painted.last(), QStringLiteral("100%"));
    EXPECT_TRUE(typedDuring) << "the download ended before the key was typed";
    EXPECT_EQ(keysDuring, QString()) << "a key acted during the download";
    EXPECT_TRUE(waitFor([&] { return keySpy.keys == QLatin1String("xy"); }))
        << keySpy.keys.toStdString();
    sink->removeEventFilter(&keySpy);
}

namespace {

// A song on the server big enough to take several seconds at the server's
// rate, and a window ready to be typed at.
constexpr int kRate = 64 * 1024; // bytes per second
constexpr int kSlowSong = 10 * kRate; // ten seconds: room for a slow machine
const QStringList kThrottled{QStringLiteral("--rate"), QString::number(kRate)};

// The window shown, its server sending at kRate, entry `slow` big enough to
// take ten seconds, the entries `missing` not in the media folder.
std::unique_ptr<Scene> slowScene(int slow, std::initializer_list<int> missing)
{
    auto scene = std::make_unique<Scene>(kThrottled);
    touch(scene->root.path() + "/lpremium/" + entry(slow), QByteArray(kSlowSong, 'k'));
    scene->fillMedia(missing);
    scene->show();
    return scene;
}

QStringList partFiles(const TempProgramFolder &folder)
{
    return QDir(folder.media()).entryList({QStringLiteral("*.part")},
                                          QDir::Files | QDir::Hidden);
}

} // namespace

TEST(DownloadWindow, EscapeCancelsTheWholeRun)
{
    if (!haveRealDisplay())
        GTEST_SKIP() << "needs an X display to type into";
    const auto slow = slowScene(1, {1, 4});
    Scene &scene = *slow;
    focusForTyping(scene.form());
    if (HasFatalFailure())
        return;

    QProcess typist;
    startBeside(typist, QStringLiteral("sleep 1.5; xdotool key Escape"));
    scene.form().SpeedButton7->click();
    typist.waitForFinished();

    // The first song was under way and the second never asked for.
    EXPECT_EQ(scene.server.retrieved(), QStringList{"lpremium/" + entry(1)});
    EXPECT_EQ(scene.form().Memo4->toPlainText(), QStringLiteral("Descargando archivos..."));
    EXPECT_FALSE(QFile::exists(scene.fixture.folder.media() + '/' + entry(1)));
    EXPECT_EQ(partFiles(scene.fixture.folder), QStringList{});
    EXPECT_EQ(mediaEntries(scene.fixture.folder).size(), 15);
    EXPECT_EQ(scene.fixture.dialogs->count(QStringLiteral("error")), 0);
    expectCoverBack(scene.form());
}

TEST(DownloadWindow, CloseRequestCancelsAndCloses)
{
    if (!haveRealDisplay())
        GTEST_SKIP() << "needs an X display";
    // The window closes; the tests go on.
    struct KeepRunning {
        KeepRunning() { QGuiApplication::setQuitOnLastWindowClosed(false); }
        ~KeepRunning() { QGuiApplication::setQuitOnLastWindowClosed(true); }
    } keepRunning;
    const auto slow = slowScene(1, {1});
    Scene &scene = *slow;

    QProcess closer;
    closer.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral(LIRANA_SOURCE_DIR "/tests/download/close_window.py"),
                  QString::number(scene.form().winId()), QStringLiteral("1.5")});
    ASSERT_TRUE(closer.waitForStarted());
    scene.form().SpeedButton7->click();
    closer.waitForFinished();

    EXPECT_EQ(scene.server.retrieved(), QStringList{"lpremium/" + entry(1)});
    EXPECT_EQ(partFiles(scene.fixture.folder), QStringList{});
    EXPECT_FALSE(QFile::exists(scene.fixture.folder.media() + '/' + entry(1)));
    // The close asked for during the download is carried out after it.
    EXPECT_TRUE(waitFor([&] { return !scene.form().isVisible(); }));
}

namespace {

// What a screenshot shows of the progress label: mostly the panel's face
// colour, with dark text pixels on it.
struct LabelShot {
    int face = 0;
    int dark = 0;
    QByteArray darkMask; // which pixels are dark: tells one text from another
    QByteArray bar;      // the bar's pixels
};

LabelShot readShot(const QImage &window, const QRect &label, const QRect &bar)
{
    LabelShot shot;
    for (int y = label.top(); y <= label.bottom(); ++y)
        for (int x = label.left(); x <= label.right(); ++x) {
            const QColor c = window.pixelColor(x, y);
            const bool isFace = qAbs(c.red() - D::kPanelFace.red()) < 12
                                && qAbs(c.green() - D::kPanelFace.green()) < 12
                                && qAbs(c.blue() - D::kPanelFace.blue()) < 12;
            const bool isDark = c.lightness() < 100;
            shot.face += isFace;
            shot.dark += isDark;
            shot.darkMask += isDark ? '1' : '0';
        }
    for (int x = bar.left(); x <= bar.right(); ++x)
        shot.bar += char(window.pixelColor(x, bar.center().y()).lightness());
    return shot;
}

} // namespace

TEST(DownloadWindow, ProgressLabelReadableAndCurrentOnASlowLink)
{
    if (!haveRealDisplay())
        GTEST_SKIP() << "needs an X display to take screenshots";
    const auto slow = slowScene(6, {6});
    TForm1 &form = slow->form();

    // Screenshots by the X server while the UI thread is busy downloading.
    QTemporaryDir shots;
    QProcess camera;
    startBeside(camera, QStringLiteral("for i in $(seq 100 160); do import -window %1 %2/$i.png; "
                                       "sleep 0.2; done")
                            .arg(form.winId())
                            .arg(shots.path()));
    form.SpeedButton7->click();
    camera.kill();
    camera.waitForFinished();

    ASSERT_EQ(form.Memo4->toPlainText(), QStringLiteral("Descargando archivos...\n") + entry(6) + "   Ok");
    const QRect panel = form.Panel3->geometry();
    const QRect label(panel.left() + 2, panel.top() + D::kLabel3Top, D::kLabel3Right - 2, 13);
    const QRect bar(panel.left() + D::kBarra.left + 2, panel.top() + D::kBarra.top,
                    D::kBarra.width - 4, D::kBarra.height);
    QList<LabelShot> readable;
    for (const QString &file : QDir(shots.path()).entryList({QStringLiteral("*.png")}, QDir::Files,
                                                            QDir::Name)) {
        const QImage image(shots.filePath(file));
        if (image.isNull() || !image.rect().contains(panel))
            continue;
        const LabelShot shot = readShot(image, label, bar);
        // Dark text on the face colour; shots before or after the panel
        // show other things there.
        if (shot.face > label.width() * label.height() / 2 && shot.dark >= 8)
            readable << shot;
    }
    ASSERT_GE(readable.size(), 2) << "no readable label in the screenshots";
    int labelChanges = 0;
    int barMoves = 0;
    for (int i = 1; i < readable.size(); ++i) {
        labelChanges += readable[i].darkMask != readable[i - 1].darkMask;
        barMoves += readable[i].bar != readable[i - 1].bar;
    }
    EXPECT_GE(barMoves, 1);
    EXPECT_GE(labelChanges, 1) << "the label did not change while the bar moved";
}

// With no size the bar is drawn empty, as for a size not yet begun, never as
// Qt's striped "busy" bar.
TEST(DownloadWindow, UnknownSizeLeavesTheBarEmpty)
{
    const auto drawn = [](QProgressBar &bar, int maximum) {
        bar.setTextVisible(false);
        bar.resize(D::kBarra.width, D::kBarra.height);
        bar.setRange(0, maximum);
        bar.setValue(0);
        return bar.grab().toImage();
    };
    ProgressBar unknown;
    QProgressBar empty;
    QProgressBar busy;
    const QImage emptyLook = drawn(empty, 1);
    EXPECT_EQ(drawn(unknown, 0), emptyLook);
    EXPECT_NE(drawn(busy, 0), emptyLook);
}

// A byte count too wide for the percentage's place is shown whole on the
// empty bar, inside the panel and above everything else there; a
// percentage keeps its place left of the bar.
TEST(DownloadWindow, ProgressLabelShownWholeTable)
{
    const struct {
        const char *what;
        const char *size;
        const char *label;
        bool onBar;
    } cases[] = {
        {"no size", "550 no", "262138 bytes", true},
        {"size given", "213 {n}", "100%", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedFtp server({{"size", c.size}, {"length", 262138}, {"password", kPassword}});
        FormFixture fixture(true, false);
        writeSettings(fixture.folder, server.port());
        for (int i = 1; i <= 17; ++i)
            if (i != 6)
                touch(fixture.folder.media() + '/' + entry(i), "local");
        TForm1 &form = *fixture.form;
        form.Timer4->stop();
        form.showFirst();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));

        form.SpeedButton7->click();

        ASSERT_EQ(form.Memo4->toPlainText(), QStringLiteral("Descargando archivos...\n") + entry(6) + "   Ok");
        EXPECT_EQ(form.Label3->text(), QString::fromLatin1(c.label));
        const QRect label = form.Label3->geometry();
        EXPECT_TRUE(QRect(QPoint(0, 0), form.Panel3->size()).contains(label)) << label.x() << "," << label.width();
        EXPECT_GE(label.width(), form.Label3->fontMetrics().horizontalAdvance(form.Label3->text()));
        for (const QPoint &p : {QPoint(label.left() + 1, label.center().y()), label.center(),
                                QPoint(label.right() - 1, label.center().y())})
            EXPECT_EQ(form.Panel3->childAt(p), form.Label3) << "covered at x " << p.x();
        if (c.onBar) {
            EXPECT_TRUE(form.Barra->geometry().contains(label.topLeft()));
            EXPECT_EQ(form.Barra->value(), 0);
        } else {
            EXPECT_EQ(label.right() + 1, D::kLabel3Right);
        }
    }
}

// A download the program's last run left unfinished is cleared away at the
// next start; files of other shapes stay.
TEST(DownloadWindow, StartRemovesLeftoverPartFiles)
{
    FormFixture fixture(true, false);
    const QString media = fixture.folder.media() + '/';
    touch(media + '.' + entry(6) + ".part", "mitad");
    touch(media + entry(6) + ".part", "queda");
    touch(media + '.' + entry(7) + ".part.bak", "queda");
    touch(media + entry(5), "cancion");

    fixture.restart(false);

    QStringList left = mediaEntries(fixture.folder);
    left.sort();
    QStringList kept{'.' + entry(7) + ".part.bak", entry(5), entry(6) + ".part"};
    kept.sort();
    EXPECT_EQ(left, kept);
}
