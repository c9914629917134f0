// Cover pictures: every supported file type decodes to its size, damaged data
// is refused with a clear error, bitmaps get their transparent colour, and
// the fit rectangle keeps the aspect and centres.

#include "core/errors.h"
#include "settings/picture.h"
#include "settings/picturebox.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "casename.h"

#include <cstdlib>
#include <functional>
#include <zlib.h>

namespace {

// Width and height differ, so a decoder that swapped the two would fail the size checks. The
// picture must stay larger than the patch that sample() paints, which reaches column 14 and row
// 12.
constexpr int kWidth = 37;
constexpr int kHeight = 23;
constexpr int kConvertTimeoutMs = 60000;

// A plain red-brown ground with one green patch over columns 5 to 14 and rows 5 to 12. The tests
// rely on that layout: (0, 0) and the bottom-left corner are ground, (10, 9) is patch.
QImage sample(QImage::Format format = QImage::Format_RGB32)
{
    QImage image(kWidth, kHeight, format);
    image.fill(QColor(200, 30, 40));
    QPainter painter(&image);
    painter.fillRect(5, 5, 10, 8, QColor(20, 180, 60));
    return image;
}

// Fixtures by ImageMagick, for layouts Qt does not write.
void convert(const QStringList &arguments)
{
    // It returns void because GoogleTest's ASSERT macros need that. A failed one leaves only this
    // function: the failure is recorded and the calling test carries on.
    QProcess process;
    // With the null device as input, a child that reads standard input gets end of file at once
    // instead of waiting until the timeout.
    process.setStandardInputFile(QProcess::nullDevice());
    process.start("convert", arguments);
    // False also when the program could not be started, so a machine without ImageMagick fails
    // here. The exit code below means something only once the process has finished.
    ASSERT_TRUE(process.waitForFinished(kConvertTimeoutMs));
    ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
}

// A file that cannot be opened gives an empty array, not a failure, so callers check beforehand
// that the file was written.
QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Runs the call and turns the application's own error into its text. An empty result means nothing
// was thrown, which fails the callers' text checks. Any other exception type passes through and
// fails the test.
QString errorOf(const std::function<void()> &call)
{
    try {
        call();
    } catch (const lirana::Error &e) {
        return e.text();
    }
    return QString();
}

struct FormatCase {
    // Used as the file name too, so its extension, letter case included, is what decodePicture
    // sees. ByName turns "c.JPG" into the test name "c_JPG"; names must still differ after that
    // replacement.
    const char *name;
    // Writes the fixture; Qt's writers unless the layout needs ImageMagick.
    std::function<void(const QString &)> make;
    QSize size;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// FormatCase. Without it a failure would print the object's raw bytes.
void PrintTo(const FormatCase &c, std::ostream *os)
{
    *os << c.name;
}

// The lambda keeps the pointer, not the text, so pass string literals. Naming the format
// explicitly means Qt does not have to work it out from the extension.
std::function<void(const QString &)> byQt(const char *format)
{
    return [format](const QString &path) { ASSERT_TRUE(sample().save(path, format)); };
}

// The arguments are copied into the lambda, which runs long after this call returns. The path is
// added last, where ImageMagick expects its output, and its extension selects the format written.
std::function<void(const QString &)> byConvert(QStringList arguments)
{
    return [arguments](const QString &path) { convert(arguments + QStringList{path}); };
}

class PictureFormats : public ::testing::TestWithParam<FormatCase> {};

TEST_P(PictureFormats, DecodeToTheirSize)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(GetParam().name);
    GetParam().make(path);
    // No shown size is passed, so the picture must come back at the full size of its file. An
    // exception here fails the case.
    const QImage image = lirana::decodePicture(path);
    EXPECT_EQ(image.size(), GetParam().size);
}

const QSize kSampleSize(kWidth, kHeight);

// The cases made by Qt vary the extension and its letter case over the same picture; those made by
// ImageMagick vary what is inside the file: grey, CMYK, progressive, 16-bit interlaced and palette
// data.
INSTANTIATE_TEST_SUITE_P(
    Types, PictureFormats,
    ::testing::Values(
        FormatCase{"a.jpg", byQt("jpg"), kSampleSize},
        FormatCase{"b.jpeg", byQt("jpg"), kSampleSize},
        FormatCase{"c.JPG", byQt("jpg"), kSampleSize},
        FormatCase{"d.png", byQt("png"), kSampleSize},
        FormatCase{"e.PnG", byQt("png"), kSampleSize},
        FormatCase{"f.bmp", byQt("bmp"), kSampleSize},
        FormatCase{"g.ico", byQt("ico"), kSampleSize},
        FormatCase{"h.tif", byQt("tiff"), kSampleSize},
        FormatCase{"i.TIFF", byQt("tiff"), kSampleSize},
        FormatCase{"gray.jpg", byConvert({"-size", "31x17", "gradient:"}), QSize(31, 17)},
        FormatCase{"cmyk.jpg", byConvert({"-size", "31x17", "xc:red", "-colorspace", "CMYK"}),
                   QSize(31, 17)},
        FormatCase{"progressive.jpg", byConvert({"-size", "31x17", "plasma:", "-interlace", "JPEG"}),
                   QSize(31, 17)},
        FormatCase{"gray16_interlaced.png",
                   byConvert({"-size", "31x17", "gradient:", "-define", "png:bit-depth=16",
                              "-interlace", "PNG"}),
                   QSize(31, 17)},
        FormatCase{"palette.png", byConvert({"-size", "31x17", "xc:blue", "-fill", "red", "-draw",
                                         "rectangle 2,2 10,10", "-type", "Palette"}), QSize(31, 17)}),
    lirana::test::ByName());

TEST(Picture, JpegKeepsItsColours)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("colour.jpg");
    // JPEG is lossy even at quality 95, hence the tolerance of 8 below: the corner's red may be
    // anything from 192 to 208.
    ASSERT_TRUE(sample().save(path, "jpg", 95));
    const QImage image = lirana::decodePicture(path);
    const QColor corner = image.pixelColor(0, 0), patch = image.pixelColor(10, 9);
    EXPECT_NEAR(corner.red(), 200, 8);
    EXPECT_NEAR(corner.green(), 30, 8);
    EXPECT_NEAR(patch.green(), 180, 8);
}

