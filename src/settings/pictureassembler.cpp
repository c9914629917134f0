#include "settings/pictureassembler.h"

#include "app/errors.h"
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
    QImage image(size, QImage::Format_RGBA8888);
    if (image.isNull())
        throw Error(QString::fromUtf8(settings::kNoMemoryFor).arg(size.width()).arg(size.height()));
    return image;
}

} // namespace

PictureAssembler::PictureAssembler(const QSize &full, const QSize &kept)
    : full_(full), kept_(kept), summed_(kept)
{
    if (kept_ == full_) {
        image_ = newImage(full_);
        image_.fill(Qt::transparent);
        return;
    }
    // A 32-bit sum holds the pixels of a kept one only up to a point: past it
    // (a tiny kept size), sums are taken at a larger size and reduced after.
    while (mostOnOnePixel(full_, summed_) * kMaxSample > std::numeric_limits<quint32>::max())
        summed_ = QSize(std::min(full_.width(), summed_.width() * 2),
                        std::min(full_.height(), summed_.height() * 2));
    const std::size_t values = std::size_t(summed_.width()) * std::size_t(summed_.height()) * kChannels;
    try {
        sums_.assign(values, 0);
    } catch (const std::bad_alloc &) {
        throw Error(QString::fromUtf8(settings::kNoMemoryFor).arg(kept_.width()).arg(kept_.height()));
    }
}

void PictureAssembler::addRun(qint64 y, qint64 x0, qint64 step, const uchar *rgba, qint64 count)
{
    const qint64 width = full_.width(), height = full_.height();
    if (y < 0 || y >= height || x0 < 0 || step < 1 || count <= 0 || x0 >= width)
        return;
    count = std::min(count, (width - 1 - x0) / step + 1);
    if (!image_.isNull()) {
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
    quint32 *row = sums_.data() + std::size_t(keptRow) * keptWidth * kChannels;
    // The kept column of x is x * keptWidth / width, followed without a
    // division per pixel.
    const quint64 first = quint64(x0) * keptWidth, advance = quint64(step) * keptWidth;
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

QImage PictureAssembler::finish()
{
    if (!image_.isNull())
        return std::move(image_);
    QImage out = newImage(summed_);
    const qint64 width = full_.width(), height = full_.height();
    const qint64 keptWidth = summed_.width(), keptHeight = summed_.height();
    std::vector<quint32> columns(static_cast<std::size_t>(keptWidth));
    for (qint64 t = 0; t < keptWidth; ++t)
        columns[std::size_t(t)] = quint32(firstSource(t + 1, width, keptWidth)
                                          - firstSource(t, width, keptWidth));
    for (qint64 ty = 0; ty < keptHeight; ++ty) {
        const quint64 rows = quint64(firstSource(ty + 1, height, keptHeight)
                                     - firstSource(ty, height, keptHeight));
        const quint32 *sum = sums_.data() + std::size_t(ty * keptWidth) * kChannels;
        uchar *line = out.scanLine(int(ty));
        for (qint64 tx = 0; tx < keptWidth; ++tx) {
            const quint64 count = rows * columns[std::size_t(tx)];
            for (int c = 0; c < kChannels; ++c, ++sum, ++line)
                *line = uchar(count ? (*sum + count / 2) / count : 0);
        }
    }
    std::vector<quint32>().swap(sums_);
    return fitWithin(std::move(out), kept_);
}

} // namespace lirana
