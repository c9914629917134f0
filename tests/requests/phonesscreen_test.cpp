#include "requests/phonesscreen.h"

#include "fixtures.h"
#include "qrreader.h"
#include "requests/requestsconstants.h"

#include <QScreen>
#include <QTest>

#include <algorithm>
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

bool isWhite(const QImage &image, int x, int y)
{
    const QRgb p = image.pixel(x, y);
    return std::min({qRed(p), qGreen(p), qBlue(p)}) > 200;
}

// The code's white square (its quiet zone's outer edge), searched from the
// middle column of the area given, down to the first white pixel, along that
// row to both ends of the white, and down the left edge of the white.
QRect whiteSquare(const QImage &shot, const QRect &area)
{
    const int middle = area.center().x();
    int top = area.top();
    while (top <= area.bottom() && !isWhite(shot, middle, top))
        ++top;
    if (top > area.bottom())
        return {};
    int left = middle, right = middle, bottom = top;
    while (left > area.left() && isWhite(shot, left - 1, top))
        --left;
    while (right < area.right() && isWhite(shot, right + 1, top))
        ++right;
    while (bottom < area.bottom() && isWhite(shot, left, bottom + 1))
        ++bottom;
    return QRect(QPoint(left, top), QPoint(right, bottom));
}

// The cover's picture, in a colour the screen never paints.
const QColor kPicture(255, 0, 255);

// The pixels of the area that are the picture's.
int pictureShare(const QImage &shot, const QRect &area)
{
    int picture = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            picture += QColor(shot.pixel(x, y)) == kPicture;
    return picture;
}

QVector<SingerAndSong> fiveSingers()
{
    return {{QStringLiteral("Ana"), QStringLiteral("Tema")},
            {QString::fromUtf8("ÁNA"), QStringLiteral("Cielito Lindo")},
            {QStringLiteral("Carla María de los Ángeles"),
             QStringLiteral("Una canción con un nombre larguísimo que no cabe en la pantalla")},
            {QStringLiteral("<b>Beto</b>"), QStringLiteral("<script>alert(1)</script>")},
            {QStringLiteral("Fer"), QStringLiteral("Último")}};
}

// A real window: the cover's picture, and the screen over all of it as the
// main window lays it, at the size given.
class ShownScreen {
public:
    explicit ShownScreen(QSize size) : screen(&cover)
    {
        cover.setWindowFlag(Qt::FramelessWindowHint);
        cover.setGeometry(QRect(QPoint(0, 0), size));
        QPalette palette = cover.palette();
        palette.setColor(QPalette::Window, kPicture);
        cover.setPalette(palette);
        cover.setAutoFillBackground(true);
        screen.setGeometry(cover.rect());
    }
    // The screen as painted, once paint has reached the X server.
    QImage show()
    {
        cover.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&cover, kWindowWaitMs));
        return settled();
    }
    // Two grabs in a row that agree: the last change is on the screen.
    QImage settled()
    {
        QTest::qWait(50);
        QImage last;
        QImage now = grabbed(cover);
        for (int i = 0; i < 50 && now != last; ++i) {
            QTest::qWait(100);
            last = now;
            now = grabbed(cover);
        }
        return now;
    }
    QWidget cover;
    PhonesScreen screen;
};

} // namespace

class PhonesScreenAtSize : public ::testing::TestWithParam<QSize> {};

TEST_P(PhonesScreenAtSize, ABoxOverThePictureWithACodeOfAThirdOfTheHeight)
{
    ShownScreen shown(GetParam());
    shown.screen.setAddress(kAddress);
    shown.screen.setNext(fiveSingers());
    const QImage shot = shown.show();
    ASSERT_EQ(shot.size(), GetParam());
    if (const char *keep = std::getenv("LIRANA_KEEP_SHOTS"))
        shot.save(QStringLiteral("%1/phones-%2x%3.png").arg(QString::fromLocal8Bit(keep)).arg(shot.width()).arg(shot.height()));
    const int w = shot.width(), h = shot.height();
    const PhonesScreen::Layout &layout = shown.screen.layout();

    EXPECT_EQ(lirana::test::readQrCodes(shot), QStringList{kAddress});
    const QRect code = whiteSquare(shot, layout.box);
    ASSERT_FALSE(code.isEmpty());
    EXPECT_EQ(code, layout.code);
    EXPECT_EQ(code.width(), code.height()) << "a square code";
    EXPECT_GE(code.height() * 3, h) << "code " << code.height() << " px";

    // The box: within the screen, above its lowest tenth, at most 60 % of
    // its width; the picture seen everywhere else.
    EXPECT_TRUE(shot.rect().contains(layout.box));
    EXPECT_LE(layout.box.bottom(), h - h / 10);
    EXPECT_LE(layout.box.width(), w * 6 / 10);
    EXPECT_EQ(pictureShare(shot, layout.box), 0);
    EXPECT_EQ(pictureShare(shot, shot.rect()), w * h - layout.box.width() * layout.box.height());

    // What it says, a line cut only when it cannot fit whole.
    const QStringList whole = {QString::fromUtf8("Escanea para pedir tu canción"),
                               kAddress,
                               QString::fromUtf8("Próximos:"),
                               QStringLiteral("1. Ana — Tema"),
                               QString::fromUtf8("2. ÁNA — Cielito Lindo"),
                               QString::fromUtf8("3. Carla María de los Ángeles — Una canción con un nombre "
                                                 "larguísimo que no cabe en la pantalla"),
                               QStringLiteral("4. <b>Beto</b> — <script>alert(1)</script>"),
                               QString::fromUtf8("5. Fer — Último")};
    ASSERT_EQ(layout.lines.size(), whole.size());
    for (int i = 0; i < whole.size(); ++i) {
        const PhonesScreen::Line &line = layout.lines[i];
        EXPECT_TRUE(layout.box.contains(line.rect)) << line.text.toStdString();
        if (line.text == whole[i])
            continue;
        // Cut: then only where the whole line is wider than the box.
        EXPECT_GT(QFontMetricsF(line.font).horizontalAdvance(whole[i]), line.rect.width()) << line.text.toStdString();
        EXPECT_TRUE(line.text.endsWith(QChar(0x2026))) << line.text.toStdString();
    }
    EXPECT_EQ(layout.lines[0].text, whole[0]);
    EXPECT_EQ(layout.lines[4].text, whole[4]);
}