TEST(Picture, CmykJpegComesOutInRgb)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("cmyk.jpg");
    // Red in CMYK is full magenta and yellow with no cyan or black. Ink values read the wrong way
    // round would give a dark pixel and miss the red bound below.
    convert({"-size", "8x8", "xc:red", "-colorspace", "CMYK", path});
    const QColor colour = lirana::decodePicture(path).pixelColor(4, 4);
    EXPECT_GT(colour.red(), 200);
    EXPECT_LT(colour.green(), 50);
    EXPECT_LT(colour.blue(), 50);
}

TEST(Picture, PngKeepsItsAlpha)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("alpha.png");
    // The format needs an alpha channel, since the default RGB32 would drop the two values set
    // below. Clear, half and opaque pixels are all checked, so a decoder that reduced alpha to on
    // or off would fail at 128.
    QImage picture = sample(QImage::Format_ARGB32);
    picture.setPixelColor(1, 1, QColor(10, 20, 30, 0));
    picture.setPixelColor(2, 1, QColor(10, 20, 30, 128));
    ASSERT_TRUE(picture.save(path, "png"));
    const QImage image = lirana::decodePicture(path);
    EXPECT_EQ(image.pixelColor(1, 1).alpha(), 0);
    EXPECT_EQ(image.pixelColor(2, 1).alpha(), 128);
    EXPECT_EQ(image.pixelColor(0, 0).alpha(), 255);
}

