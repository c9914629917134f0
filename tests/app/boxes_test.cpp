// The program's boxes: they speak Spanish whatever the system's language, and
// an open box stays on top with the keyboard whatever the cover timer does.
// The cover timer itself never lifts the cover early.

#include "widgets/dialogs.h"
#include "widgets/speedbutton.h"
#include "fixtures.h"

#include <QAbstractButton>
#include <QDateTime>
#include <QTreeView>
#include <QApplication>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>
#include <gtest/gtest.h>

using namespace lirana;
using namespace lirana::test;

namespace {

constexpr int kToolWaitMs = 20000;

QString withoutMnemonic(QString text)
{
    return text.remove(QLatin1Char('&'));
}

// Runs check once a modal box is up, inside the box's own event loop; then
// closes the box whatever happened, so a failing test cannot hang. The
// returned watch ends with the test.
std::unique_ptr<QTimer> whenModalIsUp(const std::function<void(QWidget *)> &check)
{
    auto poll = std::make_unique<QTimer>();
    poll->setInterval(50);
    QTimer *raw = poll.get();
    QObject::connect(raw, &QTimer::timeout, raw, [raw, check] {
        QWidget *box = QApplication::activeModalWidget();
        if (!box)
            return;
        raw->stop();
        check(box);
        if (QPointer<QWidget> still = QApplication::activeModalWidget())
            if (auto *dialog = qobject_cast<QDialog *>(still.data()))
                dialog->reject();
    });
    poll->start();
    return poll;
}

QString run(const QString &program, const QStringList &args)
{
    QProcess p;
    p.setStandardInputFile(QProcess::nullDevice());
    p.start(program, args);
    p.waitForFinished(kToolWaitMs);
    return QString::fromLocal8Bit(p.readAllStandardOutput());
}

// The X server's top-level windows, bottom to top (xwininfo lists the top
// one first).
QList<WId> stackingOrder()
{
    QList<WId> ids;
    static const QRegularExpression id(QStringLiteral("^\\s+(0x[0-9a-f]+) "));
    for (const QString &line : run(QStringLiteral("xwininfo"), {"-root", "-children"}).split('\n')) {
        const auto m = id.match(line);
        if (m.hasMatch())
            ids.prepend(m.captured(1).toULongLong(nullptr, 16));
    }
    return ids;
}

// Dialogs whose exit question is the real box, all else faked (the start-up
// download offer is answered No at once).
class RealQuestion : public FakeDialogs {
public:
    bool question(QWidget *parent, const QString &text, const QString &caption) override
    {
        const bool fake = FakeDialogs::question(parent, text, caption);
        if (caption != QStringLiteral("Advertencia"))
            return fake;
        return QtDialogs().question(parent, text, caption);
    }
};

} // namespace

TEST(SpanishBoxes, QuestionSaysSiAndNo)
{
    QWidget parent;
    QStringList buttons;
    const auto watch = whenModalIsUp([&](QWidget *box) {
        for (QAbstractButton *b : box->findChildren<QAbstractButton *>())
            buttons << withoutMnemonic(b->text());
    });
    EXPECT_FALSE(QtDialogs().question(&parent, QStringLiteral("¿Desea salir del juego?"),
                                      QStringLiteral("Advertencia")));
    buttons.sort();
    EXPECT_EQ(buttons, QStringList({"No", "Sí"}));
}

TEST(SpanishBoxes, ChooserSpeaksSpanish)
{
    QTemporaryDir dir;
    QStringList labels, buttons;
    const auto watch = whenModalIsUp([&](QWidget *box) {
        for (QLabel *l : box->findChildren<QLabel *>())
            labels << withoutMnemonic(l->text());
        for (QAbstractButton *b : box->findChildren<QAbstractButton *>())
            buttons << withoutMnemonic(b->text());
    });
    QtDialogs().openPicture(nullptr, dir.path(), QStringLiteral("Imagen (*.jpg *.bmp)"));
    EXPECT_TRUE(labels.contains(QStringLiteral("Ver en:"))) << labels.join('|').toStdString();
    EXPECT_TRUE(buttons.contains(QStringLiteral("Cancelar"))) << buttons.join('|').toStdString();
    EXPECT_FALSE(labels.contains(QStringLiteral("Look in:")));
}