INSTANTIATE_TEST_SUITE_P(Sizes, PhonesScreenAtSize,
                         ::testing::Values(QSize(860, 583), QSize(1280, 720), QSize(1280, 1024),
                                           QSize(860, 400)),
                         [](const ::testing::TestParamInfo<QSize> &p) {
                             return QStringLiteral("w%1h%2")
                                 .arg(p.param.width())
                                 .arg(p.param.height())
                                 .toStdString();
                         });

TEST(PhonesScreen, TheWidestLineIsNeverCutWhereItFits)
{
    // Names of every width, at sizes whose text has fractional advances.
    const QStringList singers = {QString::fromUtf8("ÁNA"), QStringLiteral("Wally"), QStringLiteral("iiii"),
                                 QString::fromUtf8("Ñandú Óscar"), QStringLiteral("MMMMMMMM")};
    for (int height : {583, 600, 777, 1080, 1440}) {
        for (const QString &singer : singers) {
            PhonesScreen screen;
            screen.resize(height * 16 / 9, height);
            screen.setAddress(kAddress);
            screen.setNext({{QStringLiteral("Ana"), QStringLiteral("Tema")}, {singer, QStringLiteral("Cielito Lindo")}});
            const QString whole = QString::fromUtf8("2. %1 — Cielito Lindo").arg(singer);
            EXPECT_EQ(screen.layout().lines.last().text, whole) << height;
        }
    }
}

TEST(PhonesScreen, ALineTooLongForTheBoxEndsInAnEllipsis)
{
    PhonesScreen screen;
    screen.resize(860, 583);
    screen.setNext({{QStringLiteral("Carla"), QString(200, QLatin1Char('x'))}});
    const PhonesScreen::Line &line = screen.layout().lines.last();
    EXPECT_TRUE(line.text.endsWith(QChar(0x2026))) << line.text.toStdString();
    EXPECT_LE(QFontMetrics(line.font).horizontalAdvance(line.text), line.rect.width());
}

TEST(PhonesScreen, ABoxThatChangesSizeLeavesNothingBehind)
{
    ShownScreen shown(QSize(860, 583));
    shown.screen.setAddress(kAddress);
    shown.screen.setNext(fiveSingers().mid(0, 2));
    QImage shot = shown.show();
    const QRect before = shown.screen.layout().box;
    for (int singers : {5, 1, 3}) {
        shown.screen.setNext(fiveSingers().mid(0, singers));
        shot = shown.settled();
        const QRect box = shown.screen.layout().box;
        EXPECT_NE(box, before);
        EXPECT_EQ(pictureShare(shot, shot.rect()), shot.width() * shot.height() - box.width() * box.height())
            << singers << " singers";
    }
}

TEST(PhonesScreen, NewKeyShowsTheNewAddressAndNoAddressShowsNoCode)
{
    ShownScreen shown(QSize(860, 583));
    shown.screen.setAddress(kAddress);
    ASSERT_EQ(lirana::test::readQrCodes(shown.show()), QStringList{kAddress});

    shown.screen.setAddress(kNewAddress);
    EXPECT_EQ(lirana::test::readQrCodes(shown.settled()), QStringList{kNewAddress});

    shown.screen.setAddress(QString());
    shown.screen.setNext(fiveSingers());
    const QImage shot = shown.settled();
    EXPECT_TRUE(lirana::test::readQrCodes(shot).isEmpty());
    // The list still shows, with no call to scan.
    EXPECT_TRUE(shown.screen.layout().code.isEmpty());
    ASSERT_EQ(shown.screen.layout().lines.size(), 6);
    EXPECT_EQ(shown.screen.layout().lines.first().text, QString::fromUtf8("Próximos:"));
    EXPECT_EQ(pictureShare(shot, shown.screen.layout().box), 0);

    // Nothing to show: no box, and the mouse goes to what is below.
    shown.screen.setNext({});
    EXPECT_TRUE(shown.screen.layout().box.isEmpty());
    EXPECT_TRUE(shown.screen.testAttribute(Qt::WA_TransparentForMouseEvents));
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