// Metadata chunks are passed over; the palette and its transparency are not.
TEST(Picture, PalettePngKeepsItsTransparentEntryPastItsMetadata)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("palette.png");
    QImage picture(4, 2, QImage::Format_Indexed8);
    // The table has to be set before any pixel is written, because Qt refuses an index that is not
    // in it. Entry 0 is opaque blue, entry 1 fully transparent.
    picture.setColorTable({qRgba(0, 0, 255, 255), qRgba(0, 0, 0, 0)});
    picture.fill(0);
    // In an indexed image the last argument is an index into the table, not a colour.
    picture.setPixel(1, 1, 1);
    // Qt stores this as a text chunk in the PNG, which gives the decoder some metadata to pass
    // over.
    picture.setText("Comment", "portada de prueba");
    ASSERT_TRUE(picture.save(path, "png"));
    const QImage image = lirana::decodePicture(path);
    EXPECT_EQ(image.pixelColor(1, 1).alpha(), 0);
    EXPECT_EQ(image.pixelColor(0, 0), QColor(0, 0, 255));
}

TEST(Picture, BuiltInCoverDecodesThroughLibjpeg)
{
    QFile resource(":/lirana/portada.jpg");
    ASSERT_TRUE(resource.open(QIODevice::ReadOnly));
    // The bytes go straight to decodeJpeg, so neither the file extension nor the opening of a file
    // plays a part. 1200 × 800 is also the picture size in the "cover_on_screen" case further
    // down.
    EXPECT_EQ(lirana::decodeJpeg(resource.readAll()).size(), QSize(1200, 800));
}

// Each damage is made from a sound file of the same type.
struct DamageCase {
    const char *name;
    // Both the extension of the two files and the format name handed to Qt's writer, so it must be
    // valid as either.
    const char *extension;
    std::function<QByteArray(const QByteArray &)> damage;
};

void PrintTo(const DamageCase &c, std::ostream *os)
{
    *os << c.name;
}

class DamagedPicture : public ::testing::TestWithParam<DamageCase> {};

TEST_P(DamagedPicture, IsAClearErrorNamingTheFile)
{
    QTemporaryDir dir;
    const QString good = dir.filePath(QString("good.") + GetParam().extension);
    const QString bad = dir.filePath(QString("bad.") + GetParam().extension);
    ASSERT_TRUE(QImage(QSize(400, 300), QImage::Format_RGB32).save(good, GetParam().extension));
    writeBytes(bad, GetParam().damage(fileBytes(good)));
    const QString error = errorOf([&] { lirana::decodePicture(bad); });
    EXPECT_TRUE(error.contains(bad)) << error.toStdString();
    // The message must be more than ten characters longer than the path, so one that only repeats
    // the file name does not pass.
    EXPECT_GT(error.size(), bad.size() + 10) << "the reason is given: " << error.toStdString();
}

QByteArray half(const QByteArray &bytes)
{
    return bytes.left(bytes.size() / 2);
}

// Overwrites the middle third and keeps the length, the start and the end. For 300 bytes, indexes
// 100 to 199 change, and index 100 gets 700 modulo 256, which is 188. The pattern is fixed, so
// each run damages the same way.
QByteArray scrambledMiddle(const QByteArray &bytes)
{
    QByteArray out = bytes;
    for (qsizetype i = out.size() / 3; i < 2 * out.size() / 3; ++i)
        out[i] = char(i * 7);
    return out;
}

QByteArray garbage(const QByteArray &)
{
    return QByteArray("this is not a picture at all");
}

// Forty bytes still begin like a JPEG but cannot hold even one quantisation table, which has 64
// values.
QByteArray headerOnly(const QByteArray &bytes)
{
    return bytes.left(40);
}

