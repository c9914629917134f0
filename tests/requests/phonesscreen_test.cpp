#include "requests/phonesscreen.h"

#include "fixtures.h"
#include "qrreader.h"
#include "requests/requestsconstants.h"

#include <QScreen>
#include <QTest>

#include <cstdlib>

#include <gtest/gtest.h>

using lirana::PhonesScreen;
using lirana::SingerAndSong;

namespace {

const QString kAddress = QStringLiteral("http://192.168.100.200:8080/k/Zq-3fX_0aBcDeFgHiJkLmN/");
const QString kNewAddress = QStringLiteral("http://192.168.100.200:8080/k/9_Yw-TuVsRqPoNmLkJiHgF/");

// What the screen shows of itself, read off the X server's screen.
QImage grabbed(const QWidget &widget)
{
    return widget.screen()->grabWindow(0).toImage().copy(
        QRect(widget.mapToGlobal(QPoint(0, 0)), widget.size()));
}

bool isWhite(const QImage &image, int x, int y) { return qGray(image.pixel(x, y)) > 200; }

// The code's white square (its quiet zone's outer edge): from the top of the
// middle column down to the first white pixel, along that row to both ends
// of the white, and down the left edge of the white.
QRect whiteSquare(const QImage &shot)
{
    const int middle = shot.width() / 2;
    int top = 0;
    while (top < shot.height() && !isWhite(shot, middle, top))
        ++top;
    if (top == shot.height())
        return {};
    int left = middle, right = middle, bottom = top;
    while (left > 0 && isWhite(shot, left - 1, top))
        --left;
    while (right + 1 < shot.width() && isWhite(shot, right + 1, top))
        ++right;
    while (bottom + 1 < shot.height() && isWhite(shot, left, bottom + 1))
        ++bottom;
    return QRect(QPoint(left, top), QPoint(right, bottom));
}

bool anyLight(const QImage &shot, const QRect &area)
{
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (qGray(shot.pixel(x, y)) > 100)
                return true;
    return false;
}

QVector<SingerAndSong> fiveSingers()
{
    return {{QStringLiteral("Ana"), QStringLiteral("Tema")},
            {QStringLiteral("<b>Beto</b>"), QStringLiteral("<script>alert(1)</script>")},
            {QStringLiteral("Carla María de los Ángeles"),
             QStringLiteral("Una canción con un nombre larguísimo que no cabe en la pantalla")},
            {QStringLiteral("Dani & Eva"), QStringLiteral("Dúo")},
            {QStringLiteral("Fer"), QStringLiteral("Último")}};
}

// A real window of the widget alone, at the size the main window gives it.
class ShownScreen {
public:
    explicit ShownScreen(QSize size)
    {
        screen.setWindowFlag(Qt::FramelessWindowHint);
        screen.setGeometry(QRect(QPoint(0, 0), size));
    }
    // The screen as painted, once paint has reached the X server.
    QImage show()
    {
        screen.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&screen, kWindowWaitMs));
        return settled();
    }
    // Two grabs in a row that agree: the last change is on the screen.
    QImage settled()
    {
        QTest::qWait(50);
        QImage last;
        QImage now = grabbed(screen);
        for (int i = 0; i < 50 && now != last; ++i) {
            QTest::qWait(100);
            last = now;
            now = grabbed(screen);
        }
        return now;
    }
    PhonesScreen screen;
};

} // namespace

class PhonesScreenAtSize : public ::testing::TestWithParam<QSize> {};

TEST_P(PhonesScreenAtSize, CodeReadsTheAddressAndTakesAThirdOfTheHeight)
{
    ShownScreen shown(GetParam());
    shown.screen.setAddress(kAddress);
    shown.screen.setNext(fiveSingers());
    const QImage shot = shown.show();
    ASSERT_EQ(shot.size(), GetParam());

    EXPECT_EQ(lirana::test::readQrCodes(shot), QStringList{kAddress});
    const QRect code = whiteSquare(shot);
    ASSERT_FALSE(code.isEmpty());
    EXPECT_EQ(code.width(), code.height()) << "a square code";
    EXPECT_GE(code.height() * 3, shot.height()) << "code " << code.height() << " px";
    EXPECT_LE(std::abs(code.center().x() - shot.width() / 2), 1) << "centred";
    // The address and the list are drawn below the code, inside the screen.
    EXPECT_TRUE(anyLight(shot, QRect(0, code.bottom() + 1, shot.width(),
                                     shot.height() - code.bottom() - 1)));
    // Nothing else above the code: it stands on black.
    EXPECT_FALSE(anyLight(shot, QRect(0, 0, shot.width(), code.top())));
}

