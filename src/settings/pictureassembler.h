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
    // Pixels come in as 8-bit RGBA. With rowsInOrder, the source rows come
    // top to bottom, each whole before the next, and only one kept row of
    // sums is held; else every kept pixel has its sums until the end.
    // Throws lirana::Error when there is no memory for the kept picture.
    PictureAssembler(const QSize &full, const QSize &kept, bool rowsInOrder);

    // count source pixels of row y: columns x0, x0 + step, ...; pixels
    // outside the picture are ignored.
    void addRun(qint64 y, qint64 x0, qint64 step, const uchar *rgba, qint64 count);
    // The kept picture, RGBA8888; the assembler is spent.
    QImage finish();

private:
    // Kept row ty's means from its sums into image_.
    void average(qint64 ty, const quint32 *sums);

    QSize full_, kept_, summed_;
    bool direct_;                  // nothing is reduced: the rows go straight in
    bool rowsInOrder_;
    QImage image_;
    std::vector<quint32> sums_;    // the sums of each kept pixel, 4 a pixel
    std::vector<quint32> columns_; // how many source columns each kept one has
    qint64 sumsRow_ = -1;          // in order: the kept row the sums are of
};

} // namespace lirana