// After the header, a metadata chunk that claims far more bytes than the file
// holds (its claim alone once cost an allocation of that size).
QByteArray chunkClaimingAGigabyte(const QByteArray &bytes)
{
    // The PNG signature takes 8 bytes. The header chunk takes 25: length 4, type 4, data 13 and
    // checksum 4.
    constexpr int kSignatureAndHeader = 8 + 25;
    // A chunk starts with its length as four big-endian bytes, here over a thousand million, yet
    // only four bytes of data follow the type. The literal is split because a hex escape would
    // otherwise swallow the "e" of "eXIf". The explicit 12 is needed because of the zero byte,
    // where a C string would end.
    const QByteArray claim("\x4e\x47\xdb\xb3" "eXIf" "MM\x00\x2a", 12);
    return bytes.left(kSignatureAndHeader) + claim;
}

INSTANTIATE_TEST_SUITE_P(
    Damage, DamagedPicture,
    ::testing::Values(DamageCase{"jpeg_truncated", "jpg", half},
                      DamageCase{"jpeg_scrambled", "jpg", scrambledMiddle},
                      DamageCase{"jpeg_garbage", "jpg", garbage},
                      DamageCase{"jpeg_header_only", "jpg", headerOnly},
                      DamageCase{"png_truncated", "png", half},
                      DamageCase{"png_scrambled", "png", scrambledMiddle},
                      DamageCase{"png_garbage", "png", garbage},
                      DamageCase{"png_chunk_claiming_a_gigabyte", "png", chunkClaimingAGigabyte},
                      DamageCase{"tiff_garbage", "tiff", garbage},
                      DamageCase{"tiff_truncated", "tiff", half},
                      DamageCase{"bmp_garbage", "bmp", garbage},
                      DamageCase{"ico_garbage", "ico", garbage}),
    lirana::test::ByName());

TEST(Picture, UnknownExtensionNamesIt)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("cover.gif");
    // Qt reads GIF but has no writer for it, so the second operand normally creates an empty file.
    // Either way the file exists, and the error can only be about its extension.
    ASSERT_TRUE(sample().save(path, "gif") || QFile(path).open(QIODevice::WriteOnly));
    EXPECT_EQ(errorOf([&] { lirana::decodePicture(path); }),
              "Unknown picture file extension (.gif)");
    // This file and the next are never created, so the extension must be judged before the file is
    // opened. It is quoted as written, capital included, and a name without a dot leaves only the
    // dot in the message.
    EXPECT_EQ(errorOf([&] { lirana::decodePicture(dir.filePath("cover.Gif")); }),
              "Unknown picture file extension (.Gif)");
    EXPECT_EQ(errorOf([&] { lirana::decodePicture(dir.filePath("cover")); }),
              "Unknown picture file extension (.)");
}

TEST(Picture, MetafilesHaveNoDecoder)
{
    for (const char *name : {"a.wmf", "b.EMF"}) {
        // Nothing exists under this path, so the expected text appears only if the extension is
        // refused before any attempt to open the file.
        const QString error = errorOf([&] { lirana::decodePicture(QString("/nowhere/") + name); });
        EXPECT_TRUE(error.contains(QString::fromUtf8("no hay un decodificador")))
            << error.toStdString();
    }
}

TEST(Picture, MissingFileIsAClearError)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("absent.png");
    const QString error = errorOf([&] { lirana::decodePicture(path); });
    EXPECT_EQ(error, QString::fromUtf8("No se puede abrir el archivo \"%1\". No existe el archivo o "
                                       "la carpeta").arg(path));
}

