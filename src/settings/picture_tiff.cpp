// TIFF through libtiff when the build has it, else through Qt's image
// plugin. libtiff reports errors through a callback that returns, so no jump
// is needed; the handle-bound handler keeps the message for our error.

#include "settings/picture.h"

#include "app/errors.h"
#include "settings/settingsconstants.h"

#ifdef LIRANA_HAVE_TIFF
#include <tiffio.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#endif

namespace lirana {

#ifdef LIRANA_HAVE_TIFF
namespace {

constexpr std::size_t kMessageLength = 256;
// libtiff sizes its own buffers (strips, tiles) from the file's fields; a
// tiny file may claim gigabytes.
constexpr tmsize_t kMaxLibtiffAllocation = tmsize_t(256) << 20;

struct TiffSource {
    const char *data;
    toff_t size;
    toff_t position;
    char message[kMessageLength];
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

int keepMessage(TIFF *, void *user, const char *, const char *format, va_list args)
{
    auto *source = static_cast<TiffSource *>(user);
    std::vsnprintf(source->message, kMessageLength, format, args);
    return 1; // handled: nothing goes to stderr
}

int ignoreWarning(TIFF *, void *, const char *, const char *, va_list)
{
    return 1;
}

struct CloseTiff {
    void operator()(TIFF *tiff) const { TIFFClose(tiff); }
};
struct FreeOptions {
    void operator()(TIFFOpenOptions *options) const { TIFFOpenOptionsFree(options); }
};

} // namespace

QImage decodeTiff(const QByteArray &data, const QSize &shownSize)
{
    TiffSource source{data.constData(), toff_t(data.size()), 0, {}};
    std::unique_ptr<TIFFOpenOptions, FreeOptions> options(TIFFOpenOptionsAlloc());
    TIFFOpenOptionsSetErrorHandlerExtR(options.get(), keepMessage, &source);
    TIFFOpenOptionsSetWarningHandlerExtR(options.get(), ignoreWarning, &source);
    TIFFOpenOptionsSetMaxSingleMemAlloc(options.get(), kMaxLibtiffAllocation);
    // "m": read through our callbacks, never a memory map of a file.
    std::unique_ptr<TIFF, CloseTiff> tiff(TIFFClientOpenExt("picture", "rm", &source, readData,
                                                            writeNothing, seekData, closeNothing,
                                                            sizeOf, nullptr, nullptr,
                                                            options.get()));
    if (!tiff)
        throw Error(QString::fromLocal8Bit(source.message));
    uint32_t width = 0, height = 0;
    TIFFGetField(tiff.get(), TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tiff.get(), TIFFTAG_IMAGELENGTH, &height);
    // Before anything is allocated for the pixels.
    checkPictureSize(width, height);
    // libtiff's RGBA words are R, G, B, A in memory on this byte order.
    QImage image(int(width), int(height), QImage::Format_RGBA8888);
    if (image.isNull())
        throw Error(QString::fromUtf8(settings::kPictureTooLarge).arg(width).arg(height));
    static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN, "RGBA words are read as bytes");
    if (!TIFFReadRGBAImageOriented(tiff.get(), width, height,
                                   reinterpret_cast<uint32_t *>(image.bits()), ORIENTATION_TOPLEFT,
                                   1))
        throw Error(QString::fromLocal8Bit(source.message));
    return fitWithin(std::move(image), shownSize);
}

#else

QImage decodeTiff(const QByteArray &data, const QSize &shownSize)
{
    return decodeWithQt(data, "tiff", shownSize);
}

#endif

} // namespace lirana
