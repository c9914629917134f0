/*
 * Checks how file names travel between raw bytes and QString. Decoding has to be reversible for
 * bytes that are not UTF-8, so such a byte is kept as an escape in the text, encoding turns it
 * back, and the display forms put U+FFFD in its place. The file tests then use a decoded path on a
 * real file, and the box tests add a length limit.
 */
#include "core/fsname.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

using namespace lirana;

namespace {

struct NameCase {
    const char *what;
    QByteArray bytes;
    QString shown;
};

class FileNameBytes : public ::testing::TestWithParam<NameCase> {};

} // namespace

// The hasEscapedBytes check leans on these rows having no direction marks: those show as U+FFFD
// too without being escaped bytes, so they have a test of their own.
TEST_P(FileNameBytes, RoundTripAndDisplay)
{
    const NameCase &c = GetParam();
    const QString text = decodeFileName(c.bytes);
    EXPECT_EQ(encodeFileName(text), c.bytes) << c.what;
    EXPECT_EQ(displayFileName(text), c.shown) << c.what;
    EXPECT_EQ(hasEscapedBytes(text), c.shown.contains(QChar::ReplacementCharacter)) << c.what;
}

// Broken input gives one replacement per byte, not one per sequence: a, E2, 82 shows as a and two
// marks. The encoded surrogate ED B2 80 would decode to U+DC80, which is itself an escape, and
// would then be written back as the single byte 80; escaping its three bytes one by one keeps the
// round trip exact.
INSTANTIATE_TEST_SUITE_P(
    Names, FileNameBytes,
    ::testing::Values(
        NameCase{"ascii", "song.mp4", QStringLiteral("song.mp4")},
        NameCase{"utf-8", "Canci\xc3\xb3n.mp4", QStringLiteral("Canción.mp4")},
        NameCase{"latin-1", "k\xf1.mp4", QStringLiteral("k\uFFFD.mp4")},
        NameCase{"truncated sequence", "a\xe2\x82", QStringLiteral("a\uFFFD\uFFFD")},
        NameCase{"overlong", "\xc0\xaf", QStringLiteral("\uFFFD\uFFFD")},
        NameCase{"encoded surrogate", "\xed\xb2\x80", QStringLiteral("\uFFFD\uFFFD\uFFFD")},
        NameCase{"four bytes", "\xf0\x9f\x8e\xa4", QString::fromUtf8("\xf0\x9f\x8e\xa4")},
        // Its low surrogate, DCBF, lies in the range used for escaped bytes.
        NameCase{"four bytes ending in DCBF", "\xf0\xbb\xb2\xbf", QString::fromUtf8("\xf0\xbb\xb2\xbf")},
        // The mark's bytes are part of the name wherever they stand.
        NameCase{"byte-order mark first", "\xef\xbb\xbf" "a\xef\xbb\xbf",
                 QStringLiteral("\uFEFFa\uFEFF")}));

TEST(FileNameBytes, MarksThatTurnTheTextAroundShowAsReplacements)
{
    const struct {
        const char *what;
        QString name, shown;
    } cases[] = {
        {"override", QStringLiteral("\u202Eevil.mp4"), QStringLiteral("\uFFFDevil.mp4")},
        {"embedding and pop", QStringLiteral("a\u202Bb\u202Cc.mp4"), QStringLiteral("a\uFFFDb\uFFFDc.mp4")},
        {"isolates", QStringLiteral("\u2066a\u2067b\u2068c\u2069.mp4"),
         QStringLiteral("\uFFFDa\uFFFDb\uFFFDc\uFFFD.mp4")},
        // Right-to-left text itself stays as it is.
        {"hebrew", QString::fromUtf8("שיר.mp4"), QString::fromUtf8("שיר.mp4")},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(displayFileName(c.name), c.shown) << c.what;
        EXPECT_EQ(decodeFileName(encodeFileName(c.name)), c.name) << c.what << ": the name's bytes are kept";
    }
}

TEST(FileNameBytes, StatUsesTheRealBytes)
{
    QTemporaryDir dir;
    // Built as bytes, because F1 followed by a dot is not valid UTF-8.
    const QByteArray name = QFile::encodeName(dir.path()) + "/k\xf1.mp4";
    // QTemporaryDir cannot remove a name that is not UTF-8.
    const auto cleanup = qScopeGuard([&] { ::unlink(name.constData()); });
    const int fd = ::open(name.constData(), O_CREAT | O_WRONLY, 0600);
    ASSERT_GE(fd, 0);
    ::close(fd);
    const QString path = decodeFileName(name);
    EXPECT_TRUE(isRegularFile(path));
    EXPECT_FALSE(isDirectory(path));
    EXPECT_TRUE(isDirectory(dir.path()));
    // E9 and F1 look the same once displayed, so this fails if the lookup uses anything but the
    // exact byte.
    EXPECT_FALSE(isRegularFile(decodeFileName(QFile::encodeName(dir.path()) + "/k\xe9.mp4")));
}

struct BoxNameCase {
    const char *name;
    QString path;
    QString shown;
};

// GoogleTest finds this by the type's namespace and prints the name in place of the raw bytes of
// the struct.
void PrintTo(const BoxNameCase &c, std::ostream *os)
{
    *os << c.name;
}

class BoxFileName : public ::testing::TestWithParam<BoxNameCase> {};

TEST_P(BoxFileName, IsShortAndReadable)
{
    EXPECT_EQ(boxFileName(GetParam().path), GetParam().shown);
}

// 203 characters, so the cut keeps 160 of them and adds the ellipsis.
const QString kLong = QStringLiteral("/m/") + QString(200, QLatin1Char('a'));

// In the last row the emoji takes units 160 and 161. A cut after 160 would leave half of it, so
// the cut moves back to 159. The names use underscores because GoogleTest accepts only letters,
// digits and underscores there.
INSTANTIATE_TEST_SUITE_P(
    Paths, BoxFileName,
    ::testing::Values(
        BoxNameCase{"plain", QString::fromUtf8("/srv/Canción ñ"), QString::fromUtf8("/srv/Canción ñ")},
        BoxNameCase{"controls_and_breaks", QStringLiteral("/a\r\nb\tc\x01") + QChar(0x2028),
                    QStringLiteral("/a\uFFFD\uFFFDb\uFFFDc\uFFFD\uFFFD")},
        BoxNameCase{"escaped_byte", QStringLiteral("/k") + QChar(0xDCF1), QStringLiteral("/k\uFFFD")},
        BoxNameCase{"long_is_cut", kLong, kLong.left(160) + QChar(0x2026)},
        // A character outside the basic plane is never cut in half.
        BoxNameCase{"cut_before_a_pair", QString(159, QLatin1Char('b')) + QString::fromUtf8("😀z"),
                    QString(159, QLatin1Char('b')) + QChar(0x2026)}),
    [](const ::testing::TestParamInfo<BoxNameCase> &c) { return std::string(c.param.name); });