TEST(Picture, BitmapIsTransparentWhereItHasItsBottomLeftColour)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("keyed.bmp");
    // Row 0 is the top, so the bottom-left pixel is (0, 2), and its blue becomes the transparent
    // colour. RGB32 carries no alpha: transparency in the result can come only from the decoder.
    QImage bitmap(4, 3, QImage::Format_RGB32);
    bitmap.fill(QColor(0, 0, 255));
    bitmap.setPixelColor(1, 0, QColor(255, 0, 0));
    bitmap.setPixelColor(2, 1, QColor(0, 0, 254));
    ASSERT_TRUE(bitmap.save(path, "bmp"));

    const QImage image = lirana::decodePicture(path);
    ASSERT_EQ(image.size(), QSize(4, 3));
    EXPECT_EQ(image.pixelColor(0, 2).alpha(), 0) << "bottom-left";
    EXPECT_EQ(image.pixelColor(3, 0).alpha(), 0) << "same colour elsewhere";
    EXPECT_EQ(image.pixelColor(1, 0), QColor(255, 0, 0));
    // The blue differs by one, 254 against 255, so the match has to be exact. Comparing QColor
    // values also compares alpha, so this pixel must be opaque.
    EXPECT_EQ(image.pixelColor(2, 1), QColor(0, 0, 254)) << "a near colour stays";
}

TEST(Picture, OtherFormatsKeepTheirBottomLeftColour)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("plain.png");
    ASSERT_TRUE(sample().save(path, "png"));
    EXPECT_EQ(lirana::decodePicture(path).pixelColor(0, kHeight - 1).alpha(), 255);
}

struct FitCase {
    const char *name;
    QSize picture;
    QRect area;
    QRect expected;
};

void PrintTo(const FitCase &c, std::ostream *os)
{
    *os << c.name;
}

class FitCentred : public ::testing::TestWithParam<FitCase> {};

TEST_P(FitCentred, KeepsAspectAndCentres)
{
    EXPECT_EQ(lirana::fitCentred(GetParam().picture, GetParam().area), GetParam().expected);
}

// In the first case the width is the tighter side: 854 × 800 / 1200 gives 569 rows. Of the 3 spare
// rows 1 goes above, so the top is 5 + 1 = 6. Small pictures are enlarged to fill the area, and an
// empty picture or area gives a null rectangle.
INSTANTIATE_TEST_SUITE_P(
    Cases, FitCentred,
    ::testing::Values(
        // The built-in cover on the cover screen's picture area.
        FitCase{"cover_on_screen", {1200, 800}, {4, 5, 854, 572}, {4, 6, 854, 569}},
        FitCase{"wide_reduced", {400, 100}, {0, 0, 200, 200}, {0, 75, 200, 50}},
        FitCase{"tall_reduced", {100, 400}, {0, 0, 200, 200}, {75, 0, 50, 200}},
        FitCase{"small_enlarged", {10, 5}, {0, 0, 300, 300}, {0, 75, 300, 150}},
        FitCase{"same_aspect_fills", {30, 20}, {10, 10, 90, 60}, {10, 10, 90, 60}},
        FitCase{"offset_area", {16, 16}, {100, 50, 40, 20}, {110, 50, 20, 20}},
        FitCase{"empty_picture", {0, 0}, {0, 0, 100, 100}, {}},
        FitCase{"empty_area", {10, 10}, {5, 5, 0, 0}, {}}),
    lirana::test::ByName());

} // namespace

