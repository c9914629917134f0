// Large covers loaded through the control panel on the real window: the
// memory the load takes stays near what the kept picture needs, whatever the
// file's layout, and the picture still shows its pattern. Pictures that
// cannot be decoded within that bound are refused with a Spanish reason.

#include "bigpictures.h"
#include "fixtures.h"
#include "memorypeak.h"
#include "settings/picture.h"
#include "settings/settingsconstants.h"

#include <QFile>
#include <QFileInfo>
#include <QScreen>

#include <gtest/gtest.h>

#include "casename.h"

#include <malloc.h>

namespace {

using lirana::test::BigPicture;
using lirana::test::FormFixture;
using lirana::test::resetPeak;
using lirana::test::statusKb;

struct BigCase {
    const char *name;
    BigPicture kind;
    QSize size;
};

void PrintTo(const BigCase &c, std::ostream *os)
{
    *os << c.name;
}

class BigCover : public ::testing::TestWithParam<BigCase> {};

TEST_P(BigCover, TakesLittleMoreMemoryThanTheKeptPicture)
{
    const BigCase &c = GetParam();
    FormFixture f;
    const QString path = f.folder.file(QString::fromLatin1(c.name));
    ASSERT_TRUE(lirana::test::writeBigPicture(c.kind, c.size, path));
    const qint64 fileBytes = QFileInfo(path).size();
    f.dialogs->pictures.enqueue(path);

    // Freed memory still held by malloc would hide part of the load's own.
    malloc_trim(0);
    ASSERT_TRUE(resetPeak());
    const qint64 before = statusKb("VmRSS:");
    f.form->SpeedButton32->click();
    const qint64 peak = statusKb("VmHWM:");

    ASSERT_EQ(f.dialogs->errors(), QStringList());
    const QImage kept = f.form->Image1->picture();
    const QSize screen = f.form->screen()->availableGeometry().size().expandedTo(
        f.form->Image1->size());
    EXPECT_EQ(kept.size(), lirana::keptSize(c.size, screen));
    // The kept picture, the sums it is made from (four 32-bit values a
    // pixel), the decoder's margin and the file read whole.
    constexpr qint64 kKeptBytesPerPixel = 4 + 16;
    const qint64 bound = qint64(kept.width()) * kept.height() * kKeptBytesPerPixel
                         + lirana::settings::kDecodeMarginBytes + fileBytes;
    const qint64 grown = (peak - before) * 1024;
#ifndef __SANITIZE_ADDRESS__
    EXPECT_LE(grown, bound) << "peak " << grown / (1 << 20) << " MiB over the start, bound "
                            << bound / (1 << 20) << " MiB";
#else
    // AddressSanitizer holds freed blocks in quarantine and pads every one:
    // the process's peak says nothing of the decoder's there.
    (void)grown;
    (void)bound;
#endif

    const auto near = [](const QColor &a, const QColor &b) {
        return std::abs(a.red() - b.red()) <= 24 && std::abs(a.green() - b.green()) <= 24
               && std::abs(a.blue() - b.blue()) <= 24;
    };
    for (const auto &[fx, fy] : {std::pair{0.25, 0.25}, {0.75, 0.25}, {0.25, 0.75}, {0.75, 0.75},
                                 {0.02, 0.02}, {0.98, 0.98}}) {
        const QPoint at(int(fx * kept.width()), int(fy * kept.height()));
        const QColor shown = kept.pixelColor(at), expected = lirana::test::bigPictureColourAt(fx, fy);
        EXPECT_TRUE(near(shown, expected))
            << "at " << fx << "," << fy << ": " << shown.name().toStdString() << " for "
            << expected.name().toStdString();
        EXPECT_EQ(shown.alpha(), 255);
    }
}

const QSize kHuge(10000, 10000);

INSTANTIATE_TEST_SUITE_P(
    Layouts, BigCover,
    ::testing::Values(BigCase{"interlaced.png", BigPicture::InterlacedPng, kHuge},
                      BigCase{"deflate.tif", BigPicture::DeflateTiff, kHuge},
                      BigCase{"plain.png", BigPicture::Png, kHuge},
                      BigCase{"tiled.tif", BigPicture::TiledTiff, QSize(9000, 7000)},
                      BigCase{"large.jpg", BigPicture::Jpeg, kHuge}),
    lirana::test::ByName());

// One strip holding the whole picture would have to be decoded whole.
TEST(BigCover, OneStripTooLargeToDecodeIsRefusedInSpanish)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("una-franja.tif");
    ASSERT_TRUE(lirana::test::writeBigPicture(BigPicture::SingleStripTiff, QSize(4000, 4000), path));
    try {
        lirana::decodePicture(path, QSize(854, 572));
        FAIL() << "decoded";
    } catch (const lirana::Error &e) {
        EXPECT_EQ(e.text(), QString::fromUtf8("No se puede leer la imagen \"%1\": decodificarla "
                                              "necesita más de 48 MB de memoria; guárdela en otro "
                                              "formato o más pequeña")
                                .arg(path));
    }
}

} // namespace
