// TIFF through libtiff when the build has it (built into the TIFF module,
// see decodeTiff), else through Qt's image plugin. libtiff reports errors through a callback that returns, so no jump
// is needed; the handle-bound handler keeps its English text off stderr.

#include "settings/picture.h"

#include "core/errors.h"
#include "settings/pictureassembler.h"
#include "settings/settingsconstants.h"

#ifdef LIRANA_HAVE_TIFF
#include <tiffio.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>
#endif

namespace lirana {

#ifdef LIRANA_HAVE_TIFF
namespace {

// libtiff sizes its own buffers (strips, tiles) from the file's fields; a
// tiny file may claim gigabytes.
constexpr tmsize_t kMaxLibtiffAllocation = tmsize_t(settings::kDecodeMarginBytes);

struct TiffSource {
    const char *data;
    toff_t size;
    toff_t position;
};

TiffSource &sourceOf(thandle_t handle)
{
    return *static_cast<TiffSource *>(handle);
}

tmsize_t readData(thandle_t handle, void *out, tmsize_t count)
{
    TiffSource &source = sourceOf(handle);
    if (count <= 0 || source.position >= source.size)
        return 0;
    const toff_t n = std::min<toff_t>(toff_t(count), source.size - source.position);
    std::memcpy(out, source.data + source.position, n);
    source.position += n;
    return tmsize_t(n);
}

tmsize_t writeNothing(thandle_t, void *, tmsize_t)
{
    return 0;
}

toff_t seekData(thandle_t handle, toff_t offset, int whence)
{
    TiffSource &source = sourceOf(handle);
    const toff_t base = whence == SEEK_CUR ? source.position : whence == SEEK_END ? source.size : 0;
    source.position = base + offset;
    return source.position;
}

int closeNothing(thandle_t)
{
    return 0;
}

toff_t sizeOf(thandle_t handle)
{
    return sourceOf(handle).size;
}

// Handled: nothing goes to stderr. The operator reads our own reason.
int quiet(TIFF *, void *, const char *, const char *, va_list)
{
    return 1;
}

struct CloseTiff {
    void operator()(TIFF *tiff) const { TIFFClose(tiff); }
};
struct FreeOptions {
    void operator()(TIFFOpenOptions *options) const { TIFFOpenOptionsFree(options); }
};

bool isTiff(const QByteArray &data)
{
    for (const char *magic : {"II*\0", "MM\0*", "II+\0", "MM\0+"})
        if (data.startsWith(QByteArrayView(magic, 4)))
            return true;
    return false;
}

struct EndRgba {
    TIFFRGBAImage &image;
    ~EndRgba() { TIFFRGBAImageEnd(&image); }
};

// Orientations whose first row is the picture's bottom one.
bool startsAtTheBottom(uint16_t orientation)
{
    return orientation == ORIENTATION_BOTLEFT || orientation == ORIENTATION_BOTRIGHT
           || orientation == ORIENTATION_LEFTBOT || orientation == ORIENTATION_RIGHTBOT;
}

} // namespace

QImage decodeTiffWithLibtiff(const QByteArray &data, const QSize &shownSize)
{
    const auto damaged = [] { return Error(QString::fromUtf8(settings::kDamagedData)); };
    if (!isTiff(data))
        throw Error(QString::fromUtf8(settings::kNotOfType).arg(QLatin1String("TIFF")));
    TiffSource source{data.constData(), toff_t(data.size()), 0};
    std::unique_ptr<TIFFOpenOptions, FreeOptions> options(TIFFOpenOptionsAlloc());
    TIFFOpenOptionsSetErrorHandlerExtR(options.get(), quiet, nullptr);
    TIFFOpenOptionsSetWarningHandlerExtR(options.get(), quiet, nullptr);
    TIFFOpenOptionsSetMaxSingleMemAlloc(options.get(), kMaxLibtiffAllocation);
    // "m": read through our callbacks, never a memory map of a file.
    std::unique_ptr<TIFF, CloseTiff> tiff(TIFFClientOpenExt("picture", "rm", &source, readData,
                                                            writeNothing, seekData, closeNothing,
                                                            sizeOf, nullptr, nullptr,
                                                            options.get()));
    if (!tiff)
        throw damaged();
    uint32_t width = 0, height = 0;
    TIFFGetField(tiff.get(), TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tiff.get(), TIFFTAG_IMAGELENGTH, &height);
    // Before anything is allocated for the pixels.
    checkPictureSize(width, height);

    // The picture is read in bands, one strip or one row of tiles high, each
    // put into the kept picture before the next is read.
    uint32_t band = 0;
    uint64_t block = 0;
    if (TIFFIsTiled(tiff.get())) {
        TIFFGetField(tiff.get(), TIFFTAG_TILELENGTH, &band);
        block = TIFFTileSize64(tiff.get());
    } else {
        TIFFGetFieldDefaulted(tiff.get(), TIFFTAG_ROWSPERSTRIP, &band);
        block = TIFFStripSize64(tiff.get());
    }
    band = std::clamp<uint32_t>(band, 1, height);
    uint16_t planar = PLANARCONFIG_CONTIG, samples = 1;
    TIFFGetFieldDefaulted(tiff.get(), TIFFTAG_PLANARCONFIG, &planar);
    TIFFGetFieldDefaulted(tiff.get(), TIFFTAG_SAMPLESPERPIXEL, &samples);
    if (planar == PLANARCONFIG_SEPARATE)
        block *= samples;  // one block of each plane is held at once
    const uint64_t bandBytes = uint64_t(width) * band * sizeof(uint32_t);
    if (block == 0 || bandBytes + block > uint64_t(settings::kDecodeMarginBytes))
        throw Error(QString::fromUtf8(settings::kNeedsTooMuchMemory)
                        .arg(settings::kDecodeMarginBytes / settings::kBytesPerMegabyte));

    char reason[1024] = {};
    TIFFRGBAImage image{};
    if (!TIFFRGBAImageOK(tiff.get(), reason) || !TIFFRGBAImageBegin(&image, tiff.get(), 1, reason))
        throw damaged();
    const EndRgba end{image};
    image.req_orientation = ORIENTATION_TOPLEFT;
    const bool fromBottom = startsAtTheBottom(image.orientation);

    const QSize full{int(width), int(height)};
    PictureAssembler out(full, keptSize(full, shownSize), !fromBottom);
    // libtiff's RGBA words are R, G, B, A in memory on this byte order.
    static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN, "RGBA words are read as bytes");
    std::vector<uint32_t> pixels(std::size_t(width) * band);
    for (uint32_t top = 0; top < height; top += band) {
        const uint32_t rows = std::min(band, height - top);
        image.row_offset = int(top);
        image.col_offset = 0;
        if (!TIFFRGBAImageGet(&image, pixels.data(), width, rows))
            throw damaged();
        // The band comes top row first; a picture stored from the bottom
        // has its file's rows from the other end.
        const uint32_t first = fromBottom ? height - top - rows : top;
        for (uint32_t r = 0; r < rows; ++r)
            out.addRun(first + r, 0, 1,
                       reinterpret_cast<const uchar *>(pixels.data() + std::size_t(r) * width),
                       width);
    }
    return out.finish();
}

#else

QImage decodeTiff(const QByteArray &data, const QSize &shownSize)
{
    return decodeWithQt(data, "tiff", shownSize);
}

#endif

} // namespace lirana

#ifdef LIRANA_HAVE_TIFF
extern "C" const lirana::TiffModule *lirana_tiff_module()
{
    static const lirana::TiffModule module{&lirana::decodeTiffWithLibtiff};
    return &module;
}
#endif