INSTANTIATE_TEST_SUITE_P(Sizes, PhonesScreenAtSize,
                         ::testing::Values(QSize(860, 600), QSize(1280, 1024), QSize(430, 300),
                                           QSize(860, 400)),
                         [](const ::testing::TestParamInfo<QSize> &p) {
                             return QStringLiteral("w%1h%2")
                                 .arg(p.param.width())
                                 .arg(p.param.height())
                                 .toStdString();
                         });

TEST(PhonesScreen, NewKeyShowsTheNewAddressAndNoAddressShowsNoCode)
{
    ShownScreen shown(QSize(860, 600));
    shown.screen.setAddress(kAddress);
    ASSERT_EQ(lirana::test::readQrCodes(shown.show()), QStringList{kAddress});

    shown.screen.setAddress(kNewAddress);
    EXPECT_EQ(lirana::test::readQrCodes(shown.settled()), QStringList{kNewAddress});

    shown.screen.setAddress(QString());
    shown.screen.setNext(fiveSingers());
    const QImage shot = shown.settled();
    EXPECT_TRUE(lirana::test::readQrCodes(shot).isEmpty());
    // The list still shows.
    EXPECT_TRUE(anyLight(shot, shot.rect()));
}

struct LinesCase {
    const char *name;
    QVector<SingerAndSong> next;
    QStringList lines;
};

class NextSingerLines : public ::testing::TestWithParam<LinesCase> {};

TEST_P(NextSingerLines, AreNumberedPlainText)
{
    EXPECT_EQ(lirana::nextSingerLines(GetParam().next), GetParam().lines);
}

static QVector<SingerAndSong> numbered(int count)
{
    QVector<SingerAndSong> next;
    for (int i = 1; i <= count; ++i)
        next.append({QStringLiteral("S%1").arg(i), QStringLiteral("T%1").arg(i)});
    return next;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NextSingerLines,
    ::testing::Values(
        LinesCase{"Empty", {}, {}},
        LinesCase{"SingerAndSong",
                  {{QStringLiteral("Ana"), QStringLiteral("Tema")}},
                  {QStringLiteral("1. Ana — Tema")}},
        LinesCase{"SongWithoutSinger",
                  {{QString(), QStringLiteral("Tema")}},
                  {QStringLiteral("1. Tema")}},
        // Markup is part of the name, shown as typed.
        LinesCase{"MarkupStaysText",
                  {{QStringLiteral("<b>Ana</b>"), QStringLiteral("<script>alert(1)</script>")}},
                  {QStringLiteral("1. <b>Ana</b> — <script>alert(1)</script>")}},
        // A file name may hold line breaks and tabs; the screen draws one line.
        LinesCase{"ControlCharactersAreSpaces",
                  {{QStringLiteral("Ana"), QStringLiteral("Tema\nDos\tTres\r")}},
                  {QStringLiteral("1. Ana — Tema Dos Tres ")}},
        LinesCase{"OnlyTheNextFive", numbered(7),
                  {QStringLiteral("1. S1 — T1"), QStringLiteral("2. S2 — T2"),
                   QStringLiteral("3. S3 — T3"), QStringLiteral("4. S4 — T4"),
                   QStringLiteral("5. S5 — T5")}}),
    [](const ::testing::TestParamInfo<LinesCase> &p) { return std::string(p.param.name); });

TEST(QrModuleSize, AtLeastAThirdOfTheHeightAndLargerWhenThereIsRoom)
{
    struct Case {
        int modules, height, room, expected;
    } cases[] = {
        {41, 600, 309, 7},    // room for more than a third
        {41, 600, 205, 5},    // exactly the least
        {41, 600, 100, 5},    // a third even when the text is squeezed
        {41, 603, 0, 5},      // 205 >= 201
        {41, 616, 0, 6},      // 205 < 206
        {29, 300, 0, 4},
    };
    for (const Case &c : cases) {
        const int module = lirana::qrModuleSize(c.modules, c.height, c.room);
        EXPECT_EQ(module, c.expected) << c.modules << " " << c.height << " " << c.room;
        EXPECT_GE(module * c.modules * 3, c.height);
    }
}