namespace {

// A picture's header made to claim another size; the data stays small.
QByteArray claimSize(const QString &format, quint32 width, quint32 height)
{
    // Starts from a real file of sample() and overwrites only the size fields, whose place and
    // byte order depend on the format. A format with no branch below comes back unchanged.
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    sample().save(&out, format.toLatin1().constData());
    QByteArray bytes = out.data();
    const auto putBig16 = [&bytes](qsizetype at, quint32 v) {
        bytes[at] = char(v >> 8);
        bytes[at + 1] = char(v);
    };
    const auto putBig32 = [&](qsizetype at, quint32 v) {
        putBig16(at, v >> 16);
        putBig16(at + 2, v & 0xFFFF);
    };
    if (format == "jpg") {
        qsizetype sof = bytes.indexOf("\xFF\xC0");
        if (sof < 0)
            sof = bytes.indexOf("\xFF\xC2"); // progressive
        // After the two marker bytes come a two-byte length and one byte of precision, so the
        // height is at 5 and the width at 7. Both are 16-bit, which caps a claim at 65535.
        putBig16(sof + 5, height);
        putBig16(sof + 7, width);
    } else if (format == "png") {
        // Signature, chunk length and chunk type take 16 bytes; width and height follow, four
        // bytes each.
        putBig32(16, width);
        putBig32(20, height);
        // The checksum covers the chunk's type and its 13 data bytes, 17 from offset 12, and is
        // stored right after them at 29. It must be computed after the size is changed, or the
        // file would be damaged in a second way and could be refused for that instead.
        const auto crc = crc32(0, reinterpret_cast<const Bytef *>(bytes.constData() + 12), 17);
        putBig32(29, quint32(crc));
    } else if (format == "bmp") {
        for (int i = 0; i < 4; ++i) {
            // BMP fields are little-endian, lowest byte first: 12000, hexadecimal 2EE0, is written
            // E0 2E 00 00.
            bytes[18 + i] = char(width >> (8 * i));
            bytes[22 + i] = char(height >> (8 * i));
        }
    }
    return bytes;
}

struct OversizeCase {
    const char *name;
    const char *format;
    quint32 width, height;
};

void PrintTo(const OversizeCase &c, std::ostream *os)
{
    *os << c.name;
}

class OversizedPicture : public ::testing::TestWithParam<OversizeCase> {};

// The claimed size is refused with our own error, raised from the header
// before the decoder allocates anything for the pixels (a 345-byte JPEG
// claiming 65500 × 65500 would otherwise ask for gigabytes first).
TEST_P(OversizedPicture, IsRefusedFromItsHeader)
{
    const OversizeCase &c = GetParam();
    QTemporaryDir dir;
    const QString path = dir.filePath(QString("big.") + c.format);
    writeBytes(path, claimSize(c.format, c.width, c.height));
    // The shown size is small, but the limit concerns the size the file claims, so asking for a
    // reduced picture does not get round it.
    const QString error = errorOf([&] { lirana::decodePicture(path, QSize(854, 572)); });
    EXPECT_TRUE(error.contains(QString::fromUtf8("%1 × %2 píxeles").arg(c.width).arg(c.height)))
        << error.toStdString();
    EXPECT_TRUE(error.contains("100 megapíxeles")) << error.toStdString();
}

// The claims come to about 4290, 400 and 144 megapixels, all above 100. The bitmap is also over
// its own limit of 12, so this case fixes which check comes first: the general one.
INSTANTIATE_TEST_SUITE_P(Headers, OversizedPicture,
                         ::testing::Values(OversizeCase{"jpeg", "jpg", 65500, 65500},
                                           OversizeCase{"png", "png", 20000, 20000},
                                           OversizeCase{"bmp", "bmp", 12000, 12000}),
                         lirana::test::ByName());

// A progressive JPEG holds all its coefficients while it decodes: one
// needing more than the margin is refused before they are allocated.
TEST(OversizedPicture, ProgressiveJpegNeedingTooMuchMemoryIsRefused)
{
    QTemporaryDir dir;
    const QString small = dir.filePath("progresiva.jpg");
    QImageWriter writer(small, "jpg");
    writer.setProgressiveScanWrite(true);
    ASSERT_TRUE(writer.write(sample()));
    const QString path = dir.filePath("grande-progresiva.jpg");
    QByteArray bytes = fileBytes(small);
    const qsizetype sof = bytes.indexOf("\xFF\xC2");
    // Without the marker the result is -1, and the writes below would land on bytes 4 to 7 of the
    // file.
    ASSERT_GE(sof, 0) << "not progressive";
    // 9000 × 9000 is 81 megapixels, below the general limit of 100, so the refusal has to come
    // from the memory estimate. With two bytes per coefficient, the brightness channel alone would
    // need 162 MB.
    for (const auto &[at, value] : {std::pair{sof + 5, 9000}, {sof + 7, 9000}}) {
        bytes[at] = char(value >> 8);
        bytes[at + 1] = char(value & 0xFF);
    }
    writeBytes(path, bytes);
    EXPECT_EQ(errorOf([&] { lirana::decodePicture(path, QSize(854, 572)); }),
              QString::fromUtf8("No se puede leer la imagen \"%1\": decodificarla necesita más "
                                "de 48 MB de memoria; guárdela en otro formato o más pequeña")
                  .arg(path));
}

// Qt reads a bitmap whole before it can be reduced: only one that fits in
// the decoding margin is read at all.
TEST(OversizedPicture, BitmapTooLargeToReadWholeIsRefused)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("grande.bmp");
    // 25 megapixels lies between the bitmap limit of 12 and the general limit of 100, so only the
    // bitmap check can refuse it.
    writeBytes(path, claimSize("bmp", 5000, 5000));
    EXPECT_EQ(errorOf([&] { lirana::decodePicture(path, QSize(854, 572)); }),
              QString::fromUtf8("No se puede leer la imagen \"%1\": 5000 × 5000 píxeles es "
                                "demasiado grande para una imagen BMP: como máximo 12 megapíxeles")
                  .arg(path));
}