class CoverTimer : public ::testing::Test {
protected:
    void SetUp() override
    {
        f.dialogs = dialogs;
        touch(f.folder.media() + QStringLiteral("/a.mp4"));
        f.restart();
        ASSERT_TRUE(QTest::qWaitForWindowActive(f.form.get(), kWindowWaitMs));
        ASSERT_SOON(QApplication::focusWidget() == f.form->Button1);
    }
    QWindow *window() { return f.form->windowHandle(); }

    FormFixture f;
    std::shared_ptr<RealQuestion> dialogs = std::make_shared<RealQuestion>();
};

TEST_F(CoverTimer, IsPreciseAndNeverLiftsTheCoverEarly)
{
    TForm1 &w = *f.form;
    EXPECT_EQ(w.Timer3->timerType(), Qt::PreciseTimer);
    QElapsedTimer since;
    since.start();
    QTest::keyClick(window(), 's');
    ASSERT_EQ(f.player->played.size(), 1);
    // Load can only make the tick late; early is the fault.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w.Panel2->isVisible(); }, 60000));
    EXPECT_GE(since.elapsed(), 3000);
}

// s, then e within three seconds: the cover timer ticks while the exit
// question is open. The box stays above the window and keeps the keyboard.
TEST_F(CoverTimer, TickLeavesAnOpenBoxOnTopWithTheKeyboard)
{
    if (!haveRealDisplay())
        GTEST_FAIL() << "needs an X display; run through scripts/test";
    TForm1 &w = *f.form;
    bool ticked = false, aboveWindow = false, active = false, closedByKey = false;
    const auto watch = whenModalIsUp([&](QWidget *box) {
        ticked = QTest::qWaitFor([&] { return !w.Panel2->isVisible(); }, 60000);
        QTest::qWait(200);  // whatever the tick asked of the window system is done
        const QList<WId> order = stackingOrder();
        aboveWindow = order.contains(box->winId()) && order.contains(w.winId())
                      && order.indexOf(box->winId()) > order.indexOf(w.winId());

        active = QApplication::activeWindow() == box;
        // A real key press goes wherever the X server has the keyboard.
        run(QStringLiteral("xdotool"), {"key", "Escape"});
        closedByKey = QTest::qWaitFor([&] { return !box->isVisible(); }, kToolWaitMs);
    });
    QTest::keyClick(window(), 's');
    ASSERT_EQ(f.player->played.size(), 1);
    QTest::keyClick(window(), 'e');
    EXPECT_TRUE(ticked) << "the cover timer did not tick while the box was open";
    EXPECT_TRUE(aboveWindow) << "the window was raised over the box";
    EXPECT_TRUE(active) << "the box lost the keyboard";
    EXPECT_TRUE(closedByKey) << "Escape did not reach the box";
    int asked = 0;
    for (const auto &shown : dialogs->shown)
        asked += shown.caption == QStringLiteral("Advertencia");
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(w.isVisible()) << "No keeps the program running";
}

namespace {

// Dialogs whose error report is the real box, all else faked.
class RealErrorReport : public FakeDialogs {
public:
    void errorReport(QWidget *parent, const QString &text) override
    {
        FakeDialogs::errorReport(parent, text);
        QtDialogs().errorReport(parent, text);
    }
};

} // namespace

// A box shown while the settings load, before the window is, stands where
// the window's middle will be, not at the top left of the screen.
TEST(StartUpBox, IsCentredWhereTheWindowWillBe)
{
    FormFixture f(true, false);
    auto dialogs = std::make_shared<RealErrorReport>();
    f.dialogs = dialogs;
    touch(f.folder.file(QStringLiteral("Config/Portada.txt")), QByteArray(100 * 1024, 'x'));
    QRect boxRect;
    bool windowShown = true;
    const auto watch = whenModalIsUp([&](QWidget *box) {
        windowShown = f.form->isVisible();
        boxRect = box->frameGeometry();
    });
    f.restart();
    ASSERT_EQ(dialogs->errors().size(), 1);
    EXPECT_FALSE(windowShown) << "the box came before the window";
    // Qt centres the box, then its layout may settle its height a little.
    const QPoint windowCentre = f.form->frameGeometry().center();
    EXPECT_TRUE(boxRect.contains(windowCentre));
    EXPECT_LE((boxRect.center() - windowCentre).manhattanLength(), 80)
        << "box at " << boxRect.center().x() << "," << boxRect.center().y() << ", window at "
        << windowCentre.x() << "," << windowCentre.y();
}

