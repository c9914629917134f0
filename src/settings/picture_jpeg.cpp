// JPEG through the IJG API. libjpeg reports a fatal error by calling
// error_exit, which must not return; ours jumps back to a setjmp held in a
// small step function that owns no C++ object, so no destructor is skipped.

#include "settings/picture.h"

#include "core/errors.h"
#include "settings/pictureassembler.h"
#include "settings/settingsconstants.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

#include <jpeglib.h>
#include <jerror.h>

namespace lirana {
namespace {

struct JpegJob {
    jpeg_decompress_struct info;
    jpeg_error_mgr errors;
    std::jmp_buf escape;
    int code; // libjpeg's message code of the failure
};

JpegJob &jobOf(j_common_ptr common)
{
    return *static_cast<JpegJob *>(common->client_data);
}

[[noreturn]] void jpegFail(j_common_ptr common)
{
    JpegJob &job = jobOf(common);
    job.code = common->err->msg_code;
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
    // A progressive picture keeps all its coefficients while it decodes;
    // past this libjpeg asks for a backing store, which it has not, and stops.
    job->info.mem->max_memory_to_use = long(settings::kDecodeMarginBytes);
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

// One decoded row as RGBA. Adobe writes CMYK inverted, and says so with its
// marker.
void toRgba(const jpeg_decompress_struct &info, const JSAMPLE *in, uchar *out)
{
    for (JDIMENSION x = 0; x < info.output_width; ++x, out += 4) {
        switch (info.out_color_space) {
        case JCS_GRAYSCALE:
            out[0] = out[1] = out[2] = in[x];
            break;
        case JCS_CMYK: {
            const JSAMPLE *p = in + 4 * x;
            int c = p[0], m = p[1], yl = p[2], k = p[3];
            if (!info.saw_Adobe_marker) {
                c = 255 - c; m = 255 - m; yl = 255 - yl; k = 255 - k;
            }
            out[0] = uchar(c * k / 255);
            out[1] = uchar(m * k / 255);
            out[2] = uchar(yl * k / 255);
            break;
        }
        default:
            std::memcpy(out, in + 3 * x, 3);
            break;
        }
        out[3] = 0xFF;
    }
}

// Row by row into the assembler; one decoded row is held.
bool readRows(JpegJob *job, PictureAssembler *out, JSAMPLE *row, uchar *rgba)
{
    if (setjmp(job->escape))
        return false;
    while (job->info.output_scanline < job->info.output_height) {
        const JDIMENSION y = job->info.output_scanline;
        jpeg_read_scanlines(&job->info, &row, 1);
        toRgba(job->info, row, rgba);
        out->addRun(y, 0, 1, rgba, job->info.output_width);
    }
    jpeg_finish_decompress(&job->info);
    return true;
}

Error failure(const JpegJob &job)
{
    switch (job.code) {
    case JERR_NO_SOI:
        return Error(QString::fromUtf8(settings::kNotOfType).arg(QLatin1String("JPEG")));
    case JERR_INPUT_EMPTY:
    case JERR_INPUT_EOF:
    case JWRN_JPEG_EOF:
        return Error(QString::fromUtf8(settings::kTruncatedData));
    case JERR_NO_BACKING_STORE:
    case JERR_OUT_OF_MEMORY:
        return Error(QString::fromUtf8(settings::kNeedsTooMuchMemory)
                         .arg(settings::kDecodeMarginBytes / settings::kBytesPerMegabyte));
    default:
        return Error(QString::fromUtf8(settings::kDamagedData));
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
        throw failure(job);
    // Before libjpeg allocates anything for the pixels.
    checkPictureSize(job.info.image_width, job.info.image_height);
    chooseScale(job.info, shownSize);
    if (!startDecoding(&job))
        throw failure(job);
    const QSize decoded(int(job.info.output_width), int(job.info.output_height));
    PictureAssembler out(decoded, keptSize(decoded, shownSize), true);
    std::vector<JSAMPLE> row(std::size_t(job.info.output_width)
                             * std::size_t(job.info.output_components));
    std::vector<uchar> rgba(std::size_t(job.info.output_width) * 4);
    if (!readRows(&job, &out, row.data(), rgba.data()))
        throw failure(job);
    return out.finish();
}

} // namespace lirana
