#pragma once
// The real window on real songs with its phones switched on, and a driver
// of Debian's chromium headless (a Python script with selenium) that tells
// what it sees in JSON lines while the window's event loop turns.

#include "../playback/realform.h"

#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace lirana::test {

inline constexpr const char *kPython = "/usr/bin/python3";
// Browsers starting and a dozen page turns on a loaded two-core machine.
inline constexpr int kBrowserPhaseMs = 300000;

// Whether chromium, chromedriver and python3-selenium are here.
bool haveBrowser();

class BrowserWindow : public ::testing::Test {
public:
    void SetUp() override;
    void TearDown() override;

    // The window on songs of `seconds` each, its phones switched on at a
    // free port of loopback.
    void startWindow(const QStringList &songs, int seconds);
    // Starts the driver script (in tests/requests) with the arguments.
    bool startDriver(const char *script, const QStringList &arguments);
    // The driver's next JSON line.
    std::optional<QJsonObject> summary();

    QTemporaryDir work;
    QProcess driver;
    QByteArray out;
    std::unique_ptr<RealForm> form;
};

} // namespace lirana::test