namespace {

constexpr char kProbeVariable[] = "LIRANA_CHOOSER_PROBE";

// The texts of the picture chooser's file list, header first, once the
// list has its file's type and date.
QStringList chooserListTexts(QWidget *box)
{
    auto *view = box->findChild<QTreeView *>();
    if (!view || !view->model())
        return {QStringLiteral("no list")};
    QAbstractItemModel *model = view->model();
    const QModelIndex root = view->rootIndex();
    const bool filled = QTest::qWaitFor([&] {
        return model->rowCount(root) > 0
               && !model->index(0, 2, root).data().toString().isEmpty()
               && !model->index(0, 3, root).data().toString().isEmpty();
    }, kToolWaitMs);
    if (!filled)
        return {QStringLiteral("the list was never filled")};
    QStringList texts;
    for (int column = 0; column < model->columnCount(root); ++column)
        texts << model->headerData(column, Qt::Horizontal).toString();
    for (int row = 0; row < model->rowCount(root); ++row)
        for (int column = 0; column < model->columnCount(root); ++column)
            texts << model->index(row, column, root).data().toString();
    return texts;
}

} // namespace

// Run by the test below in a child process with another system locale:
// writes the chooser's list texts to the file the variable names.
TEST(SpanishBoxes, ChooserProbe)
{
    const QString out = qEnvironmentVariable(kProbeVariable);
    if (out.isEmpty())
        GTEST_SKIP() << "run by ChooserListIsSpanishWhateverTheSystemLocale";
    QTemporaryDir dir;
    const QString picture = dir.filePath(QStringLiteral("portada.jpg"));
    ASSERT_TRUE(QImage(8, 8, QImage::Format_RGB32).save(picture, "jpg"));
    QFile file(picture);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.setFileTime(QDateTime(QDate(2020, 12, 15), QTime(10, 0)),
                                 QFileDevice::FileModificationTime));
    file.close();
    QStringList texts;
    const auto watch = whenModalIsUp([&](QWidget *box) { texts = chooserListTexts(box); });
    QtDialogs().openPicture(nullptr, dir.path(), QStringLiteral("Imagen (*.jpg *.bmp)"));
    QFile result(out);
    ASSERT_TRUE(result.open(QIODevice::WriteOnly));
    result.write(texts.join(QLatin1Char('\n')).toUtf8());
}

class ChooserLocale : public ::testing::TestWithParam<const char *> {};

TEST_P(ChooserLocale, ListIsSpanishWhateverTheSystemLocale)
{
    if (!haveRealDisplay())
        GTEST_SKIP() << "needs a real display";
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("texts"));
    QProcess probe;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"LC_ALL", "LC_MESSAGES", "LC_TIME", "LANGUAGE"})
        env.remove(QString::fromLatin1(name));
    env.insert(QStringLiteral("LANG"), QString::fromLatin1(GetParam()));
    env.insert(QString::fromLatin1(kProbeVariable), out);
    probe.setProcessEnvironment(env);
    probe.setStandardInputFile(QProcess::nullDevice());
    probe.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=SpanishBoxes.ChooserProbe")});
    ASSERT_TRUE(probe.waitForFinished(kWindowWaitMs));
    ASSERT_EQ(probe.exitCode(), 0) << probe.readAllStandardOutput().toStdString();
    QFile result(out);
    ASSERT_TRUE(result.open(QIODevice::ReadOnly));
    const QString texts = QString::fromUtf8(result.readAll());
    EXPECT_TRUE(texts.contains(QStringLiteral("Tipo"))) << texts.toStdString();
    EXPECT_TRUE(texts.contains(QStringLiteral("JPEG"))) << texts.toStdString();
    EXPECT_FALSE(texts.contains(QStringLiteral("Image"))) << texts.toStdString();
    EXPECT_FALSE(texts.contains(QStringLiteral("Dec"))) << texts.toStdString();
    EXPECT_FALSE(texts.contains(QStringLiteral("Date"))) << texts.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Locales, ChooserLocale, ::testing::Values("C", "en_US.UTF-8"),
                         [](const ::testing::TestParamInfo<const char *> &locale) {
                             return std::string(locale.param).substr(0, 5) == "en_US"
                                        ? std::string("english")
                                        : std::string("c");
                         });
