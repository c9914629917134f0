// PNG through libpng. Its error callback must not return; ours jumps back to
// a setjmp held in a small step function that owns no C++ object.

#include "settings/picture.h"

#include "core/errors.h"
#include "settings/pictureassembler.h"
#include "settings/settingsconstants.h"

#include <png.h>

#include <cstring>
#include <vector>

namespace lirana {
namespace {

constexpr int kOutputChannels = 4;
constexpr int kPasses = 7;
constexpr std::size_t kSignatureBytes = 8;

enum class Failure { None, Damaged, Truncated };

struct PngJob {
    png_structp png = nullptr;
    png_infop info = nullptr;
    const png_byte *data = nullptr;
    std::size_t size = 0;
    std::size_t position = 0;
    Failure failure = Failure::None;
};

[[noreturn]] void pngFail(png_structp png, png_const_charp)
{
    auto *job = static_cast<PngJob *>(png_get_error_ptr(png));
    if (job->failure == Failure::None)
        job->failure = Failure::Damaged;
    png_longjmp(png, 1);
}

// Ancillary trouble (a bad text chunk, a wrong CRC there) does not harm the
// picture.
void pngWarn(png_structp, png_const_charp) {}

void pngRead(png_structp png, png_bytep out, png_size_t count)
{
    auto *job = static_cast<PngJob *>(png_get_io_ptr(png));
    if (job->size - job->position < count) {
        job->failure = Failure::Truncated;
        png_error(png, nullptr);
    }
    std::memcpy(out, job->data + job->position, count);
    job->position += count;
}

// Everything comes out as 8-bit RGBA. Interlaced pictures come pass by pass,
// each pass's own pixels only, never spread over the whole picture.
bool startDecoding(PngJob *job)
{
    if (setjmp(png_jmpbuf(job->png)))
        return false;
    png_set_read_fn(job->png, job, pngRead);
    // Only the chunks that make the pixels are read; the rest are skipped
    // unread. libpng's own handlers for some of them (eXIf) allocate the
    // length a chunk claims before reading it, and a chunk over libpng's
    // size limit only raises a warning: a few bytes claiming a gigabyte
    // would cost that allocation.
    png_set_keep_unknown_chunks(job->png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
    png_read_info(job->png, job->info);
    png_set_expand(job->png);
    png_set_scale_16(job->png);
    png_set_gray_to_rgb(job->png);
    png_set_filler(job->png, 0xFF, PNG_FILLER_AFTER);
    png_read_update_info(job->png, job->info);
    if (png_get_channels(job->png, job->info) != kOutputChannels)
        png_error(job->png, nullptr);
    return true;
}

// Every row of every pass into the assembler as it comes; one row is held.
bool readRows(PngJob *job, PictureAssembler *out, png_bytep row)
{
    if (setjmp(png_jmpbuf(job->png)))
        return false;
    const png_uint_32 width = png_get_image_width(job->png, job->info);
    const png_uint_32 height = png_get_image_height(job->png, job->info);
    const bool interlaced = png_get_interlace_type(job->png, job->info) != PNG_INTERLACE_NONE;
    for (int pass = 0; pass < (interlaced ? kPasses : 1); ++pass) {
        const png_uint_32 columns = interlaced ? PNG_PASS_COLS(width, pass) : width;
        const png_uint_32 rows = interlaced ? PNG_PASS_ROWS(height, pass) : height;
        if (columns == 0 || rows == 0)
            continue; // libpng skips an empty pass too
        const png_uint_32 x0 = interlaced ? PNG_PASS_START_COL(pass) : 0;
        const png_uint_32 step = interlaced ? png_uint_32(1) << PNG_PASS_COL_SHIFT(pass) : 1;
        for (png_uint_32 r = 0; r < rows; ++r) {
            png_read_row(job->png, row, nullptr);
            const png_uint_32 y = interlaced ? PNG_ROW_FROM_PASS_ROW(r, pass) : r;
            out->addRun(y, x0, step, row, columns);
        }
    }
    png_read_end(job->png, nullptr);
    return true;
}

Error failure(const PngJob &job)
{
    return Error(QString::fromUtf8(job.failure == Failure::Truncated ? settings::kTruncatedData
                                                                       : settings::kDamagedData));
}

} // namespace

QImage decodePng(const QByteArray &data, const QSize &shownSize)
{
    PngJob job;
    job.data = reinterpret_cast<const png_byte *>(data.constData());
    job.size = std::size_t(data.size());
    if (job.size < kSignatureBytes || png_sig_cmp(job.data, 0, kSignatureBytes) != 0)
        throw Error(QString::fromUtf8(settings::kNotOfType).arg(QLatin1String("PNG")));
    job.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &job, pngFail, pngWarn);
    if (job.png)
        job.info = png_create_info_struct(job.png);
    struct Release {
        PngJob &job;
        ~Release() { png_destroy_read_struct(&job.png, &job.info, nullptr); }
    } release{job};
    if (!job.info)
        throw Error(QString::fromUtf8(settings::kDecoderUnavailable));

    if (!startDecoding(&job))
        throw failure(job);
    const auto width = png_get_image_width(job.png, job.info);
    const auto height = png_get_image_height(job.png, job.info);
    // Before anything is allocated for the pixels.
    checkPictureSize(width, height);
    const QSize full{int(width), int(height)};
    // Interlace passes sweep the whole picture each: their sums stay to the end.
    const bool interlaced = png_get_interlace_type(job.png, job.info) != PNG_INTERLACE_NONE;
    PictureAssembler out(full, keptSize(full, shownSize), !interlaced);
    std::vector<png_byte> row(png_get_rowbytes(job.png, job.info));
    if (!readRows(&job, &out, row.data()))
        throw failure(job);
    return out.finish();
}

} // namespace lirana