TEST(OversizedPicture, TheLimitItselfIsAllowed)
{
    // The limit is inclusive: exactly 100 million pixels pass, and one more row, 100,010,000, is
    // refused.
    EXPECT_NO_THROW(lirana::checkPictureSize(10000, 10000));
    EXPECT_THROW(lirana::checkPictureSize(10000, 10001), lirana::Error);
}

struct ReducedCase {
    const char *name;
    std::function<void(const QString &, const QImage &)> make;
    QSize size;
};

void PrintTo(const ReducedCase &c, std::ostream *os)
{
    *os << c.name;
}

// Left half red, right half blue.
QImage halves(const QSize &size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(QColor(220, 20, 20));
    // The painter is a temporary, so it is gone before the image is returned. Widths should be
    // even: with a width of 5, columns 2 and 3 turn blue and column 4 stays red.
    QPainter(&image).fillRect(size.width() / 2, 0, size.width() / 2, size.height(),
                              QColor(20, 20, 220));
    return image;
}

class ReducedPicture : public ::testing::TestWithParam<ReducedCase> {};

// A picture larger than where it is shown is kept at the shown size only,
// aspect kept, its content intact.
TEST_P(ReducedPicture, IsKeptAtTheShownSize)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(GetParam().name);
    GetParam().make(path, halves(GetParam().size));
    const QImage kept = lirana::decodePicture(path, QSize(854, 572));
    // Every case has a 3:2 picture, so one expected size serves them all: 854 wide gives 569 rows.
    // A new case needs the same proportions.
    EXPECT_EQ(kept.size(), QSize(854, 569));
    // Green and alpha are not compared. The halves differ by 200 in red and in blue, so a
    // tolerance of 40 absorbs JPEG loss and still tells them apart.
    const auto near = [](QColor a, QColor b) {
        return std::abs(a.red() - b.red()) < 40 && std::abs(a.blue() - b.blue()) < 40;
    };
    // A bitmap's bottom-left colour, red here, is its transparent one.
    const bool bitmap = QString(GetParam().name).endsWith(".bmp");
    // The halves meet at column 427 of the kept picture. Points are taken well inside each half
    // and at the outermost corners, where a reduction that ran past the edge would show.
    for (const QPoint at : {QPoint(100, 300), QPoint(0, 0)}) {
        if (bitmap)
            EXPECT_EQ(kept.pixelColor(at).alpha(), 0);
        else
            EXPECT_TRUE(near(kept.pixelColor(at), QColor(220, 20, 20)));
    }
    EXPECT_TRUE(near(kept.pixelColor(750, 300), QColor(20, 20, 220)));
    EXPECT_TRUE(near(kept.pixelColor(853, 568), QColor(20, 20, 220)));
    EXPECT_EQ(kept.pixelColor(853, 568).alpha(), 255);
}

