#pragma once
// Cover pictures: decoding by file-name extension and the transparent colour
// of bitmaps.

#include <QByteArray>
#include <QImage>
#include <QString>

namespace lirana {

// The picture in the file, chosen by its name's extension in any case:
// jpg/jpeg, png, bmp, ico, tif/tiff. Returns only a completely decoded
// picture; anything else (missing file, damaged or cut data, an extension
// without a decoder) throws lirana::Error. A bitmap comes back with its
// transparent colour already applied.
QImage decodePicture(const QString &path);

// The single decoders, for data at hand (the built-in cover). They throw
// lirana::Error with the decoder's own reason.
QImage decodeJpeg(const QByteArray &data);
QImage decodePng(const QByteArray &data);
QImage decodeTiff(const QByteArray &data);
// Through Qt's own image readers, for the formats it decodes well.
QImage decodeWithQt(const QByteArray &data, const char *format);

// A bitmap is transparent wherever its colour is the one of its bottom-left
// pixel.
QImage withBottomLeftTransparent(const QImage &bitmap);

} // namespace lirana
