// While a fetch blocks the UI thread, the window still paints, no timer
// fires, and keys typed meanwhile arrive afterwards, in order.

#include "download/fetch.h"
#include "ftpservers.h"

#include <QGuiApplication>
#include <QLineEdit>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace lirana;

namespace {

// Counts delivered paint events; a call to update() alone does not raise the count.
class PaintCounter : public QWidget {
public:
    using QWidget::QWidget;
    int paints = 0;

protected:
    void paintEvent(QPaintEvent *) override { ++paints; }
};

} // namespace

TEST(FetchWait, WindowPaintsTimersWaitKeysQueueInOrder)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "needs an X display to type into";
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *edit = new QLineEdit(&window);
    auto *canvas = new PaintCounter(&window);
    canvas->setMinimumSize(100, 40);
    layout->addWidget(edit);
    layout->addWidget(canvas);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    edit->setFocus();
    // Keys typed by xdotool go to the window with the X input focus; --sync waits until this one
    // has it.
    ASSERT_EQ(QProcess::execute(QStringLiteral("xdotool"),
                                {QStringLiteral("windowfocus"), QStringLiteral("--sync"),
                                 QString::number(window.winId())}),
              0);

    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    // Ten server delays of 0.05 s make a fetch of about half a second, in which this timer falls
    // due many times.
    timer.start(1);

    // Ten blocks, a twentieth of a second apart.
    test::ScriptedFtp server({{"length", 10 * 32768}, {"delay", 0.05}});
    QTemporaryDir media;
    // The tick count is never -1, so the check for equal ticks fails if sizeKnown never runs.
    int ticksAtStart = -1;
    int paintsAtStart = 0;
    bool typed = false;
    FetchHooks hooks;
    // Taking both baselines inside the fetch leaves out ticks and paints that came before it.
    hooks.sizeKnown = [&](qint64) {
        ticksAtStart = ticks;
        paintsAtStart = canvas->paints;
    };
    hooks.work = [&](qint64) {
        canvas->update();
        // Later blocks must not type again, or the field would get more than one abc. execute()
        // returns when xdotool has ended, so the keys are sent while the fetch still holds the
        // thread.
        if (!typed) {
            typed = true;
            QProcess::execute(QStringLiteral("xdotool"),
                              {QStringLiteral("type"), QStringLiteral("--delay"),
                               QStringLiteral("1"), QStringLiteral("abc")});
        }
    };
    DownloadServer settings;
    settings.host = QStringLiteral("127.0.0.1");
    settings.port = server.port();
    settings.user = QStringLiteral("karaoke");
    settings.password = QStringLiteral("secreto");
    fetchFile(settings, QStringLiteral("/lpremium/"), QStringLiteral("x.mp4"), media.path(), hooks);

    EXPECT_EQ(ticks, ticksAtStart) << "a timer fired during the fetch";
    EXPECT_GT(canvas->paints, paintsAtStart) << "the window did not paint during the fetch";
    EXPECT_EQ(edit->text(), QString()) << "input was taken during the fetch";
    // waitFor runs the event loop, which now delivers the held keys; a lost or swapped key would
    // give another text.
    EXPECT_TRUE(test::waitFor([&] { return edit->text() == QLatin1String("abc"); }))
        << edit->text().toStdString();
    EXPECT_TRUE(test::waitFor([&] { return ticks > ticksAtStart; }));
}
