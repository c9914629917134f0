// The program's boxes: they speak Spanish whatever the system's language, and
// an open box stays on top with the keyboard whatever the cover timer does.
// The cover timer itself never lifts the cover early.

#include "app/dialogs.h"
#include "app/speedbutton.h"
#include "fixtures.h"

#include <QAbstractButton>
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
