#pragma once
// Cover pictures: decoding by file-name extension and the transparent colour
// of bitmaps.

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

namespace lirana {

// The picture in the file, chosen by its name's extension in any case:
// jpg/jpeg, png, bmp, ico, tif/tiff. Returns only a completely decoded
// picture; anything else (missing file, damaged or cut data, an extension
// without a decoder) throws lirana::Error. A bitmap comes back with its
// transparent colour already applied.
//
// Outside input is bounded: a file above settings::kMaxPictureFileBytes and a
// picture above settings::kMaxPicturePixels are refused before their pixels
// are allocated. With a valid shownSize, a larger picture comes back reduced
// to fit inside it (aspect kept, never enlarged), decoded at a reduced scale
// where the decoder offers it, and put together from its rows, passes,
// strips or tiles as they come: the full-size picture is never held.
QImage decodePicture(const QString &path, const QSize &shownSize = QSize());

// The single decoders, for data at hand (the built-in cover, or a byte
// buffer). Same bounds and reduction as above; they throw lirana::Error with
// the decoder's own reason.
QImage decodeJpeg(const QByteArray &data, const QSize &shownSize = QSize());
QImage decodePng(const QByteArray &data, const QSize &shownSize = QSize());
// With libtiff, its work is done in the TIFF module (see core/module.h),
// loaded at the first TIFF; a module that cannot be loaded throws its Error.
QImage decodeTiff(const QByteArray &data, const QSize &shownSize = QSize());
#ifdef LIRANA_HAVE_TIFF
QImage decodeTiffWithLibtiff(const QByteArray &data, const QSize &shownSize);
struct TiffModule {
    decltype(&decodeTiffWithLibtiff) decode;
};
#endif
// Through Qt's own image readers, for the formats it decodes well. Qt reads
// a picture whole before reducing it, so one whose full size needs more than
// settings::kDecodeMarginBytes is refused.
QImage decodeWithQt(const QByteArray &data, const char *format, const QSize &shownSize = QSize());

// Throws lirana::Error when a picture of this size may not be decoded.
void checkPictureSize(qint64 width, qint64 height);
// The size a picture is kept at: reduced to fit inside shownSize, aspect
// kept; unchanged when it fits already or shownSize is not valid.
QSize keptSize(const QSize &picture, const QSize &shownSize);
// The picture at keptSize, the full one dropped.
QImage fitWithin(QImage picture, const QSize &shownSize);

// A bitmap is transparent wherever its colour is the one of its bottom-left
// pixel.
QImage withBottomLeftTransparent(QImage bitmap);

} // namespace lirana

#ifdef LIRANA_HAVE_TIFF
// The TIFF module's entry (also linked into the tests).
extern "C" const lirana::TiffModule *lirana_tiff_module();
#endif