std::function<void(const QString &, const QImage &)> savedBy(const char *format)
{
    return [format](const QString &path, const QImage &image) {
        ASSERT_TRUE(image.save(path, format));
    };
}

// Each picture is larger than 854 × 572, or nothing would be reduced. The bitmap, at 6 megapixels,
// must also stay under the 12 allowed for its type.
INSTANTIATE_TEST_SUITE_P(
    Types, ReducedPicture,
    ::testing::Values(ReducedCase{"big.jpg", savedBy("jpg"), QSize(6000, 4000)},
                      ReducedCase{"big.png", savedBy("png"), QSize(3000, 2000)},
                      ReducedCase{"interlaced.png",
                                  [](const QString &path, const QImage &image) {
                                      // Qt saves an ordinary PNG first and ImageMagick rewrites it
                                      // interlaced. The intermediate file sits beside the result,
                                      // so the temporary folder's removal takes it too.
                                      const QString plain = path + ".plain.png";
                                      ASSERT_TRUE(image.save(plain, "png"));
                                      convert({plain, "-interlace", "PNG", path});
                                  },
                                  QSize(1800, 1200)},
                      ReducedCase{"big.bmp", savedBy("bmp"), QSize(3000, 2000)},
                      ReducedCase{"big.tif", savedBy("tiff"), QSize(3000, 2000)}),
    lirana::test::ByName());

struct OrientationCase {
    const char *name;
    const char *orient; // ImageMagick's name for the TIFF orientation tag
    // The colour expected in the first rows of the decoded picture: red when rows are stored from
    // the top, blue when they are stored from the bottom.
    QColor top;         // the file's first rows are red, its last ones blue
};

void PrintTo(const OrientationCase &c, std::ostream *os)
{
    *os << c.name;
}

class TiffOrientation : public ::testing::TestWithParam<OrientationCase> {};

// Read whole or in bands into a reduced picture, a TIFF stored from the
// bottom shows its last rows at the top.
TEST_P(TiffOrientation, IsShownTheRightWayUp)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("orientada.tif");
    // Two 40 × 300 blocks are stacked into a 40 × 600 picture. Zip compression loses nothing, so
    // the colours can be compared exactly.
    convert({"-size", "40x300", "xc:red", "(", "-size", "40x300", "xc:blue", ")", "-append",
             "-orient", GetParam().orient, "-compress", "zip", path});
    // The invalid QSize() asks for the full picture. With 10 × 60 the height decides, a tenth of
    // 600, and the width becomes 4.
    for (const QSize shown : {QSize(), QSize(10, 60)}) {
        const QImage image = lirana::decodePicture(path, shown);
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ(image.pixelColor(image.width() / 2, 1), GetParam().top)
            << "shown at " << shown.width() << "x" << shown.height();
        EXPECT_NE(image.pixelColor(image.width() / 2, image.height() - 2), GetParam().top);
    }
}

INSTANTIATE_TEST_SUITE_P(Tags, TiffOrientation,
                         ::testing::Values(OrientationCase{"top_left", "top-left", QColor(Qt::red)},
                                           OrientationCase{"bottom_left", "bottom-left",
                                                           QColor(Qt::blue)}),
                         lirana::test::ByName());

TEST(ReducedPicture, SmallerThanShownStaysAsItIs)
{
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    sample().save(&out, "jpg");
    // A picture that already fits is not enlarged when decoded, unlike in fitCentred, which scales
    // small pictures up for display.
    EXPECT_EQ(lirana::decodeJpeg(out.data(), QSize(854, 572)).size(), kSampleSize);
    // An invalid shown size sets no bound, so the picture keeps its own size.
    EXPECT_EQ(lirana::keptSize(QSize(100, 50), QSize()), QSize(100, 50));
}

} // namespace
