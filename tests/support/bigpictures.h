#pragma once
// Large picture files written row by row straight through libpng, libtiff
// and libjpeg, so a 10000 x 10000 fixture never sits whole in memory. The
// pattern: red top left, green top right, blue bottom left, and bottom right
// rows of black and white in turn, which any fair reduction shows grey.

#include <QColor>
#include <QPoint>
#include <QSize>
#include <QString>

namespace lirana::test {

enum class BigPicture { Png, InterlacedPng, DeflateTiff, TiledTiff, SingleStripTiff, Jpeg };

// Writes the picture; false when the library refused.
bool writeBigPicture(BigPicture kind, const QSize &size, const QString &path);

// The pattern's colour around a point given as a fraction of the picture
// (0..1 both ways), as a fair reduction shows it.
QColor bigPictureColourAt(double x, double y);

} // namespace lirana::test
