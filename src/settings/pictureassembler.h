#pragma once
// A picture that a decoder hands over in pieces (rows, interlace passes,
// strips, tiles) put together at the size it is kept at, so the full-size
// picture is never held: each kept pixel is the mean of the source pixels
// that fall on it.

#include <QImage>
#include <QSize>

#include <vector>

namespace lirana {

class PictureAssembler {
public:
    // Pixels come in as 8-bit RGBA. Throws lirana::Error when there is no
    // memory for the kept picture.
    PictureAssembler(const QSize &full, const QSize &kept);

    // count source pixels of row y: columns x0, x0 + step, ...; pixels
    // outside the picture are ignored.
    void addRun(qint64 y, qint64 x0, qint64 step, const uchar *rgba, qint64 count);
    // The kept picture, RGBA8888; the assembler is spent.
    QImage finish();

private:
    QSize full_, kept_, summed_;
    QImage image_;                 // taken straight when nothing is reduced
    std::vector<quint32> sums_;    // else the sums of each kept pixel, 4 a pixel
};

} // namespace lirana
