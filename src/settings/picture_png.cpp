// PNG through libpng. Its error callback must not return; ours jumps back to
// a setjmp held in a small step function that owns no C++ object.

#include "settings/picture.h"

#include "app/errors.h"
#include "settings/settingsconstants.h"

#include <png.h>

#include <cstring>
#include <vector>

namespace lirana {
namespace {

constexpr std::size_t kMessageLength = 256;
constexpr int kOutputChannels = 4;

struct PngJob {
    png_structp png = nullptr;
    png_infop info = nullptr;
    const png_byte *data = nullptr;
    std::size_t size = 0;
    std::size_t position = 0;
    char message[kMessageLength] = {};
};

[[noreturn]] void pngFail(png_structp png, png_const_charp text)
{
    auto *job = static_cast<PngJob *>(png_get_error_ptr(png));
    std::strncpy(job->message, text, kMessageLength - 1);
    png_longjmp(png, 1);
}

// Ancillary trouble (a bad text chunk, a wrong CRC there) does not harm the
// picture.
void pngWarn(png_structp, png_const_charp) {}

void pngRead(png_structp png, png_bytep out, png_size_t count)
{
    auto *job = static_cast<PngJob *>(png_get_io_ptr(png));
    if (job->size - job->position < count)
        png_error(png, settings::kTruncatedData);
    std::memcpy(out, job->data + job->position, count);
    job->position += count;
}

// Everything comes out as 8-bit RGBA.
bool startDecoding(PngJob *job)
{
    if (setjmp(png_jmpbuf(job->png)))
        return false;
    png_set_read_fn(job->png, job, pngRead);
    png_read_info(job->png, job->info);
    png_set_expand(job->png);
    png_set_scale_16(job->png);
    png_set_gray_to_rgb(job->png);
    png_set_filler(job->png, 0xFF, PNG_FILLER_AFTER);
    png_set_interlace_handling(job->png);
    png_read_update_info(job->png, job->info);
    if (png_get_channels(job->png, job->info) != kOutputChannels)
        png_error(job->png, "unexpected pixel layout");
    return true;
}

bool readRows(PngJob *job, png_bytepp rows)
{
    if (setjmp(png_jmpbuf(job->png)))
        return false;
    png_read_image(job->png, rows);
    png_read_end(job->png, nullptr);
    return true;
}

// Averages the source rows, as they come, into the smaller picture: each
// kept pixel is the mean of the source pixels that fall on it. Only one
// source row and one row of sums are held.
class RowShrinker {
public:
    RowShrinker(png_uint_32 width, png_uint_32 height, QImage &out)
        : width_(width), height_(height), out_(out),
          sums_(std::size_t(out.width()) * kOutputChannels), columnOf_(width),
          columns_(std::size_t(out.width()))
    {
        for (png_uint_32 x = 0; x < width; ++x) {
            columnOf_[x] = int(qint64(x) * out.width() / width);
            ++columns_[std::size_t(columnOf_[x])];
        }
    }

    void add(png_uint_32 y, const png_byte *row)
    {
        const int target = int(qint64(y) * out_.height() / height_);
        if (target != band_)
            flush();
        band_ = target;
        ++bandRows_;
        for (png_uint_32 x = 0; x < width_; ++x) {
            auto *sum = &sums_[std::size_t(columnOf_[x]) * kOutputChannels];
            for (int c = 0; c < kOutputChannels; ++c)
                sum[c] += row[std::size_t(x) * kOutputChannels + std::size_t(c)];
        }
    }

    void flush()
    {
        if (bandRows_ == 0)
            return;
        png_byte *line = out_.scanLine(band_);
        for (std::size_t t = 0; t < columns_.size(); ++t) {
            const quint64 count = quint64(columns_[t]) * bandRows_;
            for (int c = 0; c < kOutputChannels; ++c) {
                quint64 &sum = sums_[t * kOutputChannels + std::size_t(c)];
                line[t * kOutputChannels + std::size_t(c)] = png_byte(count ? sum / count : 0);
                sum = 0;
            }
        }
        bandRows_ = 0;
    }

private:
    png_uint_32 width_, height_;
    QImage &out_;
    std::vector<quint64> sums_;
    std::vector<int> columnOf_;     // the kept column of each source column
    std::vector<quint32> columns_;  // how many source columns each kept one has
    int band_ = 0;
    quint32 bandRows_ = 0;
};

bool shrinkRows(PngJob *job, RowShrinker *shrinker, png_bytep row)
{
    if (setjmp(png_jmpbuf(job->png)))
        return false;
    const png_uint_32 height = png_get_image_height(job->png, job->info);
    for (png_uint_32 y = 0; y < height; ++y) {
        png_read_row(job->png, row, nullptr);
        shrinker->add(y, row);
    }
    shrinker->flush();
    png_read_end(job->png, nullptr);
    return true;
}

} // namespace

QImage decodePng(const QByteArray &data, const QSize &shownSize)
{
    PngJob job;
    job.data = reinterpret_cast<const png_byte *>(data.constData());
    job.size = std::size_t(data.size());
    job.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &job, pngFail, pngWarn);
    if (job.png)
        job.info = png_create_info_struct(job.png);
    struct Release {
        PngJob &job;
        ~Release() { png_destroy_read_struct(&job.png, &job.info, nullptr); }
    } release{job};
    if (!job.info)
        throw Error(QString::fromLatin1(settings::kDecoderUnavailable));

    if (!startDecoding(&job))
        throw Error(QString::fromLocal8Bit(job.message));
    const auto width = png_get_image_width(job.png, job.info);
    const auto height = png_get_image_height(job.png, job.info);
    // Before anything is allocated for the pixels.
    checkPictureSize(width, height);
    const QSize kept = keptSize(QSize(int(width), int(height)), shownSize);
    const bool interlaced = png_get_interlace_type(job.png, job.info) != PNG_INTERLACE_NONE;
    if (kept != QSize(int(width), int(height)) && !interlaced) {
        QImage small(kept, QImage::Format_RGBA8888);
        if (small.isNull())
            throw Error(QString::fromUtf8(settings::kPictureTooLarge).arg(width).arg(height));
        std::vector<png_byte> row(png_get_rowbytes(job.png, job.info));
        RowShrinker shrinker(width, height, small);
        if (!shrinkRows(&job, &shrinker, row.data()))
            throw Error(QString::fromLocal8Bit(job.message));
        return small;
    }
    // An interlaced picture comes in passes over the whole of it: decoded
    // whole, then reduced.
    QImage image(int(width), int(height), QImage::Format_RGBA8888);
    if (image.isNull())
        throw Error(QString::fromUtf8(settings::kPictureTooLarge).arg(width).arg(height));
    std::vector<png_bytep> rows(height);
    for (png_uint_32 y = 0; y < height; ++y)
        rows[y] = image.scanLine(int(y));
    if (!readRows(&job, rows.data()))
        throw Error(QString::fromLocal8Bit(job.message));
    return fitWithin(std::move(image), shownSize);
}

} // namespace lirana
