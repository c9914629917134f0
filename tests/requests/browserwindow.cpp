/*
 * Runs browser tests against the real player window: it opens the window with its phones switched
 * on, starts a Python script that drives the browsers, and reads what the script prints, one JSON
 * object a line. The window and its server live on the test's own event loop, so the waits for
 * output and for a normal exit use QTest::qWaitFor, which keeps events flowing. The script must be
 * started before summary is called: with no driver running and no line buffered, summary gives
 * nullopt at once.
 */
#include "browserwindow.h"

#include "fixtures.h"
#include "phoneclient.h"
#include "requests/phonespart.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QJsonDocument>
#include <QTest>

#include <iostream>

namespace lirana::test {

bool haveBrowser()
{
    if (!QFileInfo(QStringLiteral("/usr/bin/chromium")).isExecutable()
        || !QFileInfo(QStringLiteral("/usr/bin/chromedriver")).isExecutable())
        return false;
    // Both executables can be there without the Python module, so the import is tried with the
    // interpreter that startDriver uses; a crash, a timeout or a non-zero exit counts as no
    // browser.
    QProcess probe;
    probe.start(QString::fromLatin1(kPython), {QStringLiteral("-c"), QStringLiteral("import selenium")});
    return probe.waitForFinished(30000) && probe.exitStatus() == QProcess::NormalExit && probe.exitCode() == 0;
}

void BrowserWindow::SetUp()
{
    if (!haveRealDisplay())
        GTEST_SKIP() << "needs a real X display for the player";
    if (!haveBrowser())
        GTEST_SKIP() << "needs chromium, chromium-driver and python3-selenium (scripts/deps.sh)";
    ASSERT_TRUE(work.isValid());
}

void BrowserWindow::TearDown()
{
    // The driver closes its browsers on EOF or SIGTERM; a kill would leave them running.
    if (driver.state() != QProcess::NotRunning) {
        // Stopping has three steps: end of input, SIGTERM after 5 seconds, a kill after 30 more.
        driver.closeWriteChannel();
        if (!QTest::qWaitFor([&] { return driver.state() == QProcess::NotRunning; }, 5000)) {
            driver.terminate();
            if (!QTest::qWaitFor([&] { return driver.state() == QProcess::NotRunning; }, 30000)) {
                driver.kill();
                driver.waitForFinished();
            }
        }
    }
    if (HasFailure()) {
        work.setAutoRemove(false);
        std::cerr << "browser profiles and chromedriver logs kept in " << work.path().toStdString() << '\n';
        if (driver.isOpen())
            std::cerr << "driver said: " << driver.readAllStandardError().toStdString() << '\n';
    }
}

void BrowserWindow::startWindow(const QStringList &songs, int seconds)
{
    form = std::make_unique<RealForm>(songs, seconds, makeLongMp4);
    // Written before the box is clicked, so that the port is in place when the phones are switched
    // on.
    ASSERT_TRUE(writeServerSettings(form->folder.path(), freePort()));
    form->form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form->form.get(), kWindowWaitMs));
    form->form->phones->CheckBoxPedidos->click();
    ASSERT_TRUE(form->form->phones->CheckBoxPedidos->isChecked())
        << form->dialogs->messages().join('\n').toStdString();
}

bool BrowserWindow::startDriver(const char *script, const QStringList &arguments)
{
    driver.start(QString::fromLatin1(kPython),
                 QStringList{QStringLiteral(LIRANA_SOURCE_DIR "/tests/requests/") + QString::fromLatin1(script)}
                     + arguments);
    return driver.waitForStarted(30000);
}

std::optional<QJsonObject> BrowserWindow::summary()
{
    // The window's event loop keeps turning meanwhile: the server lives on it.
    const auto lineReady = [&] {
        out += driver.readAllStandardOutput();
        return out.contains('\n') || driver.state() == QProcess::NotRunning;
    };
    if (!QTest::qWaitFor(lineReady, kBrowserPhaseMs) || !out.contains('\n'))
        return std::nullopt;
    // Only the first line is taken; what follows its newline stays in out for the next call. A
    // line that is not a JSON object is used up as well, and gives nullopt.
    const QByteArray line = out.left(out.indexOf('\n'));
    out.remove(0, line.size() + 1);
    const QJsonDocument doc = QJsonDocument::fromJson(line);
    return doc.isObject() ? std::optional(doc.object()) : std::nullopt;
}

} // namespace lirana::test
