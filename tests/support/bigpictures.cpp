/*
 * Encodes a four-part colour pattern as PNG, JPEG or TIFF and tells which colour a point of it
 * should show once reduced. writeBigPicture picks the encoder by kind, and each encoder asks
 * patternRow for its pixels, one row at a time in a reused buffer. Errors come back as false:
 * libpng and libjpeg jump out to a setjmp point, while libtiff returns a code that is checked.
 * bigPictureColourAt shares the colour constants with patternRow, and the two must keep the same
 * quadrant borders.
 */
#include "bigpictures.h"

#include <QFile>

#include <jpeglib.h>
#include <png.h>
#ifdef LIRANA_HAVE_TIFF
#include <tiffio.h>
#endif

#include <csetjmp>
#include <cstdio>
#include <memory>
#include <vector>

namespace lirana::test {
namespace {

constexpr int kChannels = 3;
const QColor kTopLeft(220, 20, 20), kTopRight(20, 200, 20), kBottomLeft(20, 20, 220);
// The mean of equal parts black and white, 127.5, rounded up.
constexpr int kStripesGrey = 128;

// Row y of the pattern, RGB.
void patternRow(const QSize &size, int y, std::vector<unsigned char> &row)
{
    row.resize(std::size_t(size.width()) * kChannels);
    // Halves round down, so an odd size gives the extra row or column to the bottom or right:
    // width 5 has columns 0 and 1 left, 2 to 4 right.
    const bool top = y < size.height() / 2;
    const int half = size.width() / 2;
    // The stripes depend on y as a row of the whole picture, even black and odd white, so callers
    // must pass that and not a row within a tile.
    for (int x = 0; x < size.width(); ++x) {
        QColor c;
        if (top)
            c = x < half ? kTopLeft : kTopRight;
        else if (x < half)
            c = kBottomLeft;
        else
            c = (y % 2) ? Qt::white : Qt::black;
        unsigned char *p = &row[std::size_t(x) * kChannels];
        p[0] = uchar(c.red());
        p[1] = uchar(c.green());
        p[2] = uchar(c.blue());
    }
}

struct CloseFile {
    void operator()(FILE *f) const { std::fclose(f); }
};
using File = std::unique_ptr<FILE, CloseFile>;

// Gives a null pointer when the file cannot be opened; callers test for it before writing.
File openForWriting(const QString &path)
{
    return File(std::fopen(QFile::encodeName(path).constData(), "wb"));
}

// An error inside libpng jumps back to the setjmp, which then returns non-zero and makes this
// return false. The jump needs this frame still active, so the libpng calls that write sit in the
// same function; writePng frees the structs on either outcome.
bool writePngRows(png_structp png, png_infop info, FILE *out, const QSize &size, bool interlaced)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_init_io(png, out);
    png_set_IHDR(png, info, png_uint_32(size.width()), png_uint_32(size.height()), 8,
                 PNG_COLOR_TYPE_RGB, interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_filter(png, 0, PNG_FILTER_NONE);
    png_set_compression_level(png, 6);
    png_write_info(png, info);
    // libpng takes whole rows in every pass and keeps each pass's pixels.
    const int passes = png_set_interlace_handling(png);
    std::vector<unsigned char> row;
    // There are 7 passes for Adam7 and 1 otherwise, each over the full height. This works only
    // because patternRow gives the same pixels for the same y every time.
    for (int pass = 0; pass < passes; ++pass)
        for (int y = 0; y < size.height(); ++y) {
            patternRow(size, y, row);
            png_write_row(png, row.data());
        }
    png_write_end(png, nullptr);
    return true;
}

bool writePng(const QSize &size, const QString &path, bool interlaced)
{
    const File out = openForWriting(path);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    const bool ok = out && info && writePngRows(png, info, out.get(), size, interlaced);
    // Accepts null for either struct, so this one exit serves a failed creation and a failed write
    // too. The file closes after it, when out goes out of scope.
    png_destroy_write_struct(&png, &info);
    return ok;
}

// Keeps the jump target beside the libjpeg state, since the error handler receives only the
// compressor and reaches the target through client_data.
struct JpegWriter {
    jpeg_compress_struct info;
    jpeg_error_mgr errors;
    std::jmp_buf escape;
};

// Replaces libjpeg's default handler, which ends the process. It must not return, because libjpeg
// does not expect to go on after an error.
[[noreturn]] void jpegFail(j_common_ptr common)
{
    std::longjmp(static_cast<JpegWriter *>(common->client_data)->escape, 1);
}

bool writeJpegRows(JpegWriter *w, FILE *out, const QSize &size)
{
    // Set before jpeg_create_compress, so that an error there lands here as well. That call clears
    // the struct but keeps err and client_data, which writeJpeg has filled in.
    if (setjmp(w->escape))
        return false;
    jpeg_create_compress(&w->info);
    jpeg_stdio_dest(&w->info, out);
    w->info.image_width = JDIMENSION(size.width());
    w->info.image_height = JDIMENSION(size.height());
    w->info.input_components = kChannels;
    w->info.in_color_space = JCS_RGB;
    // Needs in_color_space to be set already, and would overwrite a quality chosen earlier, so it
    // stands between the two.
    jpeg_set_defaults(&w->info);
    jpeg_set_quality(&w->info, 90, TRUE);
    jpeg_start_compress(&w->info, TRUE);
    std::vector<unsigned char> row;
    for (int y = 0; y < size.height(); ++y) {
        patternRow(size, y, row);
        JSAMPROW p = row.data();
        jpeg_write_scanlines(&w->info, &p, 1);
    }
    jpeg_finish_compress(&w->info);
    return true;
}

bool writeJpeg(const QSize &size, const QString &path)
{
    const File out = openForWriting(path);
    if (!out)
        return false;
    // Zeroed so that jpeg_destroy_compress below finds a null memory manager and does nothing if
    // creation failed early.
    JpegWriter w{};
    w.info.err = jpeg_std_error(&w.errors);
    w.errors.error_exit = jpegFail;
    w.info.client_data = &w;
    const bool ok = writeJpegRows(&w, out.get(), size);
    jpeg_destroy_compress(&w.info);
    return ok;
}

#ifdef LIRANA_HAVE_TIFF
// TIFFClose also writes pending data and the directory, so the file is complete only once the
// pointer is released.
struct CloseTiff {
    void operator()(TIFF *t) const { TIFFClose(t); }
};

constexpr uint32_t kTileSide = 256;

bool writeTiff(BigPicture kind, const QSize &size, const QString &path)
{
    std::unique_ptr<TIFF, CloseTiff> tiff(TIFFOpen(QFile::encodeName(path).constData(), "w"));
    if (!tiff)
        return false;
    TIFF *t = tiff.get();
    const auto width = uint32_t(size.width()), height = uint32_t(size.height());
    // TIFFSetField is variadic and converts nothing: each value must already have the width its
    // tag expects, hence the casts to 16 bits and the 32-bit sizes.
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, height);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, uint16_t(kChannels));
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, uint16_t(8));
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, uint16_t(PHOTOMETRIC_RGB));
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, uint16_t(PLANARCONFIG_CONTIG));
    TIFFSetField(t, TIFFTAG_COMPRESSION, uint16_t(COMPRESSION_ADOBE_DEFLATE));
    std::vector<unsigned char> row;
    if (kind != BigPicture::TiledTiff) {
        // A strip as high as the picture makes one single strip. The default size is worked out
        // from the row length, so width, samples and bits must be set before.
        TIFFSetField(t, TIFFTAG_ROWSPERSTRIP,
                     kind == BigPicture::SingleStripTiff ? height : TIFFDefaultStripSize(t, 0));
        for (uint32_t y = 0; y < height; ++y) {
            patternRow(size, int(y), row);
            if (TIFFWriteScanline(t, row.data(), y, 0) < 0)
                return false;
        }
        return true;
    }
    TIFFSetField(t, TIFFTAG_TILEWIDTH, kTileSide);
    TIFFSetField(t, TIFFTAG_TILELENGTH, kTileSide);
    // One row of tiles at a time: its rows of the pattern, then each tile.
    std::vector<unsigned char> band(std::size_t(width) * kTileSide * kChannels);
    std::vector<unsigned char> tile(std::size_t(kTileSide) * kTileSide * kChannels);
    // With a height of 10000 the last band starts at 9984 and holds 16 rows; the bounds on top + r
    // stop there.
    for (uint32_t top = 0; top < height; top += kTileSide) {
        for (uint32_t r = 0; r < kTileSide && top + r < height; ++r) {
            patternRow(size, int(top + r), row);
            std::copy(row.begin(), row.end(), band.begin() + std::ptrdiff_t(r) * std::ptrdiff_t(row.size()));
        }
        for (uint32_t left = 0; left < width; left += kTileSide) {
            // Tiles are stored at full size even past the picture's edge. Clearing keeps pixels of
            // the tile before out of that margin.
            std::fill(tile.begin(), tile.end(), 0);
            for (uint32_t r = 0; r < kTileSide && top + r < height; ++r)
                for (uint32_t c = 0; c < kTileSide && left + c < width; ++c)
                    for (int k = 0; k < kChannels; ++k)
                        tile[(std::size_t(r) * kTileSide + c) * kChannels + std::size_t(k)] =
                            band[(std::size_t(r) * width + left + c) * kChannels + std::size_t(k)];
            if (TIFFWriteTile(t, tile.data(), left, top, 0, 0) < 0)
                return false;
        }
    }
    return true;
}
#endif

} // namespace

// Without libtiff the three TIFF kinds return false and leave the path untouched, so false can
// also mean that the format is not built in.
bool writeBigPicture(BigPicture kind, const QSize &size, const QString &path)
{
    switch (kind) {
    case BigPicture::Png:
        return writePng(size, path, false);
    case BigPicture::InterlacedPng:
        return writePng(size, path, true);
    case BigPicture::Jpeg:
        return writeJpeg(size, path);
    case BigPicture::DeflateTiff:
    case BigPicture::TiledTiff:
    case BigPicture::SingleStripTiff:
#ifdef LIRANA_HAVE_TIFF
        return writeTiff(kind, size, path);
#else
        return false;
#endif
    }
    return false;
}

// Exactly 0.5 counts as right or bottom, as in patternRow: (0.75, 0.75) gives the grey, (0.25,
// 0.75) the blue.
QColor bigPictureColourAt(double x, double y)
{
    if (y < 0.5)
        return x < 0.5 ? kTopLeft : kTopRight;
    return x < 0.5 ? kBottomLeft : QColor(kStripesGrey, kStripesGrey, kStripesGrey);
}

} // namespace lirana::test
