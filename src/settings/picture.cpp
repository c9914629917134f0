/*
 * Turns a picture file into a QImage: the suffix of its name picks a decoder from a table, the
 * file is read whole, and a decoding error is thrown again with the file's name added. The size
 * rules that the JPEG, PNG and TIFF decoders share are here too, applied before pixels are
 * allocated and when the target size is chosen. Bitmaps and icons go through Qt, read whole and
 * then reduced.
 */
#include "settings/picture.h"

#include "core/errors.h"
#include "core/fsname.h"
#include "core/settingfile.h"
#include "settings/settingsconstants.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImageReader>

namespace lirana {

// A side of zero or less is refused as well; exactly kMaxPicturePixels still passes.
void checkPictureSize(qint64 width, qint64 height)
{
    if (width <= 0 || height <= 0 || width * height > settings::kMaxPicturePixels)
        throw Error(QString::fromUtf8(settings::kPictureTooManyPixels).arg(width).arg(height));
}

QSize keptSize(const QSize &picture, const QSize &shownSize)
{
    if (!shownSize.isValid() || shownSize.isEmpty()
        || (picture.width() <= shownSize.width() && picture.height() <= shownSize.height()))
        return picture;
    // Integer scaling can bring a side to 0: 1000 x 2 into 100 x 100 gives 100 x 0, which is
    // raised to 100 x 1 so the picture is not empty.
    return picture.scaled(shownSize, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
}

QImage fitWithin(QImage picture, const QSize &shownSize)
{
    const QSize kept = keptSize(picture.size(), shownSize);
    if (kept == picture.size())
        return picture;
    QImage small = picture.scaled(kept, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    picture = QImage();  // the full size goes at once, not when the caller's copy does
    return small;
}

namespace {

// The picture whole, as Qt reads it: only small enough ones, since Qt
// reduces only after it has read the whole.
QImage readWithQt(const QByteArray &data, const char *format)
{
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    // The caller's format is binding: data of another type fails instead of going to whichever
    // reader recognises it.
    reader.setDecideFormatFromContent(false);
    // Asked for ahead of read(), so both limits below act before the pixels are decoded.
    const QSize size = reader.size();
    if (!size.isValid())
        throw Error(QString::fromUtf8(settings::kDamagedData));
    checkPictureSize(size.width(), size.height());
    constexpr qint64 kBytesPerPixel = 4;
    const qint64 maxPixels = settings::kDecodeMarginBytes / kBytesPerPixel;
    if (qint64(size.width()) * size.height() > maxPixels)
        throw Error(QString::fromUtf8(settings::kWholeTooLarge)
                        .arg(size.width())
                        .arg(size.height())
                        .arg(QString::fromLatin1(format).toUpper())
                        .arg(maxPixels / 1'000'000));
    QImage image = reader.read();
    if (image.isNull())
        throw Error(QString::fromUtf8(settings::kDamagedData));
    return image;
}

} // namespace

QImage decodeWithQt(const QByteArray &data, const char *format, const QSize &shownSize)
{
    return fitWithin(readWithQt(data, format), shownSize);
}

namespace {

// The transparent colour is taken before the picture is reduced, where the
// bottom-left pixel is still the file's own.
QImage decodeBitmap(const QByteArray &data, const QSize &shownSize)
{
    return fitWithin(withBottomLeftTransparent(readWithQt(data, "bmp")), shownSize);
}

QImage decodeIcon(const QByteArray &data, const QSize &shownSize)
{
    return decodeWithQt(data, "ico", shownSize);
}

// Default arguments do not carry over to function pointers, so shownSize must be passed in every
// call through decode.
struct Decoder {
    const char *extension;
    QImage (*decode)(const QByteArray &, const QSize &);
};

constexpr Decoder kDecoders[] = {
    {"jpg", decodeJpeg}, {"jpeg", decodeJpeg}, {"png", decodePng},  {"bmp", decodeBitmap},
    {"ico", decodeIcon}, {"tif", decodeTiff},  {"tiff", decodeTiff},
};
// Known picture types nothing on this system can draw.
constexpr const char *kMetafiles[] = {"wmf", "emf"};

} // namespace

QImage decodePicture(const QString &path, const QSize &shownSize)
{
    const QString extension = QFileInfo(path).suffix();
    // Only the lookup uses lower case; the messages quote the extension as the file name has it.
    const QString key = extension.toLower();
    for (const char *metafile : kMetafiles)
        if (key == QLatin1String(metafile))
            throw Error(QString::fromUtf8(settings::kNoMetafileDecoder).arg(extension));
    for (const Decoder &decoder : kDecoders) {
        if (key != QLatin1String(decoder.extension))
            continue;
        // Outside the try, so an error from reading passes on without kBadPicture around it.
        const QByteArray data = readWholeFile(path, settings::kMaxPictureFileBytes);
        try {
            return decoder.decode(data, shownSize);
        } catch (const Error &e) {
            throw Error(QString::fromUtf8(settings::kBadPicture).arg(boxFileName(path), e.text()));
        }
    }
    throw Error(QString::fromLatin1(settings::kUnknownExtension).arg(extension));
}

QImage withBottomLeftTransparent(QImage image)
{
    if (image.isNull())
        return image;
    // In place where the depth allows: a large bitmap is not held twice.
    image.convertTo(QImage::Format_ARGB32);
    // Row 0 is the top, so height - 1 is the bottom. The mask clears alpha: a corner of 0xFFFF00FF
    // gives the key 0x00FF00FF, which written back is fully transparent.
    const QRgb key = image.pixel(0, image.height() - 1) & RGB_MASK;
    for (int y = 0; y < image.height(); ++y) {
        auto *row = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if ((row[x] & RGB_MASK) == key)
                row[x] = key;
    }
    return image;
}

} // namespace lirana
