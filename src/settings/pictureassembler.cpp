/*
 * Builds the kept picture from runs of RGBA pixels, so a decoder need not hold the full one. At
 * full size the runs are copied straight into the image; otherwise addRun adds each pixel to the
 * sums of the kept pixel it falls on, and average divides them. With rows in order one row of sums
 * is enough and is averaged when the next kept row begins; else sums for the whole picture wait
 * for finish, which must come last, and once.
 */
#include "settings/pictureassembler.h"

#include "core/errors.h"
#include "settings/picture.h"
#include "settings/settingsconstants.h"

#include <cstring>
#include <limits>

namespace lirana {
namespace {

constexpr int kChannels = 4;
constexpr quint64 kMaxSample = 255;

// The first source index that falls on kept index t, for n source indices
// over k kept ones.
qint64 firstSource(qint64 t, qint64 n, qint64 k)
{
    // Rounded up, to agree with the rounded-down x * k / n in addRun. For n = 10 and k = 3 the
    // starts are 0, 4, 7 and 10, so the kept pixels cover 4, 3 and 3 source ones.
    return (t * n + k - 1) / k;
}

// Source pixels on the largest kept pixel.
quint64 mostOnOnePixel(const QSize &full, const QSize &summed)
{
    const auto per = [](qint64 n, qint64 k) { return quint64((n + k - 1) / k); };
    return per(full.width(), summed.width()) * per(full.height(), summed.height());
}

QImage newImage(const QSize &size)
{
    // This format has R, G, B, A in memory order, as the runs do, so bytes can be copied
    // unchanged.
    QImage image(size, QImage::Format_RGBA8888);
    if (image.isNull())
        throw Error(QString::fromUtf8(settings::kNoMemoryFor).arg(size.width()).arg(size.height()));
    return image;
}

} // namespace

PictureAssembler::PictureAssembler(const QSize &full, const QSize &kept, bool rowsInOrder)
    : full_(full), kept_(kept), summed_(kept), direct_(kept == full), rowsInOrder_(rowsInOrder)
{
    if (direct_) {
        image_ = newImage(full_);
        image_.fill(Qt::transparent);
        return;
    }
    // A 32-bit sum holds the pixels of a kept one only up to a point: past it
    // (a tiny kept size), sums are taken at a larger size and reduced after.
    while (mostOnOnePixel(full_, summed_) * kMaxSample > std::numeric_limits<quint32>::max())
        summed_ = QSize(std::min(full_.width(), summed_.width() * 2),
                        std::min(full_.height(), summed_.height() * 2));
    // For 5000 x 5000 kept at 1 x 1, 25,000,000 pixels at 255 overflow a sum; at 2 x 2 each takes
    // 6,250,000, which fits.
    image_ = newImage(summed_);
    image_.fill(Qt::transparent);
    const qint64 keptWidth = summed_.width();
    const std::size_t rows = rowsInOrder_ ? 1 : std::size_t(summed_.height());
    try {
        sums_.assign(std::size_t(keptWidth) * rows * kChannels, 0);
        columns_.resize(std::size_t(keptWidth));
    } catch (const std::bad_alloc &) {
        throw Error(QString::fromUtf8(settings::kNoMemoryFor).arg(kept_.width()).arg(kept_.height()));
    }
    for (qint64 t = 0; t < keptWidth; ++t)
        columns_[std::size_t(t)] = quint32(firstSource(t + 1, full_.width(), keptWidth)
                                           - firstSource(t, full_.width(), keptWidth));
}

void PictureAssembler::addRun(qint64 y, qint64 x0, qint64 step, const uchar *rgba, qint64 count)
{
    const qint64 width = full_.width(), height = full_.height();
    if (y < 0 || y >= height || x0 < 0 || step < 1 || count <= 0 || x0 >= width)
        return;
    // Cuts the run at the right edge: width 20, x0 4 and step 8 leave (19 - 4) / 8 + 1 = 2 pixels,
    // at 4 and 12.
    count = std::min(count, (width - 1 - x0) / step + 1);
    if (direct_) {
        uchar *line = image_.scanLine(int(y));
        if (step == 1) {
            std::memcpy(line + x0 * kChannels, rgba, std::size_t(count) * kChannels);
            return;
        }
        for (qint64 i = 0; i < count; ++i)
            std::memcpy(line + (x0 + i * step) * kChannels, rgba + i * kChannels, kChannels);
        return;
    }
    const quint64 keptWidth = quint64(summed_.width());
    const qint64 keptRow = y * summed_.height() / height;
    quint32 *row = sums_.data();
    if (rowsInOrder_) {
        // A new kept row closes the one before. Source rows must not go back to a closed row: its
        // sums are gone, and averaging it again would overwrite the finished line.
        if (keptRow != sumsRow_) {
            if (sumsRow_ >= 0)
                average(sumsRow_, row);
            std::fill(sums_.begin(), sums_.end(), 0);
            sumsRow_ = keptRow;
        }
    } else {
        row += std::size_t(keptRow) * keptWidth * kChannels;
    }
    // The kept column of x is x * keptWidth / width, followed without a
    // division per pixel.
    const quint64 first = quint64(x0) * keptWidth, advance = quint64(step) * keptWidth;
    // For width 10 kept at 3, the remainder runs 0, 3, 6, 9, then 12 becomes 2 and the column
    // moves on at x = 4, as firstSource says. Both parts are below width, so one subtraction is
    // enough.
    quint64 column = first / quint64(width), remainder = first % quint64(width);
    const quint64 wholeStep = advance / quint64(width), partStep = advance % quint64(width);
    for (qint64 i = 0; i < count; ++i, rgba += kChannels) {
        quint32 *sum = row + column * kChannels;
        sum[0] += rgba[0];
        sum[1] += rgba[1];
        sum[2] += rgba[2];
        sum[3] += rgba[3];
        column += wholeStep;
        remainder += partStep;
        if (remainder >= quint64(width)) {
            remainder -= quint64(width);
            ++column;
        }
    }
}

void PictureAssembler::average(qint64 ty, const quint32 *sum)
{
    const qint64 height = full_.height(), keptHeight = summed_.height();
    const quint64 rows = quint64(firstSource(ty + 1, height, keptHeight)
                                 - firstSource(ty, height, keptHeight));
    uchar *line = image_.scanLine(int(ty));
    for (const quint32 columns : columns_) {
        // Counts the source pixels that belong here, not those delivered, so missing ones weigh as
        // zero. Adding half the count rounds to nearest: a sum of 10 over 4 gives 3.
        const quint64 count = rows * columns;
        for (int c = 0; c < kChannels; ++c, ++sum, ++line)
            *line = uchar(count ? (*sum + count / 2) / count : 0);
    }
}

QImage PictureAssembler::finish()
{
    if (direct_)
        return std::move(image_);
    if (rowsInOrder_) {
        // No later row arrives to close the last one.
        if (sumsRow_ >= 0)
            average(sumsRow_, sums_.data());
    } else {
        const std::size_t rowValues = columns_.size() * kChannels;
        for (qint64 ty = 0; ty < summed_.height(); ++ty)
            average(ty, sums_.data() + std::size_t(ty) * rowValues);
    }
    // The swap frees the sums before the last reduction allocates; clear() would keep their
    // memory.
    std::vector<quint32>().swap(sums_);
    // Changes nothing unless the sums were taken at a size larger than kept_.
    return fitWithin(std::move(image_), kept_);
}

} // namespace lirana
