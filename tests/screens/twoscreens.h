#pragma once
// Two monitors under test (tests/support/own-xorg.sh): DUMMY0, the host's
// laptop screen, and DUMMY1, the television, which xrandr can unplug and
// plug back while a test runs.

#include "fixtures.h"

#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

namespace lirana::test {

inline const QString kLaptop = QStringLiteral("DUMMY0");
inline const QString kTelevision = QStringLiteral("DUMMY1");
inline const QRect kLaptopGeometry(0, 0, 1024, 768);
inline const QRect kTelevisionGeometry(1024, 0, 1920, 1080);

inline QScreen *screenNamed(const QString &name)
{
    for (QScreen *s : QGuiApplication::screens())
        if (s->name() == name)
            return s;
    return nullptr;
}

inline bool twoScreens()
{
    return screenNamed(kLaptop) && screenNamed(kTelevision);
}

#define REQUIRE_TWO_SCREENS()                                                                       \
    do {                                                                                            \
        if (!twoScreens())                                                                          \
            GTEST_FAIL() << "needs the two monitors of tests/support/own-xorg.sh (ctest runs it)"; \
    } while (0)

inline bool xrandr(const QStringList &args)
{
    QProcess p;
    p.start(QStringLiteral("xrandr"), args);
    return p.waitForFinished(30000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// The television's cable pulled; Qt has seen it go when this returns true.
inline bool unplugTelevision()
{
    return xrandr({QStringLiteral("--output"), kTelevision, QStringLiteral("--off")})
        && QTest::qWaitFor([] { return !screenNamed(kTelevision); }, 10000);
}

inline bool plugTelevision()
{
    return xrandr({QStringLiteral("--output"), kTelevision, QStringLiteral("--mode"), QStringLiteral("1920x1080"),
                   QStringLiteral("--right-of"), kLaptop})
        && QTest::qWaitFor([] { return screenNamed(kTelevision) != nullptr; }, 10000);
}

// Plugs the television back whatever the test did, for the tests after it.
struct TelevisionBack {
    ~TelevisionBack()
    {
        if (!screenNamed(kTelevision)) {
            EXPECT_TRUE(plugTelevision());
        }
    }
};

// What a screen shows, read off the X server (not from our widgets).
inline QImage screenPicture(const QString &name)
{
    QScreen *s = screenNamed(name);
    return s ? s->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32) : QImage();
}

// The share of a picture's pixels (every fourth in each direction) that pass.
template <typename Test>
double shareOf(const QImage &picture, const QRect &area, Test test)
{
    int passed = 0, all = 0;
    const QRect r = area & picture.rect();
    for (int y = r.top(); y <= r.bottom(); y += 4)
        for (int x = r.left(); x <= r.right(); x += 4, ++all)
            passed += test(QColor(picture.pixel(x, y))) ? 1 : 0;
    return all ? double(passed) / all : 0;
}

inline bool isGreen(const QColor &c)
{
    return c.green() > 170 && c.red() < 90 && c.blue() < 90;
}

inline bool isBlack(const QColor &c)
{
    return qMax(c.red(), qMax(c.green(), c.blue())) < 16;
}

// The setting file's bytes; empty when absent.
inline QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace lirana::test
