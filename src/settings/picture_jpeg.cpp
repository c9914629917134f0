// JPEG through the IJG API. libjpeg reports a fatal error by calling
// error_exit, which must not return; ours jumps back to a setjmp held in a
// small step function that owns no C++ object, so no destructor is skipped.

#include "settings/picture.h"

#include "app/errors.h"
#include "settings/settingsconstants.h"

#include <csetjmp>
#include <cstdio>
#include <jpeglib.h>

namespace lirana {
namespace {

struct JpegJob {
    jpeg_decompress_struct info;
    jpeg_error_mgr errors;
    std::jmp_buf escape;
    char message[JMSG_LENGTH_MAX];
};

JpegJob &jobOf(j_common_ptr common)
{
    return *static_cast<JpegJob *>(common->client_data);
}

[[noreturn]] void jpegFail(j_common_ptr common)
{
    JpegJob &job = jobOf(common);
    (*common->err->format_message)(common, job.message);
    std::longjmp(job.escape, 1);
}

// Level -1 is corrupt data, which libjpeg would paper over with grey; a
// picture that is not all there is not shown. Higher levels are trace noise.
void jpegMessage(j_common_ptr common, int level)
{
    if (level < 0)
        jpegFail(common);
}

bool readHeader(JpegJob *job, const JOCTET *data, unsigned long size)
{
    if (setjmp(job->escape))
        return false;
    jpeg_create_decompress(&job->info);
    jpeg_mem_src(&job->info, data, size);
    jpeg_read_header(&job->info, TRUE);
    return true;
}

// The smallest of libjpeg's scales n/8 that still gives at least the size the
// picture is kept at, so the final reduction has full detail to work from.
void chooseScale(jpeg_decompress_struct &info, const QSize &shownSize)
{
    constexpr unsigned kEighths = 8;
    const QSize full(int(info.image_width), int(info.image_height));
    const QSize kept = keptSize(full, shownSize);
    const auto bigEnough = [&](unsigned num) {
        return full.width() * qint64(num) >= kept.width() * qint64(kEighths)
               && full.height() * qint64(num) >= kept.height() * qint64(kEighths);
    };
    unsigned num = kEighths;
    while (num > 1 && bigEnough(num - 1))
        --num;
    info.scale_num = num;
    info.scale_denom = kEighths;
}

bool startDecoding(JpegJob *job)
{
    if (setjmp(job->escape))
        return false;
    switch (job->info.jpeg_color_space) {
    case JCS_GRAYSCALE:
        job->info.out_color_space = JCS_GRAYSCALE;
        break;
    case JCS_CMYK:
    case JCS_YCCK:
        job->info.out_color_space = JCS_CMYK;
        break;
    default:
        job->info.out_color_space = JCS_RGB;
        break;
    }
    jpeg_start_decompress(&job->info);
    return true;
}

bool readRows(JpegJob *job, JSAMPLE *first, std::size_t stride)
{
    if (setjmp(job->escape))
        return false;
    while (job->info.output_scanline < job->info.output_height) {
        JSAMPROW row = first + job->info.output_scanline * stride;
        jpeg_read_scanlines(&job->info, &row, 1);
    }
    jpeg_finish_decompress(&job->info);
    return true;
}

QImage::Format formatFor(const jpeg_decompress_struct &info)
{
    switch (info.out_color_space) {
    case JCS_GRAYSCALE:
        return QImage::Format_Grayscale8;
    case JCS_CMYK:
        return QImage::Format_RGB32; // four bytes a pixel, turned into RGB below
    default:
        return QImage::Format_RGB888;
    }
}

// Adobe writes CMYK inverted, and says so with its marker.
void cmykToRgb(QImage &image, bool inverted)
{
    for (int y = 0; y < image.height(); ++y) {
        auto *bytes = image.scanLine(y);
        auto *pixels = reinterpret_cast<QRgb *>(bytes);
        for (int x = 0; x < image.width(); ++x) {
            int c = bytes[4 * x], m = bytes[4 * x + 1], yl = bytes[4 * x + 2], k = bytes[4 * x + 3];
            if (!inverted) {
                c = 255 - c; m = 255 - m; yl = 255 - yl; k = 255 - k;
            }
            pixels[x] = qRgb(c * k / 255, m * k / 255, yl * k / 255);
        }
    }
}

} // namespace

QImage decodeJpeg(const QByteArray &data, const QSize &shownSize)
{
    JpegJob job{};
    job.info.err = jpeg_std_error(&job.errors);
    job.errors.error_exit = jpegFail;
    job.errors.emit_message = jpegMessage;
    job.info.client_data = &job;
    struct Release {
        JpegJob &job;
        ~Release() { jpeg_destroy_decompress(&job.info); }
    } release{job};

    const auto *bytes = reinterpret_cast<const JOCTET *>(data.constData());
    if (!readHeader(&job, bytes, static_cast<unsigned long>(data.size())))
        throw Error(QString::fromLocal8Bit(job.message));
    // Before libjpeg allocates anything for the pixels.
    checkPictureSize(job.info.image_width, job.info.image_height);
    chooseScale(job.info, shownSize);
    if (!startDecoding(&job))
        throw Error(QString::fromLocal8Bit(job.message));
    QImage image(int(job.info.output_width), int(job.info.output_height), formatFor(job.info));
    if (image.isNull())
        throw Error(QString::fromUtf8(settings::kPictureTooLarge)
                        .arg(job.info.output_width)
                        .arg(job.info.output_height));
    if (!readRows(&job, image.bits(), std::size_t(image.bytesPerLine())))
        throw Error(QString::fromLocal8Bit(job.message));
    if (job.info.out_color_space == JCS_CMYK)
        cmykToRgb(image, job.info.saw_Adobe_marker);
    return fitWithin(std::move(image), shownSize);
}

} // namespace lirana
